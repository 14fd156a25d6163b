// Backup benchmark: a local database of N documents (1,000 of 1 MiB by default, about 1 GB; most like photos
// and compressed PDFs, one in ten like text) backed up by folioquell-cli (the backup read back and checked
// included) beside sqlite3's .backup followed by pigz -1 of the copy, and restored beside cp of the database
// file, in the same run. Prints time, MB/s, the ratio of the throughputs, processor time and peak memory.
// Usage: bench_backup [N] [KiB] [--in DIR] [--runs R]: with --in the database is made in DIR/db once and kept
// for the next runs (a large one takes a while to make); the outputs go to DIR/run and are removed after each
// step. Every figure is the fastest of R runs (3 by default).
#include "bench_files.h"
#include "bench_util.h"
#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using bench::out;
using bench::xRun;

namespace {

void MakeDatabase(const QString &dir, int documents, int kib_each)
{
    CreateDatabase(dir, DataSourceType::Local);
    auto link = xDbLink::LocalPrivate(dir);
    link->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Archive', 1, 0)"_s);
    QRandomGenerator rng(42);
    QByteArray content(qsizetype(kib_each) * 1024, Qt::Uninitialized);
    const QByteArray line =
        "Invoice 2024-0815, item 17: 3 pieces at 12.50 EUR, delivered to the warehouse.\n";
    xDbTransaction tx(*link);
    for (int id = 1; id <= documents; ++id) {
        if (id % 10 == 0) {
            for (qsizetype i = 0; i < content.size(); ++i)
                content[i] = line[i % line.size()];
        } else {
            rng.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        }
        link->Exec(
            u"insert into doc (name, id, document, doc_type, compressed) values ('PVX.Image.1', ?, ?, '0', 0)"_s,
            {id, content});
        link->Exec(
            u"insert into doc_refs (folder_id, doc_id, doc_name, doc_type, compressed, doc_size, printable) "
            u"values (1, ?, ?, 'Image', 0, ?, 1)"_s,
            {id, u"Document %1"_s.arg(id), content.size()});
        link->Exec(u"insert into referenc (folder_id, doc_id) values (1, ?)"_s, {id});
    }
    link->Exec(u"update counters set cntr_value = ? where cntr_name = 'documents_counter'"_s,
               {documents + 1});
    tx.Commit();
    link->Exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
}

// Each measured run starts with nothing left to write back from the ones before.
xRun Timed(const QString &program, const QStringList &args)
{
    ::sync();
    return bench::RunChild(program, args);
}

// Two runs one after the other, as one: their times added, the larger peak.
xRun Both(const xRun &a, const xRun &b)
{
    xRun r;
    r.wall_ms = a.wall_ms + b.wall_ms;
    r.cpu_ms = a.cpu_ms + b.cpu_ms;
    r.peak_mib = std::max(a.peak_mib, b.peak_mib);
    r.exit_code = a.exit_code != 0 ? a.exit_code : b.exit_code;
    return r;
}

QString Number(double v, int decimals, int width)
{
    return QString::number(v, 'f', decimals).rightJustified(width);
}

// A row: wall time, database megabytes per second, the throughput against the baseline (higher is faster),
// processor time, peak memory.
void Row(const QString &what, const xRun &r, double mb, const xRun *baseline)
{
    const double s = r.wall_ms / 1000.0;
    out() << what.leftJustified(30) << Number(s, 2, 8) << " s" << Number(mb / s, 0, 7) << " MB/s";
    if (baseline)
        out() << Number(baseline->wall_ms / r.wall_ms, 2, 7) << "x";
    else
        out() << QString(8, u' ');
    out() << Number(r.cpu_ms / 1000.0, 2, 8) << " s" << Number(r.peak_mib, 1, 8) << " MiB"
          << (r.exit_code == 0 ? "" : "  FAILED") << '\n';
    out().flush();
}

qint64 FolderBytes(const QString &dir)
{
    qint64 total = 0;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files))
        total += fi.size();
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    auto option = [&args](const QString &name) {
        QString value;
        if (const qsizetype i = args.indexOf(name); i >= 0 && i + 1 < args.size()) {
            value = args[i + 1];
            args.remove(i, 2);
        }
        return value;
    };
    const QString in = option(u"--in"_s);
    const QString runs_text = option(u"--runs"_s);
    const int runs = runs_text.isEmpty() ? 3 : std::max(1, runs_text.toInt());
    const int documents = args.value(0, u"1000"_s).toInt();
    const int kib_each = args.value(1, u"1024"_s).toInt();
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(u"../bin/folioquell-cli"_s);
    const QString sqlite3 = QStandardPaths::findExecutable(u"sqlite3"_s);
    const QString pigz = QStandardPaths::findExecutable(u"pigz"_s);
    if (!QFileInfo(cli).isExecutable() || sqlite3.isEmpty() || pigz.isEmpty()) {
        out() << "needs folioquell-cli (" << cli << "), sqlite3 and pigz (scripts/install-deps.sh)\n";
        return 1;
    }
    QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(u"bench_backup-XXXXXX"_s));
    const QString base = in.isEmpty() ? scratch.path() : in;
    const QString db = QDir(base).filePath(u"db"_s);
    const QString run = QDir(base).filePath(u"run"_s);
    QDir(run).removeRecursively();
    QDir().mkpath(run);
    qputenv("HOME", run.toLocal8Bit()); // the command line's settings stay inside the scratch folder

    const QString file = QDir(db).filePath(QString::fromLatin1(kLocalDatabaseFile));
    QElapsedTimer timer;
    timer.start();
    const bool made = !QFileInfo::exists(file);
    if (made)
        MakeDatabase(db, documents, kib_each);
    const double mb = QFileInfo(file).size() / 1e6;
    out() << "Database: " << QString::number(mb, 'f', 1) << " MB"
          << (made ? u" of %1 documents of %2 KiB, made in %3 s"_s.arg(documents).arg(kib_each).arg(
                         timer.elapsed() / 1000.0, 0, 'f', 1)
                   : u" (kept in %1)"_s.arg(db))
          << "; " << QThread::idealThreadCount() << " cores; its file warm in the page cache, a sync before "
          << "each run, the fastest of " << runs << " runs\n\n";
    auto path = [&](const QString &name) { return QDir(run).filePath(name); };

    // Each figure is the fastest of `runs` runs (the machine is shared; the fastest is the least disturbed).
    auto fastest = [runs](const std::function<xRun()> &once) {
        xRun best;
        for (int i = 0; i < runs; ++i) {
            const xRun r = once();
            if (i == 0 || r.wall_ms < best.wall_ms)
                best = r;
        }
        return best;
    };
    // Baselines: a plain copy; SQLite's own consistent copy, then pigz -1 of it.
    const QString copy = path(u"copy.sqlite"_s);
    const xRun cp = fastest([&] {
        const xRun r = Timed(u"/bin/cp"_s, {file, copy});
        QFile::remove(copy);
        return r;
    });
    const xRun cp_sync = fastest([&] {
        const xRun r = Timed(u"/bin/sh"_s, {u"-c"_s, u"cp \"$0\" \"$1\" && sync \"$1\""_s, file, copy});
        QFile::remove(copy);
        return r;
    });
    const QString snap = path(u"snap.sqlite"_s);
    xRun dot_backup, gz;
    double gz_mb = 0;
    for (int i = 0; i < runs; ++i) {
        const xRun d = Timed(sqlite3, {file, u".backup '%1'"_s.arg(snap)});
        const xRun g = Timed(pigz, {u"-1"_s, u"-f"_s, snap});
        gz_mb = QFileInfo(snap + u".gz"_s).size() / 1e6;
        QFile::remove(snap + u".gz"_s);
        if (i == 0 || d.wall_ms < dot_backup.wall_ms)
            dot_backup = d;
        if (i == 0 || g.wall_ms < gz.wall_ms)
            gz = g;
    }
    const xRun baseline = Both(dot_backup, gz);

    // The program: the backup (its read-back check included), then restores into a new folder and over the
    // database, from the last backup made.
    const QString backups = path(u"backups"_s);
    const xRun backup = fastest([&] {
        QDir(backups).removeRecursively();
        return Timed(cli, {u"--local"_s, db, u"backup"_s, backups});
    });
    const QStringList cabinets = QDir(backups).entryList({u"pvx_db*.cab"_s}, QDir::Files, QDir::Name);
    const double cab_mb = FolderBytes(backups) / 1e6;
    const QString first = cabinets.isEmpty() ? QString() : QDir(backups).filePath(cabinets.first());
    const xRun restore = fastest([&] {
        const xRun r = Timed(cli, {u"--local"_s, path(u"restored"_s), u"restore"_s, u"--yes"_s, first});
        QDir(path(u"restored"_s)).removeRecursively();
        return r;
    });
    const xRun restore_over = fastest([&] {
        return Timed(cli, {u"--local"_s, db, u"restore"_s, u"--yes"_s, first});
    });
    QDir(backups).removeRecursively();

    out() << "what                               wall     speed   ratio      cpu      peak\n";
    Row(u"sqlite3 .backup"_s, dot_backup, mb, nullptr);
    Row(u"pigz -1 of the copy"_s, gz, mb, nullptr);
    Row(u"baseline: .backup + pigz -1"_s, baseline, mb, nullptr);
    Row(u"backup, checked (cli)"_s, backup, mb, &baseline);
    Row(u"cp of the database file"_s, cp, mb, nullptr);
    Row(u"cp + sync (on the disk)"_s, cp_sync, mb, nullptr);
    Row(u"restore into a new folder"_s, restore, mb, &cp);
    Row(u"restore over the database"_s, restore_over, mb, &cp);
    out() << "\nRatios are throughput against the baseline above them: backup "
          << QString::number(baseline.wall_ms / backup.wall_ms, 'f', 2)
          << "x of .backup + pigz -1 (goal 0.7), "
          << "restore " << QString::number(cp.wall_ms / restore.wall_ms, 'f', 2) << "x of cp (goal 0.5; "
          << QString::number(cp_sync.wall_ms / restore.wall_ms, 'f', 2)
          << "x of cp + sync, as a restore puts the database on the disk before it replaces the old one).\n"
          << "Cabinets: " << cabinets.size() << ", " << QString::number(cab_mb, 'f', 1) << " MB ("
          << QString::number(100.0 * cab_mb / mb, 'f', 1)
          << "% of the database; pigz -1: " << QString::number(100.0 * gz_mb / mb, 'f', 1)
          << "%). MB/s are database megabytes per second.\n";
    QDir(run).removeRecursively();
    return backup.exit_code == 0 && restore.exit_code == 0 && restore_over.exit_code == 0 ? 0 : 1;
}
