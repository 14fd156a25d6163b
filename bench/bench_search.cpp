// Benchmark of the search: a generated database of 10,000 documents with 2-20 KB of text each (Latin and
// Cyrillic), names and notes; each query of the dialog timed beside the linear scan of the same texts in
// the same run; extraction throughput per format; the index's size. SQLite always, PostgreSQL and MariaDB
// when FQ_PG_* / FQ_MY_* name servers (scripts/test-servers.sh writes them to env.sh).
// Usage: bench_search [DOCUMENTS [sqlite]] (sqlite: the SQLite figures only). Prints figures; asserts nothing
// about speed.
#include "core/db/db_link.h"
#include "core/db/schema.h"
#include "core/db/text_table.h"
#include "core/search/extract_batch.h"
#include "core/search/search.h"
#include "core/search/text_store.h"
#include "core/store/ole_object.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// Stop words and capitalised words are mixed in. "Quarterly" is the case-sensitive query's
// keyword, and "budget" and "contract" are the common and whole-word queries.
const QStringList kLatin{u"report"_s,   u"meeting"_s,  u"budget"_s,   u"contract"_s,  u"project"_s,
                         u"invoice"_s,  u"delivery"_s, u"schedule"_s, u"the"_s,       u"and"_s,
                         u"of"_s,       u"for"_s,      u"with"_s,     u"Quarterly"_s, u"Summary"_s,
                         u"analysis"_s, u"customer"_s, u"order"_s};
// "договор" is the folder query's keyword, and its first two letters "до" form the 2-letter
// keyword query.
const QStringList kCyrillic{u"договор"_s, u"отчёт"_s, u"счёт"_s, u"поставка"_s, u"встреча"_s,
                            u"и"_s,       u"в"_s,     u"на"_s,   u"проект"_s,   u"Бюджет"_s};

// Picks a Cyrillic word one time in four and ends a sentence with ".\n" one time in twelve. It
// stops at the first word that brings the length, counted in QChars, to `bytes` or more, so the
// text can exceed it by one word and separator.
QString Text(QRandomGenerator &rng, int bytes)
{
    QString s;
    while (s.size() < bytes) {
        const QStringList &words = rng.bounded(4) == 0 ? kCyrillic : kLatin;
        s += words.at(rng.bounded(int(words.size())));
        s += rng.bounded(12) == 0 ? u".\n"_s : u" "_s;
    }
    return s;
}

// Chosen by id % 4, so the four classes share the documents evenly.
const QStringList kClasses{u"Word.Document.12"_s, u"Excel.Sheet.12"_s, u"PVX.PDF.1"_s,
                           u"LibreOffice.WriterDocument.1"_s};

// The generator is seeded with 1, so every run and every engine gets the same names, notes and
// texts for the same count. Folders 1 to 4 sit under 0, and each later folder f under (f - 1) / 4:
// 5 under 1, 9 under 2, 20 under 4.
void Populate(xDbLink &link, int count)
{
    QRandomGenerator rng(1);
    for (int f = 1; f <= 20; ++f)
        link.Exec(u"insert into folders (f_name, f_id, f_parent) values (?, ?, ?)"_s,
                  {u"Folder %1"_s.arg(f), f, f <= 4 ? 0 : (f - 1) / 4});
    const int chunk = 500;
    // 500 documents per transaction: first = 1, 501, 1001, ..., with the inner bound cutting the
    // last chunk at count.
    for (int first = 1; first <= count; first += chunk) {
        xDbTransaction txn(link, 10000);
        for (int id = first; id < first + chunk && id <= count; ++id) {
            const QString cls = kClasses.at(id % kClasses.size());
            link.Exec(
                u"insert into doc (name, id, document, doc_type, compressed) values (?, ?, ?, '0', 0)"_s,
                {cls, id, QByteArray("stored")});
            QString name = u"Document %1 "_s.arg(id) + kLatin.at(rng.bounded(int(kLatin.size())));
            // ids 7, 1007, 2007, ... get "zanzibar", ten names in 10,000 documents; the
            // names-and-notes query looks for them.
            if (id % 1000 == 7)
                name += u" zanzibar"_s;
            // The dates cycle by id: month 1 + id % 12, day 1 + id % 28, all at 9:00.
            const QDateTime when(QDate(2023, 1 + id % 12, 1 + id % 28), QTime(9, 0));
            link.Exec(
                u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, notes, d_created, d_modified, "
                u"compressed, doc_size, printable) values (?, ?, ?, 'T', ?, ?, ?, 0, 6, 0)"_s,
                {1 + id % 20, id, name, Text(rng, 60).toLatin1(), when, when});
            link.Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {1 + id % 20, id});
        }
        txn.Commit();
    }
    const QList<xTextWork> work =
        PendingTextWork(link, {xContentKind::Word, xContentKind::Sheet, xContentKind::Pdf}, false);
    // Texts are stored for the pending work in chunks of 500 per transaction. Each body is 2,048
    // plus up to 18,431 more characters, giving the 2 to 20 KB the header names.
    for (qsizetype i = 0; i < work.size(); i += chunk) {
        xDbTransaction txn(link, 10000);
        for (qsizetype j = i; j < i + chunk && j < work.size(); ++j) {
            QString body = Text(rng, 2048 + rng.bounded(18 * 1024));
            // Only documents whose id is a multiple of 997 and that have pending text get
            // "Xylophone", which makes it the rare-word query.
            if (work[j].doc_id % 997 == 0)
                body += u" Xylophone"_s; // rare
            StoreDocumentText(link, work[j].doc_id, work[j].stamp, xExtractResult::Text(body));
        }
        txn.Commit();
    }
    // Runs once, after every text is stored.
    EnsureTextsFolded(link);
}

