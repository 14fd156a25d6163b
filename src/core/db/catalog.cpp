// Tables, columns and row counts as the engine reports them.
#include "core/db/catalog.h"

#include "core/db/db_link.h"

#include <QSqlRecord>

using namespace Qt::StringLiterals;

bool TableExists(xDbLink &link, const QString &table)
{
    // The tables come from the driver's own list, so "Users" is found when the engine reports
    // "users".
    const QStringList tables = link.Db().tables();
    for (const QString &t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList TableColumns(xDbLink &link, const QString &table)
{
    QStringList names;
    if (link.engine() == xDbLink::Engine::SQLite) {
        QSqlQuery q = link.Exec(u"PRAGMA table_info(%1)"_s.arg(link.Quote(table)));
        while (q.next())
            names.append(q.value(1).toString());
        return names;
    }
    const QSqlRecord rec = link.Db().record(table);
    for (int i = 0; i < rec.count(); ++i)
        names.append(rec.fieldName(i));
    return names;
}

qint64 TableRowCount(xDbLink &link, const QString &table)
{
    QSqlQuery q = link.Exec(u"select count(*) from "_s + table);
    // A statement that yields no row counts as zero rows.
    return q.next() ? q.value(0).toLongLong() : 0;
}
