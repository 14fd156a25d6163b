// Bulk import benchmark: the import wizard's scan of a tree of 10,000 files in 1,000 folders beside a plain
// listing of the same tree, and importing a folder through the worker and --recursive beside the plain
// import.
#include "bench_files.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/import/import_walk.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"
#include "ui/import/imp_progr_form.h"
#include "ui/import/imp_thread.h"
#include "ui/import/imp_wiz_form.h"
#include "ui/import/import_commands.h"
#include "ui/shell/message_box.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <dirent.h>
#include <memory>

using namespace Qt::StringLiterals;
using bench::out;
using bench::WriteBytes;

namespace {

// 1,000 folders (50 holding 19 each) with 10 files each, every third file of no document type.
void MakeScanTree(const QString &root)
{
    // Builds 50 top folders, each with 19 subfolders: 1,000 folders of 10 one-byte files. The
    // extension cycles on f % 3, so each folder has 4 .pdf, 3 .jpg and 3 .txt. The tree therefore
    // holds 7,000 files of the two scanned types and 3,000 others.
    const char *exts[] = {".pdf", ".jpg", ".txt"};
    for (int top = 0; top < 50; ++top) {
        for (int sub = 0; sub < 20; ++sub) {
            const QString dir =
                sub == 0 ? u"%1/top%2"_s.arg(root).arg(top) : u"%1/top%2/sub%3"_s.arg(root).arg(top).arg(sub);
            QDir().mkpath(dir);
            for (int f = 0; f < 10; ++f)
                WriteBytes(u"%1/file%2%3"_s.arg(dir).arg(f).arg(QLatin1String(exts[f % 3])), "x");
        }
    }
}

// The disk's own listing: every entry of the tree with readdir, folders recognised by their type.
int ListTree(const QByteArray &dir)
{
    // Counts folders and files alike, skipping names that start with a dot, which also drops "."
    // and "..". For MakeScanTree's tree: 50 + 50 × (19 + 10) + 950 × 10 = 11,000 entries. An
    // unopenable folder counts 0.
    DIR *d = opendir(dir.constData());
    if (!d)
        return 0;
    int n = 0;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        ++n;
        if (e->d_type == DT_DIR)
            n += ListTree(dir + '/' + e->d_name);
    }
    closedir(d);
    return n;
}

// Elapsed time of a started timer, in milliseconds.
double Ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// The fastest of `runs` calls, so a run slowed by other load on the machine does not count. With
// runs of 0 it returns 1e300.
template <class Fn> double BestMs(int runs, Fn &&fn)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, Ms(t));
    }
    return best;
}

// Owns a new local database with folder 1 ("Bench") and a saver built on the database's document
// container.
struct Db
{
    std::unique_ptr<xDocDatabase> db;
    std::unique_ptr<xOleDocSaver> saver;
    explicit Db(const QString &dir)
    {
        CreateDatabase(dir, DataSourceType::Local);
        db = std::make_unique<xDocDatabase>();
        xDbSettings s;
        s.db_type = DataSourceType::Local;
        s.db_path = dir;
        db->OpenDatabase(s);
        db->Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Bench', 1, 0)"_s);
        saver = std::make_unique<xOleDocSaver>(*db->ds_d_cont());
    }
    // The saver is released before the database closes, because it was made from db->ds_d_cont()
    // and must not outlive it.
    ~Db()
    {
        saver.reset();
        db->CloseDatabase();
    }
    // Every benchmark target stores uncompressed (last field false).
    xDocTarget Target() { return {*saver, *db->ds_refs(), *db->ds_docs(), false}; }
    int Documents() { return QueryCount(u"select count(*) from doc_refs"_s); }
    int QueryCount(const QString &sql)
    {
        QSqlQuery q = db->Link()->Exec(sql);
        // -1 when the query returns no row.
        return q.next() ? q.value(0).toInt() : -1;
    }
};

// One-page PDFs and small JPEG pictures, half and half, in one folder.
QStringList MakeImportFiles(const QString &dir, int count)
{
    // One 640x480 picture is drawn once, with a gradient and a sparse grid of coloured pixels that
    // gives the JPEG some detail. It is saved for every odd i; even i get a one-page PDF. Names
    // run f0000, f0001 and on.
    QDir().mkpath(dir);
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter(&picture).fillRect(picture.rect(), QLinearGradient(0, 0, 640, 480));
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5)
            picture.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString base = dir + u"/f%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        if (i % 2 == 0) {
            QPdfWriter w(base + u".pdf"_s);
            QPainter p(&w);
            // The painter and then the writer are destroyed at the end of this branch, which ends
            // painting and completes the PDF before the next file.
            p.drawText(200, 200, u"Page %1"_s.arg(i));
            files.append(base + u".pdf"_s);
        } else {
            picture.save(base + u".jpg"_s, "JPEG", 90);
            files.append(base + u".jpg"_s);
        }
    }
    return files;
}