// Median of `runs` timings (for 5 runs, the third fastest); runs must be at least 1.
double Millis(const std::function<void()> &f, int runs)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// The options carry over from query to query: each entry changes the previous one. o = {} clears
// everything before the last, so that query has the document kinds switched off, in line with its
// label.
void Queries(const char *engine, xDbLink &link)
{
    struct Q
    {
        const char *name;
        xSearchOptions o;
    };
    QList<Q> queries;
    xSearchOptions o;
    o.word = o.excel = o.pdf = true;
    o.keyword = u"xylophone"_s;
    queries.append({"rare word", o});
    o.keyword = u"budget"_s;
    queries.append({"common word", o});
    o.keyword = u"до"_s;
    queries.append({"2-letter keyword", o});
    o.keyword = u"contract"_s;
    o.whole_words = true;
    queries.append({"whole words", o});
    o.whole_words = false;
    o.case_insensitive = false;
    o.keyword = u"Quarterly"_s;
    queries.append({"case-sensitive", o});
    o.case_insensitive = true;
    o.keyword = u"договор"_s;
    o.selected_folder = true;
    o.folder_id = 2;
    queries.append({"folder restriction", o});
    o = {};
    o.keyword = u"zanzibar"_s;
    queries.append({"names and notes only", o});
    std::printf("%s: query                  indexed ms  linear ms  ratio  hits\n", engine);
    for (const Q &q : queries) {
        QList<int> hits, linear_hits;
        // The indexed search takes the median of five runs, the linear scan one run. The hit lists
        // are compared as ordered lists, so a different order is also flagged.
        const double indexed = Millis([&] { hits = SearchDocuments(link, q.o); }, 5);
        const double linear = Millis([&] { linear_hits = LinearSearch(link, q.o); }, 1);
        std::printf("%s: %-22s %10.1f %10.1f %6.1fx %5lld%s\n", engine, q.name, indexed, linear,
                    linear / indexed, static_cast<long long>(hits.size()),
                    hits == linear_hits ? "" : "  (DIFFERENT FROM LINEAR)");
    }
}

// The database size is the main file plus its -wal file. After the TRUNCATE checkpoint in
// SqliteRun, the WAL part is empty.
qint64 FileSize(const QString &path)
{
    return QFile(path).size() + QFile(path + u"-wal"_s).size();
}

void SqliteRun(int count)
{
    QTemporaryDir dir;
    CreateDatabase(dir.path(), DataSourceType::Local);
    auto link = xDbLink::LocalPrivate(dir.path());
    QElapsedTimer t;
    t.start();
    Populate(*link, count);
    std::printf("sqlite: %d documents generated in %.1f s\n", count, t.elapsed() / 1000.0);
    // The checkpoint moves the WAL into the main file before sizes are taken, so the file size
    // includes everything written.
    link->Exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    const QString file = dir.filePath(u"pvx.sqlite"_s);
    QSqlQuery q = link->Exec(
        u"select sum(length(cast(body as blob))), sum(length(cast(body_up as blob))) from doc_text"_s);
    q.next();
    const double text_mb = q.value(0).toDouble() / 1e6, folded_mb = q.value(1).toDouble() / 1e6;
    // The full-text size sums the index's data blocks plus 16 bytes per row of its idx table.
    q = link->Exec(u"select (select sum(length(block)) from doc_text_fts_data) + (select count(*) * 16 from "
                   u"doc_text_fts_idx)"_s);
    q.next();
    const double fts_mb = q.value(0).toDouble() / 1e6;
    std::printf("sqlite: text %.1f MB, upper-cased copy %.1f MB, trigram index %.1f MB (%.2fx the text); "
                "database file %.1f MB\n",
                text_mb, folded_mb, fts_mb, fts_mb / text_mb, FileSize(file) / 1e6);
    Queries("sqlite", *link);
}

