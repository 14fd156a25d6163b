// The seven tables of a document database: their statements per dialect and the streamed copying of their
// rows between two connections.
#include "core/db/table_copy.h"

#include "core/db/catalog.h"
#include "core/db/connection.h"
#include "core/db/db_link.h"
#include "core/db/pvx_dataset.h"
#include "core/db/schema.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Tables copied in ranges of their key, so that the rows of one range are all that is in memory: the
// contents one document at a time, the entries (with their icons) a few hundred at a time. The other
// tables are small and are read in one pass.
struct KeyedCopy
{
    // Name of the key column whose distinct values are cut into ranges.
    QString key;
    // How many distinct key values one range query covers; for doc_refs with 200, a table with 450
    // distinct doc_id values is read in three queries.
    int keys_per_range;
};

// Only doc, doc_refs and doc_text are read in ranges; any other name gives nullopt, and its rows
// come from a single select.
std::optional<KeyedCopy> KeyOf(const QString &table)
{
    if (table == "doc"_L1)
        return KeyedCopy{u"id"_s, 1};
    if (table == "doc_refs"_L1)
        return KeyedCopy{u"doc_id"_s, 200};
    if (table == "doc_text"_L1)
        return KeyedCopy{u"doc_id"_s, 20};
    return std::nullopt;
}

// A column of the target table, with the type values are converted to (unknown: passed as read).
struct TargetColumn
{
    QString source_name;
    QString target_name;
    QMetaType::Type type;
};

// Goes through the target's columns in the target's order and pairs each with every source column
// of the same name, ignoring case. A column missing on either side is left out, so an empty result
// means nothing can be copied. On SQLite no type is taken, and values go in as read. On a server
// the type comes from the driver's record of the target table.
QVector<TargetColumn> CommonColumns(xDbLink &from, xDbLink &to, const QString &table)
{
    const QStringList source = TableColumns(from, table);
    QVector<TargetColumn> result;
    if (to.engine() == xDbLink::Engine::SQLite) {
        for (const QString &t : TableColumns(to, table))
            for (const QString &s : source)
                if (s.compare(t, Qt::CaseInsensitive) == 0)
                    result.append({s, t, QMetaType::UnknownType});
        return result;
    }
    const QSqlRecord rec = to.Db().record(table);
    for (int i = 0; i < rec.count(); ++i)
        for (const QString &s : source)
            if (s.compare(rec.fieldName(i), Qt::CaseInsensitive) == 0)
                result.append({s, rec.fieldName(i), QMetaType::Type(rec.field(i).metaType().id())});
    return result;
}

// Pairs a select of the source columns with a prepared insert of the matching target columns, both
// in the order of cols_, so value i of a row binds to placeholder i. The insert is prepared once
// and reused for every row. done_ refers to the caller's counter, so the progress count runs on
// across all tables.
class TableCopier
{
public:
    TableCopier(xDbLink &from, xDbLink &to, const QString &table, const xCopyProgress &progress, qint64 &done,
                qint64 total)
        : from_(from), to_(to), table_(table), progress_(progress), done_(done), total_(total)
    {
        cols_ = CommonColumns(from, to, table);
        QStringList select, insert, marks;
        for (const TargetColumn &c : cols_) {
            select.append(from.Quote(c.source_name));
            insert.append(to.Quote(c.target_name));
            marks.append(u"?"_s);
        }
        // The select has no where clause; Run adds the range or null condition to it.
        select_ = u"select "_s + select.join(u", "_s) + u" from "_s + table;
        insert_ = QSqlQuery(to.Db());
        if (!insert_.prepare(u"insert into "_s + table + u" ("_s + insert.join(u", "_s) + u") values ("_s +
                             marks.join(u", "_s) + u')'))
            to.Throw(insert_.lastError());
    }

