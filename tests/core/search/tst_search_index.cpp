// Tests of the indexed search against the linear application of the rules on a generated corpus with
// pictures' recognised texts, on every engine; the folder set at every depth and by any membership; the
// text tables' upkeep (removal with the document, packing, folding again).
// needs: servers
#include "core/db/doc_database.h"
#include "core/db/doc_refs_ops.h"
#include "core/db/maintenance.h"
#include "core/db/text_table.h"
#include "core/search/search.h"
#include "core/search/text_match.h"
#include "core/search/text_store.h"
#include "support/db_test_util.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Folders: 1 > 2 > 3 > 4 (each the child of the one before), and 5 on its own.
void MakeFolders(xDbLink &link)
{
    // Each pair is (id, parent), and parent 0 marks a top-level folder, so folders 1 to 4 make one
    // chain four deep and folder 5 has no children.
    const QList<std::pair<int, int>> folders{{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 0}};
    for (const auto &[id, parent] : folders)
        link.Exec(u"insert into folders (f_name, f_id, f_parent) values (?, ?, ?)"_s,
                  {u"F%1"_s.arg(id), id, parent});
}

// These words stress folding and splitting: case variants, sharp s next to its capital spelling,
// Cyrillic case forms, dotted capital I, hyphen and slash inside a word, one- and two-letter
// words, a quoted word, and "test" inside longer words.
const QStringList kWords{
    u"alpha"_s,   u"Beta"_s,    u"GAMMA"_s,    u"delta-epsilon"_s, u"zeta/eta"_s,   u"Straße"_s, u"STRASSE"_s,
    u"договор"_s, u"Договор"_s, u"ДОГОВОРА"_s, u"İstanbul"_s,      u"istanbul"_s,   u"x"_s,      u"xx"_s,
    u"test"_s,    u"xtest"_s,   u"pre-test"_s, u"pre/test"_s,      u"\"quoted\""_s, u"ab"_s};
// These separators go between words, and IsWordDelimiter accepts some of them but not others. The
// empty string glues two words into one run of letters, so "x" followed by "test" gives "xtest".
const QStringList kGlue{u" "_s, u","_s, u"\t"_s, u"\n"_s, u"-"_s, u"."_s, QString(), u"("_s};

// latin1: only words that Latin-1 holds (names and notes on MariaDB, whose document tables take the
// server's default character set).
QString Phrase(QRandomGenerator &rng, int words, bool latin1 = false)
{
    QString s;
    for (int i = 0; i < words; ++i) {
        // Words are drawn from the seeded generator, so the same seed gives the same phrase on
        // every engine.
        QString w = kWords.at(rng.bounded(int(kWords.size())));
        // A word is kept only if it survives a round trip through Latin-1. For example, "Straße"
        // is kept because ß is in Latin-1, while "договор" and "İstanbul" become "plain".
        if (latin1 && QString::fromLatin1(w.toLatin1()) != w)
            w = u"plain"_s;
        // Glue goes only between words, so a one-word phrase has none.
        if (i)
            s += kGlue.at(rng.bounded(int(kGlue.size())));
        s += w;
    }
    return s;
}

const QStringList kClasses{u"Word.Document.12"_s,
                           u"Word.Document.8"_s,
                           u"LibreOffice.WriterDocument.1"_s,
                           u"Excel.Sheet.12"_s,
                           u"LibreOffice.CalcDocument.1"_s,
                           u"PVX.PDF.1"_s,
                           u"PVX.Image.1"_s,
                           u"Package"_s};

