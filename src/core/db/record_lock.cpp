// Record lock rows of a local database, with the owner's identity to tell live owners from stale ones.
#include "core/db/record_lock.h"

#include "core/db/db_link.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

QString ProcessStartTime(qint64 pid)
{
    QFile f(u"/proc/%1/stat"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = f.readAll();
    // The command name (field 2) may hold spaces; the fields after it follow its closing parenthesis.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

namespace {

const QString &Host()
{
    static const QString host = QSysInfo::machineHostName();
    return host;
}

void EnsureTable(xDbLink &link)
{
    link.Exec(u"create table if not exists rec_locks (tbl VARCHAR(40), rec_key VARCHAR(80), owner_host "
              u"VARCHAR(64), owner_pid INTEGER, owner_start VARCHAR(24), owner_conn VARCHAR(40), locked_at "
              u"TIMESTAMP)"_s);
}

} // namespace

void TakeRecordLock(xDbLink &link, const QString &table, const QString &key)
{
    EnsureTable(link);
    const qint64 my_pid = ::getpid();
    const QString my_conn = link.Db().connectionName();
    {
        QSqlQuery q = link.Exec(
            u"select owner_host, owner_pid, owner_start, owner_conn from rec_locks where tbl=? and rec_key=?"_s,
            {table, key});
        while (q.next()) {
            const QString host = q.value(0).toString();
            const qint64 pid = q.value(1).toLongLong();
            const QString start = q.value(2).toString();
            const QString conn = q.value(3).toString();
            if (host == Host() && pid == my_pid && conn == my_conn)
                return; // already ours
            // On this machine an owner whose process has ended (or whose identifier went to a later
            // process) holds nothing; an owner elsewhere cannot be checked and counts as live.
            const bool stale = host == Host() && ProcessStartTime(pid) != start;
            if (!stale)
                throw xLockError(u"Record locked by another user (process %1 on %2)"_s.arg(pid).arg(host));
        }
    }
    link.Exec(u"delete from rec_locks where tbl=? and rec_key=?"_s, {table, key});
    link.Exec(
        u"insert into rec_locks (tbl, rec_key, owner_host, owner_pid, owner_start, owner_conn, locked_at) "
        u"values (?, ?, ?, ?, ?, ?, ?)"_s,
        {table, key, Host(), my_pid, ProcessStartTime(my_pid), my_conn, QDateTime::currentDateTime()});
}

void ReleaseRecordLock(xDbLink &link, const QString &table, const QString &key)
{
    EnsureTable(link);
    link.Exec(
        u"delete from rec_locks where tbl=? and rec_key=? and owner_host=? and owner_pid=? and owner_conn=?"_s,
        {table, key, Host(), qint64(::getpid()), link.Db().connectionName()});
}
