// Backup benchmark: a local database of 1,000 documents (about 1 GB) backed up into a cabinet and restored
// by folioquell-cli, beside cp of the same database file in the same run; time, MB/s, the ratio to cp and
// the peak memory of each process.
#include "bench_files.h"
#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace Qt::StringLiterals;
using bench::out;

namespace {

struct Run
{
    double seconds = 0;
    double cpu_seconds = 0; // user and system time of the child
    double peak_mib = 0;
    int status = -1;
};

// The child's own peak resident memory so far (VmHWM of its address space), in MiB; 0 once it has ended.
double PeakOf(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Runs a program as a child: wall time and its own peak resident memory, sampled from /proc while it runs
// (the rusage of a spawned child also counts the memory of the process that spawned it).
Run Measure(const QStringList &args)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    Run r;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return r;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        r.peak_mib = std::max(r.peak_mib, PeakOf(pid));
        usleep(2000);
    }
    r.seconds = timer.nsecsElapsed() / 1e9;
    r.cpu_seconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                    usage.ru_stime.tv_usec / 1e6;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// 1,000 documents: most like photos and compressed PDFs (random bytes, which do not compress), one in ten
// like a text document (compresses well).
void MakeDatabase(const QString &dir, int documents, int kib_each)
{
    CreateDatabase(dir, DataSourceType::Local);
    auto link = xDbLink::LocalPrivate(dir);
    link->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Archive', 1, 0)"_s);
    QRandomGenerator rng(42);
    QByteArray content(kib_each * 1024, Qt::Uninitialized);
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

void Row(const QString &what, const Run &r, double mb, const Run &baseline)
{
    auto number = [](double v, int decimals, int width) {
        return QString::number(v, 'f', decimals).rightJustified(width);
    };
    out() << what.leftJustified(22) << number(r.seconds, 2, 7) << " s" << number(mb / r.seconds, 0, 7)
          << " MB/s" << number(r.seconds / baseline.seconds, 1, 7) << "x" << number(r.cpu_seconds, 2, 8)
          << " s" << number(r.peak_mib, 1, 8) << " MiB" << (r.status == 0 ? "" : "  FAILED") << '\n';
    out().flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int documents = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int kib_each = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1024;
    const QString cli = QDir(QCoreApplication::applicationDirPath()).filePath(u"../bin/folioquell-cli"_s);
    if (!QFileInfo(cli).isExecutable()) {
        out() << "folioquell-cli not found at " << cli << '\n';
        return 1;
    }
    QTemporaryDir work(QDir(QDir::tempPath()).filePath(u"bench_backup-XXXXXX"_s));
    const QString db = work.filePath(u"db"_s);
    qputenv("HOME", work.path().toLocal8Bit()); // the command line's settings stay inside the scratch folder

    QElapsedTimer timer;
    timer.start();
    MakeDatabase(db, documents, kib_each);
    const QString file = QDir(db).filePath(QString::fromLatin1(kLocalDatabaseFile));
    const double mb = QFileInfo(file).size() / 1e6;
    out() << "Database: " << documents << " documents of " << kib_each << " KiB, "
          << QString::number(mb, 'f', 1) << " MB (made in "
          << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s); files warm in the page "
          << "cache\n\n";

    const Run cp = Measure({u"/bin/cp"_s, file, work.filePath(u"copy.sqlite"_s)});
    const Run info = Measure({cli, u"--local"_s, db, u"info"_s});
    const Run backup = Measure({cli, u"--local"_s, db, u"backup"_s, work.filePath(u"backups"_s)});
    const QStringList cabinets = QDir(work.filePath(u"backups"_s)).entryList({u"pvx_db*.cab"_s}, QDir::Files);
    const QString cabinet =
        cabinets.isEmpty() ? QString() : QDir(work.filePath(u"backups"_s)).filePath(cabinets[0]);
    const Run restore =
        Measure({cli, u"--local"_s, work.filePath(u"restored"_s), u"restore"_s, u"--yes"_s, cabinet});
    const Run restore_over = Measure({cli, u"--local"_s, db, u"restore"_s, u"--yes"_s, cabinet});

    out() << "what                      wall      speed   vs cp      cpu   peak RSS\n";
    Row(u"cp (baseline)"_s, cp, mb, cp);
    Row(u"cli info (start-up)"_s, info, mb, cp);
    Row(u"backup"_s, backup, mb, cp);
    Row(u"restore (new folder)"_s, restore, mb, cp);
    Row(u"restore (over the db)"_s, restore_over, mb, cp);
    const double cab_mb = QFileInfo(cabinet).size() / 1e6;
    out() << "\nCabinet: " << QString::number(cab_mb, 'f', 1) << " MB ("
          << QString::number(100.0 * cab_mb / mb, 'f', 1)
          << "% of the database); MB/s are database megabytes per second.\n";
    return backup.status == 0 && restore.status == 0 && restore_over.status == 0 ? 0 : 1;
}