// A corpus of documents with names, notes and stored texts; some texts failed (a PDF that cannot be
// read), some are not extracted at all. Documents sit in one or two folders.
void MakeCorpus(xDbLink &link, int count)
{
    // A fixed seed makes the corpus, and so any mismatch, the same on every run and every engine.
    QRandomGenerator rng(42);
    // The MySQL engine is the one that serves MariaDB here.
    const bool latin1 = link.engine() == xDbLink::Engine::MySQL;
    MakeFolders(link);
    for (int id = 1; id <= count; ++id) {
        const QString cls = kClasses.at(rng.bounded(int(kClasses.size())));
        // The day 1 + id % 28 stays within January, and the minute id % 60 stays within 0..59. For
        // example, id 30 gives 3 January at 10:30.
        const QDateTime when(QDate(2020, 1, 1 + id % 28), QTime(10, id % 60, 0));
        // The class drawn above goes into the name column, which is what later decides each
        // document's content kind.
        link.Exec(u"insert into doc (name, id, document, doc_type, compressed) values (?, ?, ?, '0', 0)"_s,
                  {cls, id, QByteArray("content")});
        // One roll in three leaves the notes empty.
        const QString notes = rng.bounded(3) == 0 ? QString() : Phrase(rng, 1 + rng.bounded(4), latin1);
        link.Exec(
            u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, notes, d_created, d_modified, "
            u"compressed, doc_size, printable) values (?, ?, ?, 'T', ?, ?, ?, 0, ?, 0)"_s,
            {1 + id % 5, id, Phrase(rng, 1 + rng.bounded(3), latin1), notes.toUtf8(), when, when, 7});
        link.Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {1 + id % 5, id});
        // Every seventh document also joins folder 1 + (id + 2) % 5. That folder always differs
        // from the first, since the two ids differ by 2 modulo 5; for example, id 7 is in folders
        // 3 and 5.
        if (id % 7 == 0)
            link.Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {1 + (id + 2) % 5, id});
    }
    // Texts are stored with the stamps this work reports, so the rows count as current afterwards.
    const QList<xTextWork> work =
        PendingTextWork(link, {xContentKind::Word, xContentKind::Sheet, xContentKind::Pdf}, false);
    QRandomGenerator trng(7);
    for (const xTextWork &w : work) {
        // Out of ten possible rolls, 0 leaves the document unextracted, 1 stores a failure, 2
        // stores an empty text, and the other seven store real text.
        const int roll = trng.bounded(10);
        if (roll == 0)
            continue; // not extracted yet
        xExtractResult r;
        if (roll == 1) {
            r = xExtractResult::Failure(u"cannot be opened"_s);
        } else if (roll == 2) {
            r = xExtractResult::Text(QString());
        } else if (ContentKindOfClass(w.class_name) == xContentKind::Sheet) {
            QStringList cells;
            for (int c = 0, n = 1 + trng.bounded(6); c < n; ++c)
                cells.append(Phrase(trng, 1 + trng.bounded(3)).replace(u'\n', u'\r'));
            r = xExtractResult::Text(cells.join(u'\n'));
        } else {
            r = xExtractResult::Text(Phrase(trng, 3 + trng.bounded(40)));
        }
        StoreDocumentText(link, w.doc_id, w.stamp, r);
    }
    // Pictures' recognised texts, as the recognition stores them (some failed, some not read yet).
    QRandomGenerator irng(11);
    // Picture work is asked for in the language "eng". The stamps are then wrapped by
    // RecognisedStamp, so the stored rows read as recognised in that language.
    for (const xTextWork &w : PendingTextWork(link, {xContentKind::Image}, false, std::nullopt, u"eng"_s)) {
        // One picture in six stays unread and one in six is stored as failed.
        const int roll = irng.bounded(6);
        if (roll == 0)
            continue;
        StoreDocumentText(link, w.doc_id, RecognisedStamp(w.stamp, u"eng"_s),
                          roll == 1 ? xExtractResult::Failure(u"does not decode"_s)
                                    : xExtractResult::Text(Phrase(irng, 3 + irng.bounded(30))));
    }
}

// The keyword is kept beside the options (where it is also set) so that each case carries both.
struct Case
{
    QString keyword;
    xSearchOptions options;
};