// A new database on a server named by FQ_<prefix>HOST/PORT/USER/PASSWORD; empty when there is none.
QString ServerDatabase(const QString &prefix, const QString &driver, const QString &provider,
                       const QString &admin_db)
{
    // Reads FQ_PG_HOST, FQ_MY_PORT and the like from the environment by prefix.
    auto env = [&](const char *k) {
        return qEnvironmentVariable(qPrintable(prefix + QString::fromLatin1(k)));
    };
    if (env("HOST").isEmpty())
        return {};
    {
        // A connection name per prefix keeps the PostgreSQL and MariaDB admin connections apart.
        // The CREATE DATABASE result is not checked.
        QSqlDatabase admin = QSqlDatabase::addDatabase(driver, u"bench_admin"_s + prefix);
        admin.setHostName(env("HOST"));
        admin.setPort(env("PORT").toInt());
        admin.setUserName(env("USER"));
        admin.setPassword(env("PASSWORD"));
        if (!admin_db.isEmpty())
            admin.setDatabaseName(admin_db);
        if (!admin.open())
            return {};
        QSqlQuery(admin).exec(u"CREATE DATABASE fq_bench_search"_s);
    }
    // The connection string that CreateDatabase and xDbLink::Server take, naming the
    // fq_bench_search database made above.
    return u"Provider=%1;Server=%2;Port=%3;Initial Catalog=fq_bench_search;User ID=%4;Password=%5"_s.arg(
        provider, env("HOST"), env("PORT"), env("USER"), env("PASSWORD"));
}

void ServerRun(const char *engine, const QString &conn, int count)
{
    CreateDatabase(conn, DataSourceType::Server);
    auto link = xDbLink::Server(conn);
    QElapsedTimer t;
    t.start();
    Populate(*link, count);
    std::printf("%s: %d documents generated in %.1f s; trigram index: %s\n", engine, count,
                t.elapsed() / 1000.0, HasTrigramIndex(*link) ? "yes" : "no (scan)");
    // ANALYZE refreshes PostgreSQL's planner statistics for the new texts before the queries are
    // timed.
    if (link->engine() == xDbLink::Engine::PostgreSQL)
        link->Exec(u"analyze doc_text"_s);
    Queries(engine, *link);
    // The link is closed before CreateDatabase runs on the same connection string again.
    link.reset();
    CreateDatabase(conn, DataSourceType::Server); // leaves the bench's database small
}

