// Database maintenance: packing the local database, the upgrade of older local databases, the size
// of a local database and row counts for the information dialog.
#pragma once

#include <QString>

class xDbLink;
class xPVXDataSet;

// Renames a doc_refs column named exactly "SIZE" to "DOC_SIZE", keeping its values ("size" in another
// case is left alone). Throws xError when the database has no doc_refs table.
void UpgradeLocalDatabase(xDbLink &link);

// Rebuilds the local database file to drop the space of deleted rows (VACUUM). Does nothing for a
// server; every engine error is swallowed (another program may be using the database).
void PackDatabase(xDbLink &link);

// Size in bytes of the local database in dir: the database file plus its write-ahead log.
qint64 LocalDatabaseSize(const QString &dir);

// Number of rows of a table, counted through the facade with "select count(*) as r_count from <table>";
// the facade's statement, parameters and open state are put back afterwards.
int CountRows(xPVXDataSet &ds, const QString &table);

// What the information dialog and the command line show about the open database.
struct xDbInfo
{
    QString location; // db_path, or the connection string with its passwords masked
    qint64 size = -1; // bytes; -1 when unknown (servers)
    int documents = 0;
    int folders = 0;
};
// "<size> bytes", or unknown_text when the size is unknown.
QString DatabaseSizeText(const xDbInfo &info, const QString &unknown_text);