    void Run()
    {
        // No column in common: the table is skipped.
        if (cols_.isEmpty())
            return;
        const std::optional<KeyedCopy> keyed = KeyOf(table_);
        if (!keyed) {
            CopyRows(select_, {});
            return;
        }
        // The distinct keys in order; consecutive runs of them make ranges that never overlap, so every
        // row is copied once even where a key repeats.
        const QString key = from_.Quote(keyed->key);
        QVector<qint64> keys;
        bool has_null = false;
        {
            // Sorted by the key, so a repeated key is read on adjacent rows and the check below
            // stores it only once.
            QSqlQuery q = from_.Exec(u"select "_s + key + u" from "_s + table_ + u" order by "_s + key);
            while (q.next()) {
                // A null key fits no ">= and <=" range; such rows are copied by their own query
                // after the ranges.
                if (q.isNull(0)) {
                    has_null = true;
                    continue;
                }
                const qint64 k = q.value(0).toLongLong();
                if (keys.isEmpty() || keys.back() != k)
                    keys.append(k);
            }
        }
        // Makes the list strictly ascending whatever order the engine returned, which the range
        // arithmetic below depends on.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        const QString ranged = select_ + u" where "_s + key + u" >= ? and "_s + key + u" <= ?"_s;
        // Each run of keys_per_range distinct keys becomes one inclusive range from its first to
        // its last key. With 450 keys and 200 per range: i=0 covers keys[0]..keys[199], i=200
        // covers keys[200]..keys[399], and i=400 gives last = min(600, 450) - 1 = 449. The runs
        // neither overlap nor leave gaps, so each non-null row is read exactly once.
        for (qsizetype i = 0; i < keys.size(); i += keyed->keys_per_range) {
            const qsizetype last = std::min<qsizetype>(i + keyed->keys_per_range, keys.size()) - 1;
            CopyRows(ranged, {keys[i], keys[last]});
        }
        if (has_null)
            CopyRows(select_ + u" where "_s + key + u" is null"_s, {});
    }

private:
    // Binds each value of each row, converted to the target column's type where one is known, and
    // inserts the row. The first failed insert throws, and rows already inserted stay inside the
    // caller's transaction. The progress callback is called after every row, and it may throw to
    // stop the copy.
    void CopyRows(const QString &sql, const QVariantList &params)
    {
        QSqlQuery rows = from_.Exec(sql, params);
        while (rows.next()) {
            for (int i = 0; i < cols_.size(); ++i) {
                const QVariant v = rows.value(i);
                insert_.bindValue(
                    i, cols_[i].type == QMetaType::UnknownType ? v : CoerceColumnValue(cols_[i].type, v));
            }
            if (!insert_.exec())
                Fail();
            ++done_;
            if (progress_)
                progress_(done_, total_);
        }
    }

    // Catches the error raised by to_.Throw and raises it again with the table's name in front.
    [[noreturn]] void Fail()
    {
        try {
            to_.Throw(insert_.lastError());
        } catch (const xError &e) {
            throw xError(u"Cannot copy a row of the table %1: %2"_s.arg(table_, e.message()));
        }
    }

    xDbLink &from_;
    xDbLink &to_;
    QString table_;
    // The caller's callback, held by reference; the copier lives only within the statement in
    // CopyDocumentTables that makes it.
    const xCopyProgress &progress_;
    // The row counter of CopyDocumentTables, shared by the copiers of all its tables.
    qint64 &done_;
    qint64 total_;
    QVector<TargetColumn> cols_;
    QString select_;
    QSqlQuery insert_;
};

} // namespace

const QStringList &DocumentTables()
{
    static const QStringList tables{u"counters"_s, u"doc_typs"_s, u"fastdocs"_s, u"folders"_s,
                                    u"referenc"_s, u"doc_refs"_s, u"doc"_s};
    return tables;
}

const QStringList &DerivedTables()
{
    static const QStringList tables{u"doc_text_meta"_s, u"doc_text"_s, u"doc_icon_work"_s};
    return tables;
}

