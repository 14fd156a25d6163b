// Tests of the numbered interface texts and of lookups in real language files written to a temporary folder.
// Covers sections, first-match keys, line ends, "\n" in texts, the two encodings and a missing file.
#include "core/shell/lang.h"
#include "core/shell/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Tests the numbered interface texts (LangString) and section/key lookups (ReadLangValue) against
// language files that Write puts in a temporary folder. The shared state is the process-wide
// language path. Write points it at each new file, and cleanup empties it after every test so the
// next one starts from the built-in texts. A numbered text is found in the [STRINGS] section by
// using its built-in English text as the key, so "Search=Find" translates number 1023; otherwise
// the built-in text is returned. Component lookups take a section, a key and a default. Texts are
// cached per path until ResetLanguageCache, and LanguageFileProblem reports a refused file.
class tst_Lang : public QObject
{
    Q_OBJECT

private slots:
    // Test mode points writable standard locations at test folders, so the data-folder searches
    // below never touch the user's real files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QVERIFY(dir_.isValid()); }
    // Emptying the path after each test keeps one test's file from answering the next test's
    // lookups.
    void cleanup() { SetLangPath(QString()); }

    void builtInTexts();
    void everyNumberedText();
    void noPathMeansBuiltIns();
    void missingFileMeansBuiltIns();
    void formKeys();
    void sectionNamesAreCaseSensitive();
    void firstMatchingLineWins_data();
    void firstMatchingLineWins();
    void valueStartsAfterSeparator();
    void sectionEndsAtBracketLine();
    void stringsHeaderFollowedByAnotherSection();
    void linesBeforeFirstSectionAreNeverFound();
    void backslashNInStrings();
    void textWithLineFeedIsNeverTranslated();
    void lineEnds_data();
    void lineEnds();
    void windows1251Decoded();
    void utf8Decoded();
    void fileIsReadOncePerPath();
    void findLanguageFile();
    void installedLanguageFolderIsSearched();
    void brokenFileRefused_data();
    void brokenFileRefused();

private:
    QString Write(const QByteArray &bytes, const QString &name = QStringLiteral("pvx_rus.lng"));
    QTemporaryDir dir_;
};

// Truncating means a reused name holds only the new bytes. The file is closed before SetLangPath,
// so it is complete whenever it is read. The path is returned so tests can rewrite the file or
// look for it in messages.
QString tst_Lang::Write(const QByteArray &bytes, const QString &name)
{
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    f.close();
    SetLangPath(path);
    return path;
}

void tst_Lang::builtInTexts()
{
    SetLangPath(QString());
    QCOMPARE(LangString(1001), QStringLiteral("To create a new document, plese select a folder first."));
    QCOMPARE(LangString(1002), QStringLiteral("Warning"));
    QCOMPARE(LangString(1004), QStringLiteral("Do you want to delete folder '%s'"));
    QCOMPARE(LangString(1007), QStringLiteral("Document '%s' has references from another folder(s)\n"
                                              "Do you want to delete him?"));
    QCOMPARE(LangString(1011), QStringLiteral("You can not create document outside some foder"));
    QCOMPARE(LangString(1012), QStringLiteral("Importing Document..."));
    QCOMPARE(LangString(1017), QStringLiteral("Search results"));
    // Numbers 1017 and 1039 share one text, so both use the same key, and one translation changes
    // both, as firstMatchingLineWins checks.
    QCOMPARE(LangString(1039), QStringLiteral("Search results"));
    QCOMPARE(LangString(1032),
             QStringLiteral(
                 "Restoring database from the backup will overwrite currently opened database. Proceed?"));
    QCOMPARE(LangString(1046),
             QStringLiteral("Default database placed in the Folioquell installation folder and "
                            "stored in the DBase format."));
    QCOMPARE(LangString(1047),
             QStringLiteral("Create a new empty document database on a local or mapped network "
                            "drive. Database stored in the DBase files."));
    QCOMPARE(LangString(1057), QStringLiteral("%u document(s) found"));
    QCOMPARE(LangString(1062), QStringLiteral("Import Error"));
}

