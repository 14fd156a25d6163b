// Tests of the search's text tests: the contains test and MatchWholeWord on the edge cases of the dialog
// (delimiters, any occurrence a whole word, case, empty keyword), and case folding beyond ASCII.
#include "core/search/text_match.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_text_match : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void rules_data();
    void rules();
    void delimiters();
    void turkishLocale();
    void sheetCells();
};

void tst_text_match::rules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("ci");
    QTest::addColumn<bool>("whole");    // MatchWholeWord
    QTest::addColumn<bool>("contains"); // the contains test

    QTest::newRow("My Test.doc") << u"My Test.doc"_s << u"test"_s << true << true << true;
    // Any occurrence that is a whole word counts, not only the first.
    QTest::newRow("a later occurrence") << u"xtest test"_s << u"test"_s << true << true << true;
    QTest::newRow("a later one inside") << u"xtest, a test."_s << u"test"_s << false << true << true;
    QTest::newRow("none whole") << u"xtest testy pretest"_s << u"test"_s << true << false << true;
    // In "aaa aa" the first "aa" lies inside "aaa", so only the separate "aa" can make the match
    // whole.
    QTest::newRow("overlapping") << u"aaa aa"_s << u"aa"_s << false << true << true;
    QTest::newRow("TEST ci") << u"test"_s << u"TEST"_s << true << true << true;
    QTest::newRow("TEST cs") << u"test"_s << u"TEST"_s << false << false << false;
    QTest::newRow("hyphen is no delimiter") << u"pre-test"_s << u"test"_s << true << false << true;
    QTest::newRow("slash is a delimiter") << u"pre/test"_s << u"test"_s << true << true << true;
    // A tab is not a delimiter, so "a\ttest" holds no whole word "test".
    QTest::newRow("tab is no delimiter") << u"a\ttest"_s << u"test"_s << true << false << true;
    QTest::newRow("ends the text") << u"a,test"_s << u"test"_s << false << true << true;
    // With an empty keyword, the whole-word test matches only empty text, and the contains test
    // never matches.
    QTest::newRow("empty keyword, empty name") << QString() << QString() << true << true << false;
    QTest::newRow("empty keyword, some name") << u"name"_s << QString() << true << false << false;
    // Case-insensitive matching folds ß to ss, so "STRASSE" matches "Straße"; the case-sensitive
    // row below does not.
    QTest::newRow("sharp s ci") << u"Straße 5"_s << u"STRASSE"_s << true << true << true;
    QTest::newRow("sharp s cs") << u"Straße 5"_s << u"STRASSE"_s << false << false << false;
    QTest::newRow("cyrillic ci") << u"Договор аренды"_s << u"ДОГОВОР"_s << true << true << true;
    QTest::newRow("cyrillic cs") << u"Договор аренды"_s << u"ДОГОВОР"_s << false << false << false;
    QTest::newRow("cyrillic inside") << u"Договора"_s << u"договор"_s << true << false << true;
    QTest::newRow("dotted I outside Turkish") << u"İstanbul"_s << u"istanbul"_s << true << false << false;
}

void tst_text_match::rules()
{
    QFETCH(QString, text);
    QFETCH(QString, keyword);
    QFETCH(bool, ci);
    QFETCH(bool, whole);
    QFETCH(bool, contains);
    QCOMPARE(MatchWholeWord(text, keyword, ci), whole);
    QCOMPARE(ContainsText(text, keyword, ci), contains);
}

void tst_text_match::delimiters()
{
    // The size check confirms the literal itself holds the 25 intended delimiters.
    const QString all = u" ,.;:<>`~/\\!@#$%^&*()\"'\n\r"_s;
    QCOMPARE(all.size(), 25);
    int count = 0;
    // Every UTF-16 unit below 0x3000 must be a delimiter exactly when it is listed, and the count
    // check at the end rules out any others.
    for (char16_t c = 0; c < 0x3000; ++c) {
        const bool d = IsWordDelimiter(QChar(c));
        QCOMPARE(d, all.contains(QChar(c)));
        count += d;
        if (d)
            QVERIFY(MatchWholeWord(u"a"_s + QChar(c) + u"word"_s, u"word"_s, false));
    }
    QCOMPARE(count, 25);
}

void tst_text_match::turkishLocale()
{
    QLocale::setDefault(QLocale(u"tr_TR"_s));
    QVERIFY(ContainsText(u"İstanbul"_s, u"istanbul"_s, true));
    QVERIFY(MatchWholeWord(u"İstanbul"_s, u"istanbul"_s, true));
    // The fold identity taken under Turkish must differ from the one under C, so a change of
    // locale can be detected.
    const QString turkish = FoldIdentity();
    QLocale::setDefault(QLocale::c());
    QVERIFY(FoldIdentity() != turkish);
}

void tst_text_match::sheetCells()
{
    const QString cells = u"Alpha\nbeta gamma\n42"_s;
    QVERIFY(SheetContains(cells, u"BETA"_s));
    QVERIFY(SheetContains(cells, u"4"_s));
    QVERIFY(!SheetContains(cells, u"alpha\nbeta"_s)); // never across two cells
    // An empty keyword matches no sheet, even one with cells.
    QVERIFY(!SheetContains(cells, QString()));
}

QTEST_GUILESS_MAIN(tst_text_match)
#include "tst_text_match.moc"
