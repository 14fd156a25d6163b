// Import benchmark: generated photos (JPEG, several megapixels), PDFs and office documents imported into
// a new local database with compression off and on, beside copying the same files with cp.
#include "bench_files.h"
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"
#include "core/store/doc_templates.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>

using namespace Qt::StringLiterals;
using bench::MakePdf;
using bench::out;
using bench::Photo;
using bench::WriteBytes;

namespace {

// Peak resident memory in MiB, for the process itself or its children as `who` says. ImportChild
// passes RUSAGE_SELF, and each import runs in its own child process, so the figure covers that one
// import and not the parent's file generation.
double PeakMiB(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Files of the three kinds in equal parts; returns their total size.
qint64 Generate(const QString &dir, int count, int megapixels)
{
    // Sizes the photo at about 3:2 with the asked pixel count. For 6 megapixels: sqrt(6e6 × 1.5) =
    // 3000 wide, 6e6 / 3000 = 2000 high.
    const int w = int(std::sqrt(megapixels * 1e6 * 1.5)), h = int(megapixels * 1e6 / w);
    QList<QByteArray> photos;
    // Only six distinct JPEGs are encoded (seeds 1000 to 1005). They are reused by index, so
    // generating thousands of files does not pay the JPEG encoding each time.
    for (int i = 0; i < 6; ++i) {
        QByteArray jpeg;
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        Photo(w, h, 1000 + i).save(&b, "JPEG", 92);
        photos.append(jpeg);
    }
    const QList<QPair<xTemplateKind, QString>> office = {{xTemplateKind::Odt, u"odt"_s},
                                                         {xTemplateKind::Ods, u"ods"_s},
                                                         {xTemplateKind::Docx, u"docx"_s},
                                                         {xTemplateKind::Xlsx, u"xlsx"_s}};
    qint64 total = 0;
    // The kinds take turns by i % 3: 0 is a photo, 1 is a PDF, 2 is an office document. i / 3
    // cycles through the photos or office kinds. For example, i = 8 gives 8 % 3 = 2 and 8 / 3 = 2,
    // so office[2], a .docx; i = 9 gives photo[3].
    for (int i = 0; i < count; ++i) {
        // Five zero-padded digits (file00042) keep the name order that Files sorts by equal to the
        // creation order.
        const QString base = dir + u"/file%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        QString path;
        switch (i % 3) {
        case 0:
            path = base + u".jpg"_s;
            WriteBytes(path, photos[(i / 3) % photos.size()]);
            break;
        case 1:
            path = base + u".pdf"_s;
            MakePdf(path, 4, i);
            break;
        default: {
            const auto &o = office[(i / 3) % office.size()];
            path = base + u'.' + o.second;
            WriteBytes(path, EmptyDocument(o.first));
            break;
        }
        }
        // The total counts input bytes on disk. Line divides this same total by each run's time,
        // so cp and both imports are compared on the same amount of data.
        total += QFileInfo(path).size();
    }
    return total;
}

// Regular files only, sorted by name, as absolute paths: the order ImportFiles receives them in.
QStringList Files(const QString &dir)
{
    QStringList files;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files, QDir::Name))
        files.append(fi.absoluteFilePath());
    return files;
}

