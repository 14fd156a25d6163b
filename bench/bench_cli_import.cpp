// Benchmark of folioquell-cli import as a user runs it, whole processes into a new local database: 300
// one-page PDFs (from Qt's writer and from LibreOffice), 300 three-page PDFs, 10,000 small text files and
// 60 photos of 6 megapixels (JPEG, text recognition off; with and without the thumbnail cameras embed),
// beside cp of the same files and beside a process that stores the same files as SQLite BLOBs with one
// durable commit each (WAL, synchronous=FULL).
// Several builds of the command line can be compared in the same run (--cli PATH, repeatable).
// --make DIR writes the files only. Prints figures; asserts nothing about speed.
#include "../tests/support/exif_jpeg.h"
#include "bench_files.h"
#include "bench_util.h"
#include "core/store/office_convert.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>

using namespace Qt::StringLiterals;
using bench::MakePdf;
using bench::out;
using bench::Photo;

namespace {

QStringList Files(const QString &dir)
{
    QStringList files;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files, QDir::Name))
        files.append(fi.absoluteFilePath());
    return files;
}

qint64 TotalSize(const QStringList &files)
{
    qint64 total = 0;
    for (const QString &f : files)
        total += QFileInfo(f).size();
    return total;
}

// Child mode: every file as a BLOB row of its own table, one durable commit per file.
int BlobChild(const QString &db_path, const QStringList &files)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s);
    db.setDatabaseName(db_path);
    if (!db.open())
        return 1;
    QSqlQuery q(db);
    q.exec(u"PRAGMA journal_mode=WAL"_s);
    q.exec(u"PRAGMA synchronous=FULL"_s);
    q.exec(u"create table files (id INTEGER primary key, name VARCHAR(80), data BLOB)"_s);
    QSqlQuery ins(db);
    ins.prepare(u"insert into files (name, data) values (?, ?)"_s);
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        db.transaction();
        ins.addBindValue(QFileInfo(path).completeBaseName());
        ins.addBindValue(f.readAll());
        if (!ins.exec())
            return 1;
        db.commit();
    }
    return 0;
}

void Line(const QString &what, int files, qint64 bytes, const bench::xRun &r, const QString &extra = {})
{
    out() << "  " << what.leftJustified(44)
          << QString::number(files / (r.wall_ms / 1e3), 'f', 0).rightJustified(7) << " files/s "
          << QString::number(bytes / 1048576.0 / (r.wall_ms / 1e3), 'f', 1).rightJustified(6) << " MB/s "
          << QString::number(r.wall_ms, 'f', 0).rightJustified(7) << " ms wall "
          << QString::number(r.cpu_ms, 'f', 0).rightJustified(7) << " ms cpu "
          << QString::number(r.peak_mib, 'f', 0).rightJustified(5) << " MiB peak" << extra
          << (r.exit_code == 0 ? QString() : u" (exit %1)"_s.arg(r.exit_code)) << '\n';
    out().flush();
}