QByteArray ZipOf(const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(u"z.zip"_s).toUtf8();
    int err = 0;
    // zip_source_buffer is given a free flag of 0, so libzip reads the caller's bytes without
    // taking them over. They must stay valid until zip_close writes the archive, which holds
    // because `parts` outlives the call.
    zip_t *z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (const auto &[name, bytes] : parts)
        zip_file_add(z, name.constData(),
                     zip_source_buffer(z, bytes.constData(), zip_uint64_t(bytes.size()), 0), 0);
    zip_close(z);
    QFile f(QString::fromUtf8(path));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void Extraction()
{
    QRandomGenerator rng(3);
    // The .xls and .doc samples come from tests/data/search, reached from the binary's folder. The
    // other formats are built here.
    const QString data = QCoreApplication::applicationDirPath() + u"/../../tests/data/search/"_s;
    auto file = [&](const QString &name) {
        QFile f(data + name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // 60 paragraphs of about 120 characters, HTML-escaped so that '&' or '<' cannot break the XML.
    auto paragraphs = [&](const char *open, const char *close) {
        QByteArray body;
        for (int i = 0; i < 60; ++i)
            body += open + Text(rng, 120).toHtmlEscaped().toUtf8() + close;
        return body;
    };
    const QByteArray docx =
        ZipOf({{"word/document.xml", "<w:document xmlns:w=\"w\"><w:body>" +
                                         paragraphs("<w:p><w:r><w:t>", "</w:t></w:r></w:p>") +
                                         "</w:body></w:document>"}});
    const QByteArray odt =
        ZipOf({{"mimetype", "application/vnd.oasis.opendocument.text"},
               {"content.xml",
                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>" +
                    paragraphs("<text:p>", "</text:p>") +
                    "</office:text></office:body></office:document-content>"}});
    QByteArray pdf_stream;
    // 40 text lines, placed from y = 760 down in steps of 18, to y = 58.
    for (int i = 0; i < 40; ++i)
        pdf_stream += "BT /F1 10 Tf 40 " + QByteArray::number(760 - i * 18) + " Td (" +
                      Text(rng, 90).toLatin1().replace('\n', ' ') + ") Tj ET\n";
    // A hand-built one-page PDF. `off` keeps each object's byte offset for the xref table, and
    // objects are numbered i + 1, so the 1 to 5 references inside them resolve. The xref has 6
    // entries: the free entry 0 and the five objects, each padded to the fixed 20-byte form.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> off;
    const QList<QByteArray> objs{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(pdf_stream.size()) + " >>\nstream\n" + pdf_stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    for (int i = 0; i < objs.size(); ++i) {
        off.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (qsizetype o : off)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    const QByteArray rtf = "{\\rtf1\\ansi\\pard " + Text(rng, 4000).toLatin1().replace('\n', ' ') + "\\par}";

    struct F
    {
        const char *name;
        QString progId;
        QByteArray stored;
    };
    // Office formats are stored as OLE compound files encoded with EncodeForm1. The PDF entry
    // keeps its raw bytes.
    auto object = [](const QString &progId, const QByteArray &native, const QString &file_name) {
        return EncodeForm1(xOleObject::CreateFromData(progId, native, file_name).SaveCompoundFile());
    };
    const QList<F> formats{
        {"pdf (Poppler)", u"PVX.PDF.1"_s, pdf},
        {"docx (libzip)", u"Word.Document.12"_s, object(u"Word.Document.12"_s, docx, u"a.docx"_s)},
        {"odt (libzip)", u"LibreOffice.WriterDocument.1"_s,
         object(u"LibreOffice.WriterDocument.1"_s, odt, u"a.odt"_s)},
        {"xls (libfreexl)", u"Excel.Sheet.8"_s, object(u"Excel.Sheet.8"_s, file(u"cells.xls"_s), u"a.xls"_s)},
        {"doc (antiword)", u"Word.Document.8"_s,
         object(u"Word.Document.8"_s, file(u"letter.doc"_s), u"a.doc"_s)},
        {"rtf (own reader)", u"Word.RTF.8"_s, object(u"Word.RTF.8"_s, rtf, u"a.rtf"_s)}};
    // 40 jobs of identical bytes per format, run as one batch. ok counts the results that came
    // back with text, and the rate is 40 / seconds.
    for (const F &f : formats) {
        const int n = 40;
        QList<xExtractJob> jobs;
        for (int i = 1; i <= n; ++i)
            jobs.append({i, false, f.progId, f.stored});
        int ok = 0;
        QElapsedTimer t;
        t.start();
        RunExtractBatch(jobs, {}, [&](xExtractOutcome &&o) { ok += o.result.ok; });
        const double s = t.elapsed() / 1000.0;
        std::printf("extraction %-16s %5.1f documents/s (%d of %d with text, one helper)\n", f.name, n / s,
                    ok, n);
    }
    // LibreOffice, the fallback, starts once per document.
    QTemporaryDir work;
    QElapsedTimer t;
    t.start();
    int ok = 0;
    // Only three documents, since each call starts LibreOffice anew.
    for (int i = 0; i < 3; ++i)
        ok +=
            ExtractWithLibreOffice(data + u"letter.doc"_s, u"doc"_s, xContentKind::Word, work.path(), {}).ok;
    std::printf("extraction %-16s %5.2f documents/s (%d of 3 with text)\n", "LibreOffice",
                3 / (t.elapsed() / 1000.0), ok);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // figures appear as they are measured
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // Only the exact word "sqlite" as second argument skips the servers and extraction.
    const bool sqlite_only = argc > 2 && qstrcmp(argv[2], "sqlite") == 0;
    // An xError from any stage ends the run with its message and exit code 1. The server runs
    // happen only when ServerDatabase returns a connection, that is when the host is set and the
    // admin connection opens.
    try {
        SqliteRun(count);
        if (sqlite_only)
            return 0;
        const QString pg = ServerDatabase(u"FQ_PG_"_s, u"QPSQL"_s, u"PostgreSQL"_s, u"postgres"_s);
        if (!pg.isEmpty())
            ServerRun("postgresql", pg, count);
        const QString my = ServerDatabase(u"FQ_MY_"_s, u"QMYSQL"_s, u"MySQLProv"_s, QString());
        if (!my.isEmpty())
            ServerRun("mariadb", my, count);
        Extraction();
    } catch (const xError &e) {
        std::fprintf(stderr, "bench_search: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
