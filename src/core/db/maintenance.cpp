// Database maintenance: VACUUM, the SIZE column upgrade, database size and row counts.
#include "core/db/maintenance.h"

#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/pvx_dataset.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

void UpgradeLocalDatabase(xDbLink &link)
{
    if (link.engine() != xDbLink::Engine::SQLite)
        return;
    QSqlQuery q = link.Exec(u"PRAGMA table_info(doc_refs)"_s);
    bool any = false;
    bool has_size = false;
    while (q.next()) {
        any = true;
        if (q.value(1).toString() == "SIZE"_L1)
            has_size = true;
    }
    q.finish();
    if (!any)
        throw xError(u"The database has no table doc_refs"_s);
    if (has_size)
        link.Exec(u"ALTER TABLE doc_refs RENAME COLUMN \"SIZE\" TO \"DOC_SIZE\""_s);
}

void PackDatabase(xDbLink &link)
{
    if (link.engine() != xDbLink::Engine::SQLite || link.Depth() > 0)
        return;
    try {
        link.Exec(u"VACUUM"_s);
        // VACUUM writes the rebuilt database into the write-ahead log; moving it into the database
        // file and truncating the log is what actually gives the space back.
        link.Exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    } catch (const xError &) {
        // Packing is an optimisation: a busy database is simply left as it is.
    }
}

qint64 LocalDatabaseSize(const QString &dir)
{
    const QString file = QDir(dir).filePath(QString::fromLatin1(kLocalDatabaseFile));
    qint64 size = QFileInfo(file).size();
    const QFileInfo wal(file + u"-wal"_s);
    if (wal.exists())
        size += wal.size();
    return size;
}

int CountRows(xPVXDataSet &ds, const QString &table)
{
    const bool was_active = ds.Active();
    const QStringList sql = ds.SQL();
    const QVariantHash params = ds.Params();
    struct Restore
    {
        xPVXDataSet &ds;
        bool was_active;
        const QStringList &sql;
        const QVariantHash &params;
        ~Restore()
        {
            ds.Close();
            ds.SQL() = sql;
            ds.SetParams(params);
            if (was_active) {
                try {
                    ds.Open();
                } catch (const xError &) {
                    // The count's own error (if any) is the one reported.
                }
            }
        }
    } restore{ds, was_active, sql, params};

    ds.Close();
    ds.SetSQL(u"select count(*) as r_count from "_s + table);
    ds.Open();
    return ds.FieldByName(u"r_count"_s).AsInteger();
}

QString DatabaseSizeText(const xDbInfo &info, const QString &unknown_text)
{
    if (info.size < 0)
        return unknown_text;
    return QString::number(info.size) + u" bytes"_s;
}