// Child mode: imports every file of dir into a new local database, prints "seconds stored_bytes peak_MiB".
int ImportChild(const QString &dir, const QString &db_dir, bool compress)
{
    // Each child builds a new database in its own folder. Folder 1 is inserted by hand because
    // ImportFiles is given folder id 1.
    CreateDatabase(db_dir, DataSourceType::Local);
    xDocDatabase db;
    xDbSettings s;
    s.db_type = DataSourceType::Local;
    s.db_path = db_dir;
    db.OpenDatabase(s);
    db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Bench', 1, 0)"_s);
    const QStringList files = Files(dir);
    int failures = 0;
    QElapsedTimer timer;
    timer.start();
    {
        xOleDocSaver saver(*db.ds_d_cont());
        xDocTarget target{saver, *db.ds_refs(), *db.ds_docs(), compress};
        // Every failed file is counted and named on stderr. The parent forwards its child's
        // stderr, so failures appear on the console while only the count reaches the figures line.
        ImportFiles(target, files, QString(), 1, [&](const QString &p, const QString &m) {
            ++failures;
            fprintf(stderr, "%s: %s\n", qPrintable(p), qPrintable(m));
        });
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // doc_size summed over doc_refs gives what the database holds after the import, so with
    // compression on it can be below the input total.
    QSqlQuery q = db.Link()->Exec(u"select sum(doc_size), count(*) from doc_refs"_s);
    q.next();
    // One line of space-separated fields: seconds, stored bytes, peak MiB, failures. The parent
    // splits on spaces and trims the last field of its newline.
    out() << seconds << ' ' << q.value(0).toLongLong() << ' ' << PeakMiB(RUSAGE_SELF) << ' ' << failures
          << Qt::endl;
    db.CloseDatabase();
    return failures == 0 ? 0 : 1;
}

// Throughput is derived from input files and input bytes: 1000 files and 600 MiB in 20 s print
// 50.0 files/s and 30.0 MB/s.
void Line(const QString &what, int files, qint64 bytes, double seconds, const QString &extra)
{
    out() << what.leftJustified(26) << QString::number(files / seconds, 'f', 1).rightJustified(9)
          << " files/s " << QString::number(bytes / 1048576.0 / seconds, 'f', 1).rightJustified(8)
          << " MB/s  " << extra << Qt::endl;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode is recognised only with exactly four arguments after the program name: the flag,
    // the source folder, the database folder, and "1" for compression.
    if (args.size() == 5 && args[1] == u"--import-child"_s)
        return ImportChild(args[2], args[3], args[4] == u"1"_s);

    const int count = args.size() > 1 ? args[1].toInt() : 1000;
    const int megapixels = args.size() > 2 ? args[2].toInt() : 6;
    // toInt yields 0 for text that is not a number, so such arguments also end here with the usage
    // line.
    if (count <= 0 || megapixels <= 0) {
        fprintf(stderr, "usage: bench_import [FILES (1000)] [PHOTO MEGAPIXELS (6)]\n");
        return 2;
    }
    // The temporary folder holds the generated files, cp's copy and both databases, and is removed
    // when main returns.
    QTemporaryDir work;
    const QString src = work.filePath(u"files"_s);
    QDir().mkpath(src);
    out() << "Generating " << count << " files (JPEG photos of " << megapixels
          << " megapixels, 4-page PDFs, office documents)..." << Qt::endl;
    const qint64 total = Generate(src, count, megapixels);
    out() << "Total " << QString::number(total / 1048576.0, 'f', 1) << " MB" << Qt::endl << Qt::endl;

    QElapsedTimer timer;
    timer.start();
    // cp -r copies the whole generated folder and sets the baseline time that the imports are
    // compared to.
    if (QProcess::execute(u"cp"_s, {u"-r"_s, src, work.filePath(u"copy"_s)}) != 0)
        qFatal("cp failed");
    const double cp_seconds = timer.nsecsElapsed() / 1e9;
    Line(u"cp (baseline)"_s, count, total, cp_seconds, QString());

    // Each setting gets a fresh child process and database folder (db_off, db_on), so the second
    // run's peak memory and cache state start afresh. Compression off runs first.
    for (bool compress : {false, true}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"--import-child"_s, src, work.filePath(compress ? u"db_on"_s : u"db_off"_s),
                     compress ? u"1"_s : u"0"_s});
        // No timeout: a long import is waited for to the end.
        child.waitForFinished(-1);
        const QStringList f = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
        // A child that failed before printing its line leaves fewer than four fields, and the
        // benchmark stops.
        if (f.size() < 4) {
            fprintf(stderr, "the import run failed\n");
            return 1;
        }
        const double seconds = f[0].toDouble();
        // The time ratio to cp is seconds / cp_seconds: 30 s against 2 s prints 15.0x.
        Line(compress ? u"import, compression on"_s : u"import, compression off"_s, count, total, seconds,
             u"stored %1 MB, peak memory %2 MiB, %3x the time of cp, %4 failed"_s
                 .arg(f[1].toLongLong() / 1048576.0, 0, 'f', 1)
                 .arg(f[2].toDouble(), 0, 'f', 0)
                 .arg(seconds / cp_seconds, 0, 'f', 1)
                 .arg(f[3].trimmed()));
    }
    return 0;
}
