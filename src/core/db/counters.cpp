// Identifier counters: read and increase one row of the counters table in one locked transaction.
#include "core/db/counters.h"

#include "core/db/pvx_dataset.h"

using namespace Qt::StringLiterals;

namespace {

thread_local QString g_last_failure;

// How long taking an identifier waits for another connection that is taking one.
constexpr int kCounterLockWaitMs = 10000;

// Serialises every taker of identifiers on the counters table for the rest of the transaction
// (SQLite's BEGIN IMMEDIATE already holds the database's write lock).
void LockCounters(xDbLink &link)
{
    switch (link.engine()) {
    case xDbLink::Engine::PostgreSQL:
        link.Exec(u"LOCK TABLE counters IN SHARE ROW EXCLUSIVE MODE"_s);
        break;
    case xDbLink::Engine::MySQL:
        link.Exec(u"select cntr_value from counters FOR UPDATE"_s);
        break;
    default:
        break;
    }
}

int NextId(xPVXDataSet &ds, int row)
{
    try {
        ds.Close();
        if (!ds.Connection())
            throw xError(u"The record set has no database"_s);
        xDbLink &link = *ds.Connection();
        xDbTransaction txn(link, kCounterLockWaitMs);
        LockCounters(link);
        // The counter's row is read and written inside this write transaction (BEGIN IMMEDIATE on
        // SQLite), so no other connection could ever see a lock row of it: none is written.
        struct Restore
        {
            xPVXDataSet &ds;
            int wait;
            bool lock_rows;
            ~Restore()
            {
                ds.SetLockWait(wait);
                ds.SetLockRows(lock_rows);
            }
        } restore{ds, ds.LockWait(), ds.LockRows()};
        ds.SetLockWait(kCounterLockWaitMs);
        ds.SetLockRows(false);

        ds.Open();
        // The counter's row is found by its name: servers such as PostgreSQL return an updated row
        // last, so the position of the rows changes under use. A table without the names falls back
        // to the position (first row folders, second row documents).
        if (!ds.Locate(u"cntr_name"_s, row == 0 ? u"folders_counter"_s : u"documents_counter"_s)) {
            if (ds.RecordCount() <= row)
                throw xError(u"The counters table has no row %1"_s.arg(row + 1));
            ds.First();
            for (int i = 0; i < row; ++i)
                ds.Next();
        }
        ds.Edit();
        const int value = ds.FieldByName(u"cntr_value"_s).AsInteger();
        ds.FieldByName(u"cntr_value"_s).SetValue(value + 1);
        ds.Post();
        ds.Close();
        txn.Commit();
        return value;
    } catch (const xError &e) {
        ds.Close();
        if (ds.kind() == DataSourceType::Local) {
            // The caller says why no identifier came (a lock, a full disk) with this.
            g_last_failure = e.message();
            return -1;
        }
        throw;
    }
}

} // namespace

QString LastCounterFailure()
{
    return g_last_failure;
}

int NextFolderId(xPVXDataSet &counters)
{
    return NextId(counters, 0);
}

int NextDocumentId(xPVXDataSet &counters)
{
    return NextId(counters, 1);
}
