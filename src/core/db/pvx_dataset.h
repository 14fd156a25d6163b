// xPVXDataSet, the record-set facade every table is reached through: a statement, an open result with
// a current row, and row changes written back to the table the row came from.
#pragma once

#include "core/db/db_link.h"
#include "core/db/kinds.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class xPVXDataSet;

// A value as a column of the given type stores it: text into a BLOB as UTF-8, date text into a date-time,
// number text into an integer; a null or invalid value becomes a null.
QVariant CoerceColumnValue(QMetaType::Type column_type, const QVariant &value);

// A column value as a date and time: a date-time or a date as it is, text in ISO form (with or without
// milliseconds, "T" or a blank between date and time) or "yyyy-MM-dd"; anything else gives an invalid one.
QDateTime DateTimeOfValue(const QVariant &value);
// The parts of "yyyy-MM-ddTHH:mm:ss" with an optional ".zzz" ("T" or a blank), the form the engines give
// back for the program's own time stamps, read without the general parser; false for any other text.
bool PlainIsoDateTime(QStringView text, QDate *date, QTime *time);

// One column of the facade's current row (or of the row being edited or appended).
class xField
{
public:
    xField(xPVXDataSet *ds, int index) : ds_(ds), index_(index) {}

    QString Name() const;
    int Index() const { return index_; }
    bool IsBlob() const;

    QVariant Value() const;
    void SetValue(const QVariant &value) const;
    void Clear() const { SetValue(QVariant()); }
    bool IsNull() const;

    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QString AsString() const;
    QDateTime AsDateTime() const;
    QByteArray AsBytes() const;

private:
    xPVXDataSet *ds_;
    int index_;
};

class xPVXDataSet
{
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    enum LocateOption
    {
        kCaseInsensitive = 1,
        kPartialKey = 2
    };

    explicit xPVXDataSet(DataSourceType kind);
    ~xPVXDataSet();
    xPVXDataSet(const xPVXDataSet &) = delete;
    xPVXDataSet &operator=(const xPVXDataSet &) = delete;

    DataSourceType kind() const { return kind_; }

    // Where the statements run. SetDatabaseName: a local facade shares the connection of the local
    // database in that directory (no effect on a server facade). SetConnectionString: a server facade
    // opens a connection of its own (no effect on a local facade). SetConnection: shares a connection.
    void SetDatabaseName(const QString &dir);
    void SetConnectionString(const QString &conn_str);
    void SetConnection(std::shared_ptr<xDbLink> link);
    std::shared_ptr<xDbLink> Connection() const { return link_; }

    // The statement text, as lines. Replacing or clearing it also clears the bound parameters.
    QStringList &SQL() { return sql_; }
    QString SQLText() const { return sql_.join(u'\n'); }
    void SetSQL(const QString &text);
    void ClearSQL();
    void AddSQL(const QString &line) { sql_.append(line); }
    // Named parameters (":name" in the statement) bound when it runs; without any, the text runs as it is.
    void SetParam(const QString &name, const QVariant &value);
    void ClearParams() { params_.clear(); }
    QVariantHash Params() const { return params_; }
    void SetParams(const QVariantHash &params) { params_ = params; }

    // Whether Open also fetches the BLOB columns of every row at once (a list that shows every row's
    // icon); by default they are read when a row's field is asked for.
    void SetPrefetchBlobs(bool prefetch) { prefetch_blobs_ = prefetch; }

    // How long Edit waits for another connection's lock before failing with xLockError (default 0).
    void SetLockWait(int ms) { lock_wait_ms_ = ms; }
    int LockWait() const { return lock_wait_ms_; }
    // Whether Edit on a local database marks the record with a lock row (the default). A caller that
    // edits and posts inside one write transaction of its own may switch it off: nobody else can write,
    // or see a lock row, before that transaction ends, so the row would only cost time.
    void SetLockRows(bool on) { lock_rows_ = on; }
    bool LockRows() const { return lock_rows_; }

    // Open runs the statement. A statement over a whole table (a plain select with no condition, like the
    // facades the database keeps open) only learns its columns here; its rows are read when first needed,
    // so opening such a facade costs nothing in proportion to the table.
    void Open();
    void Close();
    void SetActive(bool active);
    bool Active() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof()
    {
        FetchPending();
        return eof_;
    }
    bool Bof()
    {
        FetchPending();
        return bof_;
    }
    int RecordCount()
    {
        FetchPending();
        return int(visible_.size());
    }
    // Position of the current row among the visible rows (0-based), -1 when there is none.
    int RecNo()
    {
        FetchPending();
        return cur_;
    }

    int FieldCount() const { return int(cols_.size()); }
    xField Fields(int index);
    xField FieldByName(const QString &name);   // throws xError when the result has no such column
    int FieldIndex(const QString &name) const; // -1 when absent