void tst_Lang::everyNumberedText()
{
    SetLangPath(QString());
    // 1001..1062 without the five unused numbers; an unknown number gives an empty text.
    const QList<int> unused = {1029, 1030, 1035, 1036, 1037};
    int present = 0;
    for (int n = 1001; n <= 1062; ++n) {
        if (unused.contains(n)) {
            QVERIFY2(LangString(n).isEmpty(), qPrintable(QString::number(n)));
        } else {
            QVERIFY2(!LangString(n).isEmpty(), qPrintable(QString::number(n)));
            ++present;
        }
    }
    QCOMPARE(present, 57);
    // The numbers just outside the range, and zero, give an empty text rather than a fallback.
    QVERIFY(LangString(1000).isEmpty());
    QVERIFY(LangString(1063).isEmpty());
    QVERIFY(LangString(0).isEmpty());
}

void tst_Lang::noPathMeansBuiltIns()
{
    SetLangPath(QString());
    // An empty path is kept as given and makes every component lookup return the caller's default.
    QCOMPARE(LangPath(), QString());
    QCOMPARE(ReadLangValue(QStringLiteral("STRINGS"), QStringLiteral("Search"), QStringLiteral("dflt")),
             QStringLiteral("dflt"));
}

void tst_Lang::missingFileMeansBuiltIns()
{
    const QString path = dir_.filePath(QStringLiteral("absent.lng"));
    SetLangPath(path);
    // A path to a missing file is still stored, but lookups act as if no file were set.
    QCOMPARE(LangPath(), path);
    QCOMPARE(LangString(1023), QStringLiteral("Search"));
    QCOMPARE(
        ReadLangValue(QStringLiteral("main_form"), QStringLiteral("main_form_caption"), QStringLiteral("d")),
        QStringLiteral("d"));
}

void tst_Lang::formKeys()
{
    // Keys carry the full form prefix, and the last line has an empty value, which must come back
    // as empty rather than as the default.
    Write("[search_form]\nsearch_form_caption=Find documents\nsearch_form_Button1_caption=Find\n"
          "search_form_Label1_caption=--\nsearch_form_Label2_caption=\n");
    const auto read = [](const char *key) {
        return ReadLangValue(QStringLiteral("search_form"), QString::fromLatin1(key),
                             QStringLiteral("<none>"));
    };
    QCOMPARE(read("search_form_Button1_caption"), QStringLiteral("Find"));
    QCOMPARE(read("search_form_caption"), QStringLiteral("Find documents"));
    // The lookup hands "--" and empty values over as they are; the form code ignores them.
    QCOMPARE(read("search_form_Label1_caption"), QStringLiteral("--"));
    QCOMPARE(read("search_form_Label2_caption"), QString());
    QCOMPARE(read("search_form_Missing_caption"), QStringLiteral("<none>"));
}

void tst_Lang::sectionNamesAreCaseSensitive()
{
    // "[strings]" in lower case is not the numbered-text section, so 1023 below keeps its built-in
    // text.
    Write("[Search_Form]\nsearch_form_Button1_caption=Find\n[strings]\nSearch=Find\n");
    QCOMPARE(ReadLangValue(QStringLiteral("search_form"), QStringLiteral("search_form_Button1_caption"),
                           QString()),
             QString());
    QCOMPARE(ReadLangValue(QStringLiteral("Search_Form"), QStringLiteral("search_form_Button1_caption"),
                           QString()),
             QStringLiteral("Find"));
    QCOMPARE(LangString(1023), QStringLiteral("Search"));
    // Keys are case-sensitive too.
    QCOMPARE(ReadLangValue(QStringLiteral("Search_Form"), QStringLiteral("SEARCH_form_Button1_caption"),
                           QStringLiteral("d")),
             QStringLiteral("d"));
}