// Sorts each statement of the creation script by pattern. A "create table" for one of the seven
// tables goes to create. An index or "add primary key" on one of them goes to extras, kept in the
// script's order. Anything else is dropped. Names are lower-cased, so "create unique index ix on
// Doc_Refs (...)" is filed under extras["doc_refs"].
xTableScript DocumentTableScript(int provider_kind)
{
    static const QRegularExpression create_re(uR"(^\s*create\s+table\s+(\w+)\s*\()"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression index_re(uR"(^\s*create\s+(?:unique\s+)?index\s+\w+\s+on\s+(\w+)\b)"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression key_re(uR"(^\s*alter\s+table\s+(\w+)\s+add\s+primary\s+key\b)"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    xTableScript script;
    for (const QString &sql : CreateDatabaseScript(provider_kind).statements) {
        // A create statement is filed or skipped here; the continue keeps it from also being
        // tested against the index and key patterns.
        if (const auto m = create_re.match(sql); m.hasMatch()) {
            const QString table = m.captured(1).toLower();
            if (DocumentTables().contains(table))
                script.create.insert(table, sql);
            continue;
        }
        for (const QRegularExpression *re : {&index_re, &key_re}) {
            const auto m = re->match(sql);
            // On no match captured gives an empty string; the hasMatch test keeps it from being
            // filed.
            const QString table = m.captured(1).toLower();
            if (m.hasMatch() && DocumentTables().contains(table))
                script.extras[table].append(sql);
        }
    }
    return script;
}

// A table counts as missing when TableColumns finds no columns. An existing table is left as it
// is, even if its columns differ. The extras run after the create, in script order.
void CreateMissingTables(xDbLink &link, int provider_kind)
{
    const xTableScript script = DocumentTableScript(provider_kind);
    for (const QString &table : DocumentTables()) {
        if (!TableColumns(link, table).isEmpty())
            continue;
        link.Exec(script.create.value(table));
        for (const QString &sql : script.extras.value(table))
            link.Exec(sql);
    }
}

const QHash<QString, QStringList> &ExpectedColumns()
{
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> result;
        const QString name = u"fq_expected_columns"_s;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
            db.setDatabaseName(u":memory:"_s);
            if (db.open()) {
                const xTableScript script = DocumentTableScript(kProviderLocal);
                for (const QString &table : DocumentTables()) {
                    QSqlQuery q(db);
                    q.exec(script.create.value(table));
                    q.exec(u"PRAGMA table_info(%1)"_s.arg(table));
                    while (q.next())
                        result[table].append(q.value(1).toString().toLower());
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }();
    return columns;
}

// The derived tables are added only when both sides have them. total is the sum of the source row
// counts taken before any copying, and done counts rows as they are inserted. The final call
// reports (total, total) whatever done reached.
void CopyDocumentTables(xDbLink &from, xDbLink &to, const xCopyProgress &progress)
{
    QStringList tables = DocumentTables();
    for (const QString &table : DerivedTables())
        if (!TableColumns(from, table).isEmpty() && !TableColumns(to, table).isEmpty())
            tables.append(table);
    qint64 total = 0;
    for (const QString &table : tables)
        total += TableRowCount(from, table);
    qint64 done = 0;
    for (const QString &table : tables) {
        if (progress)
            progress(done, total);
        TableCopier(from, to, table, progress, done, total).Run();
    }
    if (progress)
        progress(total, total);
}

// PostgreSQL starts a repeatable-read, read-only transaction in one statement. MySQL needs the
// isolation level set first, then a transaction that takes its snapshot at once. Both are opened
// with plain statements, while other engines use the link's own Begin. EndConsistentRead tells the
// two apart by link.Depth().
void BeginConsistentRead(xDbLink &link)
{
    switch (link.engine()) {
    case xDbLink::Engine::PostgreSQL:
        link.Exec(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s);
        break;
    case xDbLink::Engine::MySQL:
        link.Exec(u"SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"_s);
        link.Exec(u"START TRANSACTION WITH CONSISTENT SNAPSHOT"_s);
        break;
    default:
        link.Begin();
        return;
    }
}

void EndConsistentRead(xDbLink &link)
{
    // A transaction from link.Begin is closed with Commit(1); one opened by plain statements gets
    // a plain COMMIT.
    if (link.Depth() > 0)
        link.Commit(1);
    else
        link.Exec(u"COMMIT"_s);
}