    // Moves to the first visible row whose columns (names separated by ";") equal the values.
    bool Locate(const QString &columns, const QVariantList &values, int options = 0);
    bool Locate(const QString &column, const QVariant &value, int options = 0)
    {
        return Locate(column, QVariantList{value}, options);
    }

    // Edit locks the current row's record in the table (waiting LockWait() ms at most) and refreshes it;
    // Post writes the change and commits, Cancel drops it and releases the lock.
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void AppendRecord(const QVariantList &values);
    bool Modified() const { return modified_; }

    // Runs the statement text as a command; an open result set and its current row stay as they are.
    void ExecSQL();

    // Row filter: "column op value" terms (op one of = <> < > <= >=; a text value in single quotes,
    // a trailing * matches any ending) joined by "and" / "or" ("and" binds first).
    void SetFilter(const QString &expression);
    void SetFiltered(bool filtered);
    QString Filter() const { return filter_; }
    bool Filtered() const { return filtered_; }

    // The BLOB column as a byte stream. A stream opened for writing stores its bytes in the field when it
    // is closed or destroyed, which must happen before the row is posted.
    std::unique_ptr<QIODevice> CreateBlobStream(const xField &field, QIODevice::OpenMode mode);

    // Whether Edit/Post/Delete can change the table behind the open result (a plain one-table select).
    bool CanModify() const { return !table_.isEmpty(); }
    QString TableName() const { return table_; }

private:
    friend class xField;

    struct Column
    {
        QString name;
        QMetaType::Type type = QMetaType::UnknownType;
        bool blob = false;
        int fetch_index = -1; // position in the fetched row, -1 for a BLOB read on demand
    };
    struct Row
    {
        QVector<QVariant> values;
        QVector<bool> loaded;
        QVariantList id;
    };
    enum class IdMode
    {
        None,
        RowId,
        Ctid,
        Keys
    };

    xDbLink &Link() const;
    void RequireActive() const;
    void RequireBrowse(const char *operation) const;
    void RequireModifiable() const;
    bool ParseSimpleSelect(QString *select_list, QString *tail) const;
    void DescribeTable(const QStringList &wanted);
    QString IdWhere(const QVariantList &id, QVariantList *params) const;
    QStringList IdSelectExprs() const;
    QVariantList IdFromValues(const QVector<QVariant> &values, const QVariantList &fallback) const;
    // Reads the rows of an opened statement whose reading was deferred (see Open).
    void FetchPending()
    {
        if (fetch_pending_)
            FetchRows();
    }
    void FetchRows();
    QVariant LoadBlob(Row &row, int col);
    QVariant ReadValue(int col);
    void WriteValue(int col, const QVariant &value);
    QVariant Coerce(int col, const QVariant &value) const;
    void RebuildVisible();
    bool PassesFilter(const Row &row, const void *parsed_filter);
    Row *CurrentRow();
    void EndTransaction(bool commit);
    bool UsesLockRows() const;
    QString RecordKey(const Row &row) const;
    void ReleaseLockRow();

    DataSourceType kind_;
    std::shared_ptr<xDbLink> link_;
    QStringList sql_;
    QVariantHash params_;
    int lock_wait_ms_ = 0;
    bool lock_rows_ = true;
    bool prefetch_blobs_ = false;
    // The last table description, reused when the same table is opened again on the same connection
    // (a facade reopened for one row after another describes its table once).
    struct Description
    {
        const xDbLink *link = nullptr;
        int schema_generation = 0;
        QString table;
        QStringList wanted;
        QVector<Column> cols;
        QStringList key_cols;
        bool keys_unique = false;
        IdMode id_mode = IdMode::None;
    };
    Description described_;

    State state_ = State::Inactive;
    bool fetch_pending_ = false; // open, but the rows have not been read yet
    QString fetch_sql_;          // the statement that reads them
    QString table_;              // source table of an updatable result, else empty
    IdMode id_mode_ = IdMode::None;
    QStringList key_cols_;     // IdMode::Keys: the key columns (or every non-BLOB column of the table)
    bool keys_unique_ = false; // key_cols_ is a declared primary key
    QVector<Column> cols_;
    QVector<Row> rows_;
    QVector<int> visible_;
    int cur_ = -1;
    bool eof_ = true;
    bool bof_ = true;

    QVector<QVariant> buf_;
    QVector<bool> buf_changed_;
    bool modified_ = false;
    int txn_level_ = 0;
    QString lock_row_; // local database: the key of the record whose lock row this facade holds

    QString filter_;
    bool filtered_ = false;
};

// One attempt at Edit on the facade's current row: true when the row is now in edit state, false while
// another connection holds it (the failed attempt is already undone). Other errors propagate.
bool TryEdit(xPVXDataSet &ds);