void tst_Lang::firstMatchingLineWins_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text1023");
    QTest::addColumn<QString>("text1017");

    // With the exact key first, "Search=Find" is the first line that begins with "Search" and
    // gives 1023 its value.
    QTest::newRow("short key first") << QByteArray("[STRINGS]\nSearch=Find\nSearch results=Results\n")
                                     << QStringLiteral("Find") << QStringLiteral("Results");
    // "Search results=Results" also begins with the key "Search": its value starts after the separator (the
    // space).
    QTest::newRow("long key first") << QByteArray("[STRINGS]\nSearch results=Results\nSearch=Find\n")
                                    << QStringLiteral("results=Results") << QStringLiteral("Results");
}

void tst_Lang::firstMatchingLineWins()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text1023);
    QFETCH(QString, text1017);
    Write(file);
    QCOMPARE(LangString(1023), text1023);
    QCOMPARE(LangString(1017), text1017);
    // 1039 has the same built-in text as 1017, so it follows the same file line.
    QCOMPARE(LangString(1039), text1017);
}

void tst_Lang::valueStartsAfterSeparator()
{
    // A line matches when it begins with the key, and the single character right after the key is
    // skipped as the separator. So for "k4" the "X" is skipped, and the "=" signs later in the
    // line stay in the value.
    Write("[f]\nk1:  spaced = value \nk3=\nk4Xvalue=with=equals\n");
    const auto read = [](const char *key) {
        return ReadLangValue(QStringLiteral("f"), QString::fromLatin1(key), QStringLiteral("<none>"));
    };
    QCOMPARE(read("k1"), QStringLiteral("  spaced = value ")); // any separator, nothing trimmed
    QCOMPARE(read("k3"), QString());                           // the key and one character
    QCOMPARE(read("k4"), QStringLiteral("value=with=equals"));
}

void tst_Lang::sectionEndsAtBracketLine()
{
    // Reading stops at the first bracket line after the section opens. The second "[a]" block is
    // never reached.
    Write("[a]\nx=1\n\n\ny=2\n[b]\nz=3\n[a]\nw=4\n");
    const auto read = [](const char *section, const char *key) {
        return ReadLangValue(QString::fromLatin1(section), QString::fromLatin1(key),
                             QStringLiteral("<none>"));
    };
    QCOMPARE(read("a", "y"), QStringLiteral("2"));      // empty lines do not end a section
    QCOMPARE(read("a", "z"), QStringLiteral("<none>")); // "[b]" ends it
    QCOMPARE(read("a", "w"), QStringLiteral("<none>")); // only the first "[a]" is read
    QCOMPARE(read("b", "z"), QStringLiteral("3"));
}

void tst_Lang::stringsHeaderFollowedByAnotherSection()
{
    // "[STRINGS]" followed at once by another header is an empty section. The keys under
    // "[main_form]" do not count as numbered texts, so both stay built in.
    Write("[STRINGS]\n[main_form]\nSearch=Find\nWarning=Attention\n");
    QCOMPARE(LangString(1023), QStringLiteral("Search"));
    QCOMPARE(LangString(1002), QStringLiteral("Warning"));
}

void tst_Lang::linesBeforeFirstSectionAreNeverFound()
{
    // The "Search" line before any header belongs to no section, so only "Warning" is translated.
    Write("Search=Find\n[STRINGS]\nWarning=Attention\n");
    QCOMPARE(LangString(1023), QStringLiteral("Search"));
    QCOMPARE(LangString(1002), QStringLiteral("Attention"));
}

void tst_Lang::backslashNInStrings()
{
    Write("[STRINGS]\nDocument has changed=First\\nSecond\n");
    // 1016's built-in text is "Document has changed". Here the backslash-n pair in the file
    // becomes a real line feed.
    QCOMPARE(LangString(1016), QStringLiteral("First\nSecond"));
    // Component values keep the two characters; only numbered texts turn them into a line feed.
    QCOMPARE(ReadLangValue(QStringLiteral("STRINGS"), QStringLiteral("Document has changed"), QString()),
             QStringLiteral("First\\nSecond"));
}