// 300 one-page letters as a word processor writes them (LibreOffice's PDF export: a text operator per
// line), differing in their creation date. False, with a message, without LibreOffice.
bool WriteLetters(const QString &dir, const QString &work_dir)
{
    QStringList lines{u"Dear Ms Example,"_s, QString()};
    for (int i = 0; i < 36; ++i)
        lines.append(
            u"Line %1 of the letter: please bring the blue folder to the meeting on Tuesday."_s.arg(i));
    lines += {QString(), u"Yours sincerely"_s};
    const QString text = work_dir + u"/letter.txt"_s;
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write(lines.join(u'\n').toUtf8());
    f.close();
    const xOfficeOutput pdf = ConvertWithLibreOffice(text, u"txt"_s, u"pdf"_s, work_dir);
    const QByteArray letter = pdf.ok() ? pdf.files.first() : QByteArray();
    const qsizetype date = letter.indexOf("/CreationDate");
    const qsizetype digits = date < 0 ? -1 : letter.indexOf("(D:", date);
    if (digits < 0) {
        out() << "  (no letters: LibreOffice did not write one: " << pdf.error << ")\n";
        return false;
    }
    for (int i = 0; i < 300; ++i) {
        QByteArray copy = letter;
        copy.replace(digits + 3, 14, QByteArray::number(20260000000000LL + i));
        QFile out_file(dir + u"/letter%1.pdf"_s.arg(i, 3, 10, QLatin1Char('0')));
        out_file.open(QIODevice::WriteOnly);
        out_file.write(copy);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && QByteArray(argv[1]) == "--blob-child") {
        QCoreApplication app(argc, argv);
        const QStringList args = app.arguments();
        return BlobChild(args[2], Files(args[3]));
    }
    QGuiApplication app(argc, argv);
    QStringList clis;
    QStringList only;
    QString make_in; // --make DIR: only write the files (one folder per set) there, for a profiler
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--cli"_s && i + 1 < args.size())
            clis.append(args[++i]);
        else if (args[i] == u"--only"_s && i + 1 < args.size())
            only.append(args[++i]);
        else if (args[i] == u"--make"_s && i + 1 < args.size())
            make_in = args[++i];
    }
    if (clis.isEmpty())
        clis.append(QCoreApplication::applicationDirPath() + u"/../bin/folioquell-cli"_s);

    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", work.filePath(u"config"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", work.filePath(u"data"_s).toLocal8Bit());

    struct Set
    {
        QString name;
        QString label;
    };
    const QList<Set> sets = {
        {u"pdf1"_s, u"300 one-page PDFs (Qt's writer: a text operator per glyph)"_s},
        {u"letters"_s, u"300 one-page letters written by LibreOffice"_s},
        {u"pdf3"_s, u"300 three-page PDFs"_s},
        {u"text"_s, u"10,000 small text files"_s},
        {u"photos"_s, u"60 photos of 6 megapixels, as a camera writes them"_s},
        {u"photos-bare"_s, u"60 photos of 6 megapixels without an embedded thumbnail"_s}};
    for (const Set &set : sets) {
        if (!only.isEmpty() && !only.contains(set.name))
            continue;
        const QString src = make_in.isEmpty() ? work.filePath(set.name) : make_in + u'/' + set.name;
        QDir().mkpath(src);
        // Text recognition of pictures is a separate, slower step; only the import is measured.
        QDir().mkpath(work.filePath(u"config/Marlquent"_s));
        QFile conf(work.filePath(u"config/Marlquent/PVX.conf"_s));
        conf.open(QIODevice::WriteOnly);
        const bool photos = set.name.startsWith(u"photos"_s);
        conf.write(photos ? "[General]\nocr_images=0\n" : "");
        conf.close();
        if (photos) {
            const int w = int(std::sqrt(6e6 * 1.5)), h = int(6e6 / w);
            QList<QByteArray> photos;
            for (int i = 0; i < 6; ++i) {
                // Cameras and phones embed a small thumbnail in the Exif block; photos that went through
                // some editors have none.
                const QImage photo = Photo(w, h, 1000 + i);
                const QByteArray jpeg = exif_jpeg::Jpeg(photo, 92);
                photos.append(set.name == u"photos"_s
                                  ? exif_jpeg::WithExif(jpeg, 1, exif_jpeg::CameraThumbnail(photo))
                                  : jpeg);
            }
            for (int i = 0; i < 60; ++i) {
                QFile f(src + u"/photo%1.jpg"_s.arg(i, 3, 10, QLatin1Char('0')));
                f.open(QIODevice::WriteOnly);
                f.write(photos[i % photos.size()]);
            }
        } else if (set.name == u"text"_s) {
            for (int i = 0; i < 10000; ++i) {
                QFile f(src + u"/note%1.txt"_s.arg(i, 5, 10, QLatin1Char('0')));
                f.open(QIODevice::WriteOnly);
                f.write(u"Note %1\nBring the blue folder to the meeting on Tuesday.\n"_s.arg(i).toUtf8());
            }
        } else if (set.name == u"letters"_s) {
            if (!WriteLetters(src, work.path()))
                continue;
        } else {
            for (int i = 0; i < 300; ++i)
                MakePdf(src + u"/letter%1.pdf"_s.arg(i, 3, 10, QLatin1Char('0')),
                        set.name == u"pdf1"_s ? 1 : 3, i, 40);
        }
        if (!make_in.isEmpty())
            continue;
        const QStringList files = Files(src);
        const qint64 bytes = TotalSize(files);
        out() << '\n' << set.label << ", " << QString::number(bytes / 1048576.0, 'f', 1) << " MB\n";
        // Each run starts with nothing left to write back: a durable commit would otherwise also wait for
        // the data the runs before it left in the page cache (ext4 writes it out with its journal).
        const auto run = [](const QString &program, const QStringList &args) {
            QProcess::execute(u"sync"_s, {});
            return bench::RunChild(program, args);
        };
        const bench::xRun cp = run(u"/bin/cp"_s, {u"-r"_s, src, work.filePath(set.name + u"_copy"_s)});
        Line(u"cp -r (baseline)"_s, int(files.size()), bytes, cp);
        const bench::xRun blobs = run(QCoreApplication::applicationFilePath(),
                                      {u"--blob-child"_s, work.filePath(set.name + u"_blobs.sqlite"_s), src});
        Line(u"SQLite BLOBs, a durable commit each (baseline)"_s, int(files.size()), bytes, blobs);
        for (int c = 0; c < clis.size(); ++c) {
            const QString db = work.filePath(u"%1_db%2"_s.arg(set.name).arg(c));
            bench::RunChild(clis[c], {u"--local"_s, db, u"create-db"_s});
            bench::RunChild(clis[c], {u"--local"_s, db, u"mkdir"_s, u"0"_s, u"Inbox"_s});
            QStringList import_args{u"--local"_s, db, u"import"_s, u"--folder"_s, u"1"_s};
            import_args += files;
            const bench::xRun r = run(clis[c], import_args);
            Line(u"cli %1: import"_s.arg(c), int(files.size()), bytes, r,
                 u"  %1x the BLOB baseline"_s.arg((blobs.wall_ms / r.wall_ms), 0, 'f', 2));
            if (set.name == u"text"_s) {
                const QString db2 = db + u"r"_s;
                bench::RunChild(clis[c], {u"--local"_s, db2, u"create-db"_s});
                const bench::xRun rr = run(
                    clis[c], {u"--local"_s, db2, u"import"_s, u"--folder"_s, u"0"_s, u"--recursive"_s, src});
                Line(u"cli %1: import --recursive"_s.arg(c), int(files.size()), bytes, rr);
            }
        }
        out() << "  (cli 0.. = " << clis.join(u", "_s) << ")\n";
        // The set's files, copies and databases go before the next set, and their freeing is written out
        // here rather than during its runs.
        QDir(src).removeRecursively();
        for (const QFileInfo &fi :
             QDir(work.path()).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot))
            if (fi.fileName().startsWith(set.name + u'_'))
                fi.isDir() ? QDir(fi.filePath()).removeRecursively() : QFile::remove(fi.filePath());
        QProcess::execute(u"sync"_s, {});
    }
    return 0;
}