QList<Case> Cases()
{
    // There are 18 keywords, including the empty one, a single letter, one with an embedded
    // newline and one found nowhere.
    const QStringList keywords{u"test"_s,     u"TEST"_s,        u"xtest"_s,       u"договор"_s,  u"ДОГОВОР"_s,
                               u"strasse"_s,  u"ß"_s,           u"x"_s,           u"ab"_s,       QString(),
                               u"a"_s,        u"\"quoted\""_s,  u"pre-test"_s,    u"zeta/eta"_s, u"eta"_s,
                               u"İstanbul"_s, u"beta\ngamma"_s, u"nothing-here"_s};
    // Nine option sets are built. Each of the first five changes one option of the set before it,
    // and each of the later ones starts again from the defaults.
    QList<xSearchOptions> sets;
    xSearchOptions o;
    sets.append(o); // name and notes, case-insensitive
    o.word = o.excel = o.pdf = o.images = true;
    sets.append(o);
    o.whole_words = true;
    sets.append(o);
    o.case_insensitive = false;
    sets.append(o);
    o.whole_words = false;
    sets.append(o);
    o = {};
    o.in_name = o.in_notes = false;
    o.pdf = true;
    sets.append(o);
    o = {};
    o.images = true;
    o.case_insensitive = false;
    sets.append(o);
    o = {};
    o.word = o.excel = true;
    o.selected_folder = true;
    o.folder_id = 1;
    sets.append(o);
    // With subfolders off, folder 2 stands alone, without 3 and 4 below it.
    o.include_subfolders = false;
    o.folder_id = 2;
    sets.append(o);
    QList<Case> cases;
    for (const QString &k : keywords)
        for (xSearchOptions s : sets) {
            s.keyword = k;
            cases.append({k, s});
        }
    return cases;
}

QString Describe(const xSearchOptions &o)
{
    return u"keyword \"%1\" name %2 notes %3 ci %4 whole %5 word %6 excel %7 pdf %8 images %9 folder %10"_s
        .arg(o.keyword)
        .arg(o.in_name)
        .arg(o.in_notes)
        .arg(o.case_insensitive)
        .arg(o.whole_words)
        .arg(o.word)
        .arg(o.excel)
        .arg(o.pdf)
        .arg(o.images)
        .arg(o.selected_folder ? QString::number(o.folder_id) + (o.include_subfolders ? u"+"_s : QString())
                               : u"all"_s);
}

} // namespace

class tst_search_index : public QObject
{
    Q_OBJECT
private slots:
    void indexEqualsLinearScan_data() { AddTestSourceRows(dir_.path()); }
    void indexEqualsLinearScan();
    void folderSet_data() { AddTestSourceRows(dir_.path()); }
    void folderSet();
    void textFollowsItsDocument_data() { AddTestSourceRows(dir_.path()); }
    void textFollowsItsDocument();
    void refoldWhenTheLocaleChanges();

private:
    QTemporaryDir dir_;
};

void tst_search_index::indexEqualsLinearScan()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    auto link = PrivateLink(source);
    MakeCorpus(*link, 300);
    int nonempty = 0;
    for (const Case &c : Cases()) {
        const QList<int> linear = LinearSearch(*link, c.options);
        const QList<int> indexed = SearchDocuments(*link, c.options);
        // The lists are compared whole, so the order of the ids must agree as well.
        if (indexed != linear)
            QFAIL(qPrintable(u"%1: indexed %2 ids, linear %3 ids"_s.arg(Describe(c.options))
                                 .arg(indexed.size())
                                 .arg(linear.size())));
        // This counts the cases that found at least one document.
        nonempty += !linear.isEmpty();
    }
    // The table is not trivially empty.
    QVERIFY(nonempty > Cases().size() / 2);
}

void tst_search_index::folderSet()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    auto link = PrivateLink(source);
    MakeFolders(*link);
    // Every depth below the chosen folder.
    QCOMPARE(SearchFolderSet(*link, 1, true), (QSet<int>{1, 2, 3, 4}));
    QCOMPARE(SearchFolderSet(*link, 1, false), (QSet<int>{1}));
    // A document is admitted by any of its folders, not only the first membership row.
    for (int id : {1, 2}) {
        // Documents 1 and 2 are both named "target" and both sit in folder 5, which lies outside
        // folder 2's set.
        link->Exec(
            u"insert into doc (name, id, document, doc_type, compressed) values ('Package', ?, ?, '0', 0)"_s,
            {id, QByteArray("x")});
        link->Exec(
            u"insert into doc_refs (folder_id, doc_id, doc_name, doc_size) values (5, ?, 'target', 1)"_s,
            {id});
        link->Exec(u"insert into referenc (folder_id, doc_id) values (5, ?)"_s, {id});
    }
    // Only document 2 gains a second membership, in folder 4. Folder 4 lies inside the set {2, 3,
    // 4} searched below, while its doc_refs row still names folder 5.
    link->Exec(u"insert into referenc (folder_id, doc_id) values (4, 2)"_s);
    xSearchOptions o;
    o.keyword = u"target"_s;
    o.selected_folder = true;
    o.folder_id = 2;
    QCOMPARE(SearchDocuments(*link, o), QList<int>{2});
    QCOMPARE(LinearSearch(*link, o), QList<int>{2});
}