// The command line is looked up in ../bin beside this program. The time is wall time and includes
// process start. A failing run prints up to 200 bytes of its stderr, but its time is still
// returned.
double RunCli(const QStringList &args)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationDirPath() + u"/../bin/folioquell-cli"_s, args);
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        out() << "  (folioquell-cli failed: " << p.readAllStandardError().left(200) << ")" << Qt::endl;
    return Ms(t);
}

// Takes the list by value, so sorting leaves the caller's list alone. For three rounds it returns
// the middle value, index 1; for an even count, the upper of the two middle values; 0 for none.
double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Prints total ms, ms per file and the ratio to base_ms. When a figure is its own base, the ratio
// prints x1.00.
void Figure(const QString &what, double ms, double base_ms, int files)
{
    out() << "  " << what.leftJustified(46) << QString::number(ms, 'f', 1).rightJustified(9) << " ms"
          << QString::number(ms / files, 'f', 2).rightJustified(8) << " ms/file  x"
          << QString::number(ms / base_ms, 'f', 2) << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgBox::SetUnattended(true);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 300;
    QTemporaryDir work;

    // --- The wizard's scan --------------------------------------------------------------------------
    const QString tree_root = work.filePath(u"tree"_s);
    MakeScanTree(tree_root);
    const QByteArray native = QFile::encodeName(tree_root);
    int entries = 0;
    // Best of five over a warm cache: the first run reads the folders into the cache, and later
    // runs list from memory.
    const double list_ms = BestMs(5, [&] { entries = ListTree(native); });
    xImportTree scanned;
    const double scan_ms = BestMs(5, [&] { xFolderScan({u".PDF"_s, u".JPG"_s}).Scan({tree_root}, scanned); });

    // The whole step from "Next" on the source folders to the found documents shown.
    Db scan_db(work.filePath(u"scan_db"_s));
    Timp_wiz wiz;
    // The wizard gets the scan database, and its type list is then set to PDF and JPG only, the
    // same two extensions as the direct scan, so both look for the same 7,000 files.
    wiz.Prepare(scan_db.db.get(), false, nullptr);
    wiz.show();
    for (int i = 0; i < wiz.CheckListBox1->count(); ++i)
        wiz.CheckListBox1->item(i)->setCheckState(
            wiz.CheckListBox1->item(i)->text().contains(u"(.PDF)"_s) ||
                    wiz.CheckListBox1->item(i)->text().contains(u"(.JPG)"_s)
                ? Qt::Checked
                : Qt::Unchecked);
    wiz.next_but->click();
    // Queued before add_but is clicked, so the folder that click adds is the tree root.
    MsgBox::QueueFileNames({tree_root});
    wiz.add_but->click();
    // Each timed run steps forward (scan and show the found tree) and back again, so the back step
    // also counts in the figure.
    const double wizard_ms = BestMs(3, [&] {
        wiz.next_but->click(); // scan and show
        wiz.prev_but->click();
    });

    out() << "Wizard scan: " << entries << " entries (" << scanned.found_count
          << " found files, 1,000 folders)" << Qt::endl;
    out() << "  disk listing (readdir, warm cache)          "
          << QString::number(list_ms, 'f', 1).rightJustified(9) << " ms" << Qt::endl;
    out() << "  ScanFolder, both passes                     "
          << QString::number(scan_ms, 'f', 1).rightJustified(9) << " ms  x"
          << QString::number(scan_ms / list_ms, 'f', 2) << ", +" << QString::number(scan_ms - list_ms, 'f', 1)
          << " ms" << Qt::endl;
    out() << "  wizard step 2 -> 3 (scan + found tree shown)"
          << QString::number(wizard_ms, 'f', 1).rightJustified(9) << " ms  x"
          << QString::number(wizard_ms / list_ms, 'f', 2) << ", +"
          << QString::number(wizard_ms - list_ms, 'f', 1) << " ms" << Qt::endl
          << Qt::endl;

    // --- Import per file ----------------------------------------------------------------------------
    const QString src = work.filePath(u"import/Folder"_s);
    const QStringList files = MakeImportFiles(src, count);
    out() << "Import of " << count
          << " files (one-page PDFs and 640x480 JPEG pictures), uncompressed:" << Qt::endl;
    int n = 0;
    // Every call names a new folder (db1, db2, ...), so no import run finds documents from an
    // earlier one.
    auto db_dir = [&] { return work.filePath(u"db%1"_s.arg(++n)); };

    // Each way twice, the better run counting; a first round of a few files loads the codecs.
    struct Quiet : xDatabaseImportSink
    {
        using xDatabaseImportSink::xDatabaseImportSink;
        // Failures are printed as they happen, so a figure with failed files can be spotted in the
        // output.
        void FileFailed(const QString &path, const QString &message) override
        {
            out() << "  (" << path << ": " << message << ")" << Qt::endl;
        }
    };
    // The database is set up before the timer starts and closed after its value is returned, so
    // only the import loop is timed.
    auto plain = [&](const QStringList &which) {
        Db db(db_dir());
        xDocTarget t = db.Target();
        QElapsedTimer timer;
        timer.start();
        for (const QString &f : which)
            AddDocumentFromFile(t, f, QString(), 1);
        return Ms(timer);
    };
    // The folder scan also runs before the timer, so this figure and the worker's cover only the
    // import of the already scanned tree.
    auto walk = [&] {
        Db db(db_dir());
        xDocTarget t = db.Target();
        xImportTree tree;
        xFolderScan({u".PDF"_s, u".JPG"_s}).Scan({src}, tree);
        Quiet sink(*db.db, t);
        xImportControl control;
        QElapsedTimer timer;
        timer.start();
        ImportTree(tree, 1, {}, sink, control);
        return Ms(timer);
    };
    // A count other than the number of files is printed, so a fast figure that imported less can
    // be told apart.
    auto worker = [&] {
        Db db(db_dir());
        xImportEnv env;
        env.db = db.db.get();
        env.doc_saver = db.saver.get();
        xImportTree tree;
        xFolderScan({u".PDF"_s, u".JPG"_s}).Scan({src}, tree);
        QElapsedTimer timer;
        timer.start();
        const xImportOutcome r = ImportTreeWithProgress(tree, 1, env);
        const double ms = Ms(timer);
        if (r.documents.size() != count)
            out() << "  (the worker imported " << r.documents.size() << ")" << Qt::endl;
        return ms;
    };
    // The machine is shared: the ways take turns, three rounds, and each figure is its median.
    plain(files.mid(0, 20));
    // Plain, walk and worker lists. Each round runs the three in turn, so a slow spell on the
    // shared machine is spread over all ways rather than hitting one.
    QList<double> p, w, g;
    for (int round = 0; round < 3; ++round) {
        p.append(plain(files));
        w.append(walk());
        g.append(worker());
    }
    const double plain_ms = Median(p);
    // The plain import is the base, so the other two print their time as a multiple of it.
    Figure(u"plain import (AddDocumentFromFile)"_s, plain_ms, plain_ms, count);
    Figure(u"--recursive walk (ImportTree, same thread)"_s, Median(w), plain_ms, count);
    Figure(u"wizard import (worker + progress dialog)"_s, Median(g), plain_ms, count);
    {
        // Two databases: d1 gets a folder made with mkdir under 0 and imports the file list into
        // folder 1; d2 imports the folder with --recursive under 0. Only the two import commands
        // are timed, and the flat one is the base for both figures.
        const QString d1 = db_dir(), d2 = db_dir();
        RunCli({u"--local"_s, d1, u"create-db"_s});
        RunCli({u"--local"_s, d2, u"create-db"_s});
        RunCli({u"--local"_s, d1, u"mkdir"_s, u"0"_s, u"Bench"_s});
        const double cli_plain =
            RunCli(QStringList{u"--local"_s, d1, u"import"_s, u"--folder"_s, u"1"_s} + files);
        const double cli_tree =
            RunCli({u"--local"_s, d2, u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, src});
        Figure(u"folioquell-cli import FILE... (process)"_s, cli_plain, cli_plain, count);
        Figure(u"folioquell-cli import --recursive DIR (process)"_s, cli_tree, cli_plain, count);
    }
    return 0;
}
