// Bulk rows: the columns of a table, the prepared insert that appends rows to it, and the raising of a
// counter past the identifiers already used.
#include "core/db/table_rows.h"

#include "core/db/db_link.h"
#include "core/db/pvx_dataset.h"
#include "core/db/table_copy.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

// On SQLite the record is left empty, so indexOf gives -1 and every type is unknown: values are
// stored as given. On a server, a name the record lacks also stays unknown. A failed prepare
// throws.
xRowAppender::xRowAppender(xDbLink &link, const QString &table, const QStringList &columns)
    : link_(link), table_(table), insert_(link.Db())
{
    // SQLite keeps what it is given; a server's driver is handed values of the column's own type.
    const QSqlRecord rec = link.engine() == xDbLink::Engine::SQLite ? QSqlRecord() : link.Db().record(table);
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted.append(link.Quote(c));
        marks.append(u"?"_s);
        const int i = rec.indexOf(c);
        types_.append(i >= 0 ? QMetaType::Type(rec.field(i).metaType().id()) : QMetaType::UnknownType);
    }
    if (!insert_.prepare(u"insert into "_s + table + u" ("_s + quoted.join(u", "_s) + u") values ("_s +
                         marks.join(u", "_s) + u')'))
        link.Throw(insert_.lastError());
}

void xRowAppender::Append(const QVariantList &values)
{
    for (int i = 0; i < types_.size(); ++i) {
        // QVariantList::value gives an invalid QVariant past the end, so missing trailing values
        // bind as null. Values beyond the column count are ignored.
        const QVariant v = values.value(i);
        insert_.bindValue(i, types_[i] == QMetaType::UnknownType ? v : CoerceColumnValue(types_[i], v));
    }
    if (insert_.exec())
        return;
    try {
        link_.Throw(insert_.lastError());
    } catch (const xError &e) {
        throw xError(u"Cannot add a row to the table %1: %2"_s.arg(table_, e.message()));
    }
}

// The seven tables are cleared unconditionally, so a missing one makes Exec throw. Derived tables
// are cleared only where present.
void EmptyDocumentTables(xDbLink &link)
{
    for (const QString &table : DocumentTables())
        link.Exec(u"delete from "_s + table);
    for (const QString &table : DerivedTables())
        if (!TableColumns(link, table).isEmpty())
            link.Exec(u"delete from "_s + table);
}

// With a stored value of 100 and at_least 50 nothing changes and false is returned. With 40, or
// null, the value becomes 50 and true is returned. A missing row is inserted with 50.
bool RaiseCounter(xDbLink &link, const QString &cntr_name, qint64 at_least)
{
    QSqlQuery q = link.Exec(u"select cntr_value from counters where cntr_name = ?"_s, {cntr_name});
    if (!q.next()) {
        link.Exec(u"insert into counters (cntr_name, cntr_value) values (?, ?)"_s, {cntr_name, at_least});
        return true;
    }
    if (!q.isNull(0) && q.value(0).toLongLong() >= at_least)
        return false;
    // Releases the open select before the update runs on the same connection.
    q.finish();
    link.Exec(u"update counters set cntr_value = ? where cntr_name = ?"_s, {at_least, cntr_name});
    return true;
}