void tst_Lang::textWithLineFeedIsNeverTranslated()
{
    // The file line holds only the first line of 1007's built-in text, which is not the whole key,
    // so the built-in text is returned.
    Write("[STRINGS]\nDocument '%s' has references from another folder(s)=Translated\n");
    QCOMPARE(LangString(1007), QStringLiteral("Document '%s' has references from another folder(s)\n"
                                              "Do you want to delete him?"));
}

void tst_Lang::lineEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    // Line feed, carriage return plus line feed, a lone carriage return, and a mix of them must
    // all end a line. In the lone-carriage-return row there is no final line end, so the last line
    // ends at the end of the file.
    QTest::newRow("LF") << QByteArray("[STRINGS]\nWarning=Attention\nPrint=Imprimer\n");
    QTest::newRow("CR LF") << QByteArray("[STRINGS]\r\nWarning=Attention\r\nPrint=Imprimer\r\n");
    QTest::newRow("CR") << QByteArray("[STRINGS]\rWarning=Attention\rPrint=Imprimer");
    QTest::newRow("mixed") << QByteArray("[STRINGS]\r\nWarning=Attention\rPrint=Imprimer\n");
}

void tst_Lang::lineEnds()
{
    QFETCH(QByteArray, file);
    Write(file);
    QCOMPARE(LangString(1002), QStringLiteral("Attention"));
    QCOMPARE(LangString(1028), QStringLiteral("Imprimer"));
}

void tst_Lang::windows1251Decoded()
{
    // "Поиск" and "Предупреждение" in Windows-1251, as the original's language files were saved.
    Write("[STRINGS]\r\nSearch=\xcf\xee\xe8\xf1\xea\r\nWarning="
          "\xcf\xf0\xe5\xe4\xf3\xef\xf0\xe5\xe6\xe4\xe5\xed\xe8\xe5"
          "\r\n[main_form]\r\nmain_form_caption=\xa8\xb8 \xb9\r\n");
    // The same decoding applies to numbered texts and to component values in another section.
    QCOMPARE(LangString(1023), QStringLiteral("Поиск"));
    QCOMPARE(LangString(1002), QStringLiteral("Предупреждение"));
    QCOMPARE(ReadLangValue(QStringLiteral("main_form"), QStringLiteral("main_form_caption"), QString()),
             QStringLiteral("Ёё №"));
}

void tst_Lang::utf8Decoded()
{
    // The byte-order mark comes right before "[STRINGS]" and the section is still found, so the
    // mark is not taken as part of the header. The check mark survives, so the file is read as
    // UTF-8.
    Write(QStringLiteral("\uFEFF[STRINGS]\nSearch=Поиск\nWarning=Предупреждение ✓\n").toUtf8());
    QCOMPARE(LangString(1023), QStringLiteral("Поиск"));
    QCOMPARE(LangString(1002), QStringLiteral("Предупреждение ✓"));
}

