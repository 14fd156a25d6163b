// Record locks of a local (SQLite) database. SQLite locks the whole file, so a record being edited is
// marked by a row of rec_locks (table, record, owner's host, process and connection, time) written in a
// short transaction and removed at Post or Cancel: other programs keep writing while an edit runs, and
// only an edit of the same record waits. A row left by a process that has ended is stale and ignored.
#pragma once

#include <QString>

class xDbLink;

// Inside the caller's (short) write transaction: takes the lock of the record, or throws xLockError when
// another live owner holds it. A stale row (its process on this machine has ended) is taken over.
void TakeRecordLock(xDbLink &link, const QString &table, const QString &key);
// Inside the caller's write transaction: removes this connection's lock of the record.
void ReleaseRecordLock(xDbLink &link, const QString &table, const QString &key);

// The start time of a process on this machine (from /proc), which tells it from a later process that got
// the same identifier; empty when no such process runs.
QString ProcessStartTime(qint64 pid);
