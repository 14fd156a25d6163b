// Helpers of the benchmarks that run the programs as a user does: child processes with their wall time,
// processor time and peak memory, and large local databases made quickly by inserting rows directly.
#pragma once

#include "core/db/doc_refs_ops.h"
#include "core/db/schema.h"
#include "core/store/entry_icons.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

extern char **environ;

namespace bench {

// What one run of a program cost.
struct xRun
{
    double wall_ms = 0;
    double cpu_ms = 0;   // user and system time of the child
    double peak_mib = 0; // its largest resident set (read from /proc while it runs, every 2 ms)
    int exit_code = -1;
};

// Runs program with args (stdout to out_file, or discarded; stderr passed on) and waits for it.
inline xRun RunChild(const QString &program, const QStringList &args, const QString &out_file = {})
{
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = out_file.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(out_file);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    xRun run;
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return run;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The kernel's ru_maxrss of a spawned child starts from this process's own peak (the child ran in our
    // memory until its exec), so the child's high-water mark is read from /proc while it runs instead.
    const QByteArray status_file = "/proc/" + QByteArray::number(pid) + "/status";
    qint64 peak_kib = 0;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, WNOHANG, &usage) == 0) {
        QFile f(QString::fromLatin1(status_file));
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.startsWith("VmHWM:"))
                    peak_kib = std::max(peak_kib, line.mid(6).trimmed().split(' ').value(0).toLongLong());
        }
        usleep(2000);
    }
    run.wall_ms = t.nsecsElapsed() / 1e6;
    run.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    run.peak_mib = peak_kib / 1024.0;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The best of n runs by wall time (the machine is shared; the fastest run is the least disturbed).
inline xRun BestOf(int n, const QString &program, const QStringList &args)
{
    xRun best;
    for (int i = 0; i < n; ++i) {
        const xRun r = RunChild(program, args);
        if (i == 0 || r.wall_ms < best.wall_ms)
            best = r;
    }
    return best;
}

// A connection of the benchmark's own to the local database in dir (the program's file name there).
class xRawDb
{
public:
    explicit xRawDb(const QString &dir) : name_(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(QDir(dir).filePath(QStringLiteral("pvx.sqlite")));
        if (!db.open())
            qFatal("cannot open %s", qPrintable(dir));
    }
    ~xRawDb() { QSqlDatabase::removeDatabase(name_); }
    QSqlDatabase Db() const { return QSqlDatabase::database(name_, false); }
    void Exec(const QString &sql) const
    {
        QSqlQuery q(Db());
        if (!q.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }

private:
    QString name_;
};

// A local database in dir holding `total` small documents, the first `in_first` of them in folder 1
// ("Letters") and the rest in folders of 10,000 each, every one with its class icons as the program
// stores them. Rows are inserted directly, in one transaction. The database is as one made before the
// listing index (and the schema's version) existed, so the first opening by the program upgrades it.
inline void MakeDocumentDatabase(const QString &dir, int total, int in_first)
{
    CreateDatabase(dir, DataSourceType::Local);
    xRawDb raw(dir);
    raw.Exec(QStringLiteral("drop index if exists ddoc_list"));
    raw.Exec(QStringLiteral("drop table if exists schema_meta"));
    QSqlDatabase db = raw.Db();
    db.transaction();
    const int folders = 1 + (total - in_first + 9999) / 10000;
    QSqlQuery f(db);
    f.prepare(QStringLiteral("insert into folders (f_name, f_id, f_parent) values (?, ?, 0)"));
    for (int i = 1; i <= folders; ++i) {
        f.addBindValue(i == 1 ? QStringLiteral("Letters") : QStringLiteral("Archive %1").arg(i));
        f.addBindValue(i);
        f.exec();
    }
    const IconPair &icons = BuiltinDocumentIcons(DocumentKind::Ole);
    const QByteArray content(1200, 'c');
    const QDateTime when(QDate(2024, 5, 17), QTime(9, 30));
    QSqlQuery refs(db), entry(db), doc(db);
    refs.prepare(QStringLiteral("insert into referenc (folder_id, doc_id) values (?, ?)"));
    entry.prepare(
        QStringLiteral("insert into doc_refs (folder_id, doc_id, doc_name, doc_type, notes, d_created, "
                       "d_modified, l_icon, s_icon, compressed, doc_size, printable) values "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0)"));
    doc.prepare(QStringLiteral("insert into doc (name, id, document, doc_type, compressed) values "
                               "('Package', ?, ?, '0', 0)"));
    for (int id = 1; id <= total; ++id) {
        const int folder = id <= in_first ? 1 : 2 + (id - in_first - 1) / 10000;
        refs.addBindValue(folder);
        refs.addBindValue(id);
        refs.exec();
        entry.addBindValue(folder);
        entry.addBindValue(id);
        entry.addBindValue(QStringLiteral("Note %1").arg((id * 7919) % total, 6, 10, QLatin1Char('0')));
        entry.addBindValue(QStringLiteral("Text Document"));
        entry.addBindValue(QByteArray());
        entry.addBindValue(when.addSecs(id));
        entry.addBindValue(when.addSecs(id));
        entry.addBindValue(icons.large);
        entry.addBindValue(icons.small);
        entry.addBindValue(content.size());
        if (!entry.exec())
            qFatal("insert: %s", qPrintable(entry.lastError().text()));
        doc.addBindValue(id);
        doc.addBindValue(content);
        doc.exec();
    }
    QSqlQuery c(db);
    c.exec(QStringLiteral("update counters set cntr_value = %1 where cntr_name = 'documents_counter'")
               .arg(total + 1));
    c.exec(QStringLiteral("update counters set cntr_value = %1 where cntr_name = 'folders_counter'")
               .arg(folders + 1));
    db.commit();
    raw.Exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// SQLite's own time (through Qt's driver) for the rows of the folder's listing: the columns a list shows,
// as one statement on the tables; best of three.
inline double SqliteListingMs(const QString &dir, int folder, int *rows = nullptr)
{
    xRawDb raw(dir);
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        QSqlQuery q(raw.Db());
        q.setForwardOnly(true);
        q.exec(QStringLiteral(
                   "select doc_refs.doc_id, doc_refs.doc_name, doc_refs.doc_type, doc_refs.d_created, "
                   "doc_refs.d_modified, doc_refs.doc_size from doc_refs, referenc where "
                   "doc_refs.doc_id=referenc.doc_id and referenc.folder_id=%1")
                   .arg(folder));
        int n = 0;
        while (q.next()) {
            for (int c = 0; c < 6; ++c)
                q.value(c);
            ++n;
        }
        best = std::min(best, t.nsecsElapsed() / 1e6);
        if (rows)
            *rows = n;
    }
    return best;
}

} // namespace bench