void tst_Lang::fileIsReadOncePerPath()
{
    const QString path = Write("[STRINGS]\nWarning=One\n");
    QCOMPARE(LangString(1002), QStringLiteral("One"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[STRINGS]\nWarning=Two\n");
    f.close();
    // The text is cached for this path, so the rewritten file is not seen until the cache is
    // reset.
    QCOMPARE(LangString(1002), QStringLiteral("One"));
    ResetLanguageCache();
    QCOMPARE(LangString(1002), QStringLiteral("Two"));

    // Another path is another file.
    Write("[STRINGS]\nWarning=Three\n", QStringLiteral("other.lng"));
    QCOMPARE(LangString(1002), QStringLiteral("Three"));
    SetLangPath(path);
    // Going back to the first path gives its latest contents, "Two", not the text of the other
    // file.
    QCOMPARE(LangString(1002), QStringLiteral("Two"));
}

void tst_Lang::findLanguageFile()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/pvx_rus.lng");
    // A real file beside the program would change what the search returns, so the expectations
    // below could not hold.
    if (QFile::exists(beside))
        QSKIP("a language file lies beside the test program");
    const QString data_dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString in_data = data_dir + QStringLiteral("/pvx_rus.lng");
    // A leftover file from an earlier run would make the first search find the data folder.
    QFile::remove(in_data);
    // With no file anywhere, the search still returns the path beside the program.
    QCOMPARE(FindLanguageFile(), beside);

    QVERIFY(QDir().mkpath(data_dir));
    QFile f(in_data);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString found = FindLanguageFile();
    // The file is removed before the comparison, because a failing QCOMPARE returns early and
    // would otherwise leave it behind for later runs.
    QFile::remove(in_data);
    QCOMPARE(found, in_data);
}

// The package installs language files into DATADIR/FOLIOQUELL_DATA_SUBDIR (packaging/CMakeLists.txt); the
// search must find them there under the program's own identity.
void tst_Lang::installedLanguageFolderIsSearched()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/pvx_rus.lng");
    if (QFile::exists(beside))
        QSKIP("a language file lies beside the test program");
    QTemporaryDir datadir;
    QVERIFY(datadir.isValid());
    // The file is placed under the data subfolder that the search derives for installed files.
    const QString installed = datadir.path() + QStringLiteral("/" FOLIOQUELL_DATA_SUBDIR "/pvx_rus.lng");
    QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
    QFile f(installed);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    // The environment and application names are saved here and restored before the comparison, so
    // that a failure leaves no changed identity for the tests that follow.
    const QByteArray old_dirs = qgetenv("XDG_DATA_DIRS");
    const QString old_org = QCoreApplication::organizationName();
    const QString old_app = QCoreApplication::applicationName();
    qputenv("XDG_DATA_DIRS", QFile::encodeName(datadir.path()));
    // The data locations depend on the application identity, so it must be set before the search.
    InitApplicationIdentity();
    const QString found = FindLanguageFile();
    qputenv("XDG_DATA_DIRS", old_dirs);
    QCoreApplication::setOrganizationName(old_org);
    QCoreApplication::setApplicationName(old_app);
    QCOMPARE(found, installed);
}

// A file that is no language file gives no garbage captions: it is refused with one message naming the
// file and the line, and every text is the built-in one.
void tst_Lang::brokenFileRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");

    QTest::newRow("NUL byte (UTF-16)")
        << QStringLiteral("[STRINGS]\nWarning=Achtung\n").toUtf8().replace('\n', QByteArray("\n\0", 2)) << 2;
    // The first two lines are sound, so the reported line is the third one, where the bad bytes
    // are.
    QTest::newRow("neither UTF-8 nor Windows-1251")
        << QByteArray("[STRINGS]\nSearch=ok\nWarning=\xcf\x98\xe5\n") << 3;
    QTest::newRow("control characters") << QByteArray("[STRINGS]\nWarning=A\x01\x02\n") << 2;
    QTest::newRow("line without =") << QByteArray("[STRINGS]\nWarning=Achtung\n\nSearch Suche\n") << 4;
}

void tst_Lang::brokenFileRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    const QString path = Write(file);
    const QString problem = LanguageFileProblem();
    // The message names the path with the platform's native separators.
    QVERIFY2(problem.contains(QDir::toNativeSeparators(path)), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("line %1 ").arg(line)), qPrintable(problem));
    QCOMPARE(LangString(1002), QStringLiteral("Warning"));
    // The whole file is refused. Even a well-formed "Warning" line before the fault is not used,
    // so the default comes back.
    QCOMPARE(ReadLangValue(QStringLiteral("STRINGS"), QStringLiteral("Warning"), QStringLiteral("<none>")),
             QStringLiteral("<none>"));

    // A sound file, a missing one and no file at all say nothing.
    Write("[STRINGS]\nWarning=Achtung\n\n[main_form]\nmain_form_caption=Dokumente\n");
    // A sound file clears the message, because the problem follows the current path and is not
    // left over from the file before.
    QCOMPARE(LanguageFileProblem(), QString());
    QCOMPARE(LangString(1002), QStringLiteral("Achtung"));
    SetLangPath(dir_.filePath(QStringLiteral("missing.lng")));
    QCOMPARE(LanguageFileProblem(), QString());
}

QTEST_GUILESS_MAIN(tst_Lang)
#include "tst_lang.moc"