void tst_search_index::textFollowsItsDocument()
{
    FQ_FETCH_SOURCE(source);
    CreateDatabase(source.location, source.db_type);
    xDocDatabase db;
    xDbSettings settings;
    settings.db_type = source.db_type;
    (source.db_type == DataSourceType::Local ? settings.db_path : settings.ado_conn_str) = source.location;
    db.OpenDatabase(settings);
    xDbLink &link = *db.Link();
    MakeCorpus(link, 40);
    const int texts = QueryValue(link, u"select count(*) from doc_text"_s).toInt();
    QVERIFY(texts > 0);
    // The victim is the lowest document id that has a text row.
    const int victim = QueryValue(link, u"select min(doc_id) from doc_text"_s).toInt();
    // Removing a document removes its text.
    DeleteDocumentRows(db, victim, 0, xDocDeletion::Everything);
    QCOMPARE(QueryValue(link, u"select count(*) from doc_text where doc_id = %1"_s.arg(victim)).toInt(), 0);
    // Exactly one text row goes, namely the victim's.
    QCOMPARE(QueryValue(link, u"select count(*) from doc_text"_s).toInt(), texts - 1);
    // A changed stamp (the content was replaced) makes the text stale.
    const QSet<xContentKind> kinds{xContentKind::Word, xContentKind::Sheet, xContentKind::Pdf};
    const qsizetype pending = PendingTextWork(link, kinds, false).size();
    const int changed = QueryValue(link, u"select min(doc_id) from doc_text"_s).toInt();
    // The test expects doc_size to take part in the stamp, so this one document's text turns stale
    // and the pending work grows by exactly one.
    link.Exec(u"update doc_refs set doc_size = 99 where doc_id = %1"_s.arg(changed));
    QCOMPARE(PendingTextWork(link, kinds, false).size(), pending + 1);
    if (link.engine() == xDbLink::Engine::SQLite) {
        // Packing keeps the external-content index consistent.
        db.Pack();
        // This is the FTS5 integrity-check command, which raises an error when the index disagrees
        // with its external-content table.
        link.Exec(u"insert into doc_text_fts(doc_text_fts) values ('integrity-check')"_s);
        xSearchOptions o;
        o.word = o.excel = o.pdf = true;
        o.keyword = u"договор"_s;
        QCOMPARE(SearchDocuments(link, o), LinearSearch(link, o));
    }
}

void tst_search_index::refoldWhenTheLocaleChanges()
{
    const QString dir = dir_.filePath(u"fold"_s);
    CreateDatabase(dir, DataSourceType::Local);
    auto link = xDbLink::LocalPrivate(dir);
    MakeFolders(*link);
    link->Exec(
        u"insert into doc (name, id, document, doc_type, compressed) values ('PVX.PDF.1', 1, 'x', '0', 0)"_s);
    link->Exec(u"insert into doc_refs (folder_id, doc_id, doc_name, doc_size) values (1, 1, 'n', 1)"_s);
    const QList<xTextWork> work = PendingTextWork(*link, {xContentKind::Pdf}, false);
    QCOMPARE(work.size(), 1);
    StoreDocumentText(*link, 1, work[0].stamp, xExtractResult::Text(u"İstanbul limanı"_s));
    EnsureTextsFolded(*link);
    xSearchOptions o;
    o.in_name = o.in_notes = false;
    o.pdf = true;
    o.keyword = u"istanbul"_s;
    QCOMPARE(SearchDocuments(*link, o), QList<int>{});
    QLocale::setDefault(QLocale(u"tr_TR"_s));
    // The first call refolds because the fold now differs and returns true; the second finds
    // nothing to do and returns false.
    QVERIFY(EnsureTextsFolded(*link));
    QVERIFY(!EnsureTextsFolded(*link));
    QCOMPARE(SearchDocuments(*link, o), QList<int>{1});
    QCOMPARE(LinearSearch(*link, o), QList<int>{1});
    // The default locale is restored so that later tests fold under C again.
    QLocale::setDefault(QLocale::c());
}

QTEST_GUILESS_MAIN(tst_search_index)
#include "tst_search_index.moc"
