// xPVXDataSet: the result of a statement held in memory (BLOB columns read on demand), with row
// changes written back to the source table by its key columns, SQLite's rowid or PostgreSQL's ctid.
#include "core/db/pvx_dataset.h"

#include "core/db/record_lock.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <optional>

using namespace Qt::StringLiterals;

// A deletion waits this long for another connection's write lock before it fails.
static constexpr int kDeleteLockWaitMs = 2000;
// How long the short transactions that write and remove lock rows wait for another writer.
static constexpr int kLockRowWriteWaitMs = 5000;

// ---------------------------------------------------------------------------------------------
// Row filter

namespace {

// One comparison of a filter expression. text marks a quoted literal. prefix marks a quoted
// literal that ended in '*' and was used with = or <>; the '*' has been removed from value.
struct FilterTerm
{
    QString column;
    QString op;
    QVariant value;
    bool text = false;
    bool prefix = false;
};
using FilterExpr = QVector<QVector<FilterTerm>>; // "or" of "and" groups

// Splits at a keyword ("and"/"or") that stands outside quotes, with white space around it.
QStringList SplitOutsideQuotes(const QString &text, const QString &keyword)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    // Each quote toggles quoted, so a doubled quote inside a literal toggles twice and leaves the
    // state as it was. The keyword is recognised only at white space outside quotes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c.isSpace()) {
            const qsizetype k = i + 1;
            // The keyword must follow the space and be followed by more white space. For "a = 1 or
            // b = 2", the space at index 5 sees "or" and then a space at index 8, giving the parts
            // "a = 1" and "b = 2". A keyword at the very end of the text, or inside a word such as
            // "order", is not a split point.
            if (text.mid(k, keyword.size()).compare(keyword, Qt::CaseInsensitive) == 0 &&
                k + keyword.size() < text.size() && text.at(k + keyword.size()).isSpace()) {
                parts.append(current);
                current.clear();
                // i lands on the white space after the keyword and the loop's ++i skips it, so
                // neither surrounding space is kept in a part.
                i = k + keyword.size();
                continue;
            }
        }
        current.append(c);
    }
    // The last part is always appended: text without the keyword gives one part, and empty text
    // gives one empty part.
    parts.append(current);
    return parts;
}

// Builds an "or" of "and" groups, so "and" binds tighter and there are no parentheses. For "Name =
// 'A*' or Size > 10 and Kind <> 'x'" the result has two groups: [Name prefix "A"] and [Size >
// 10.0, Kind <> "x"]. Any term that is not column, operator and literal throws xError quoting the
// whole expression.
FilterExpr ParseFilter(const QString &expression)
{
    // A literal is quoted text with '' for an embedded quote, or a signed decimal number without
    // exponent.
    static const QRegularExpression term_re(
        uR"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s*(<>|<=|>=|=|<|>)\s*('(?:[^']|'')*'|[-+]?[0-9]+(?:\.[0-9]+)?)\s*$)"_s);
    FilterExpr expr;
    // A blank expression yields an empty FilterExpr, which RebuildVisible and PassesFilter treat
    // as letting every row through.
    if (expression.trimmed().isEmpty())
        return expr;
    for (const QString &or_part : SplitOutsideQuotes(expression, u"or"_s)) {
        QVector<FilterTerm> group;
        for (const QString &and_part : SplitOutsideQuotes(or_part, u"and"_s)) {
            const auto m = term_re.match(and_part);
            if (!m.hasMatch())
                throw xError(u"Invalid filter expression: %1"_s.arg(expression));
            FilterTerm t;
            t.column = m.captured(1);
            t.op = m.captured(2);
            QString v = m.captured(3);
            if (v.startsWith(u'\'')) {
                // Drops the outer quotes and turns each doubled quote into one: 'it''s' becomes
                // it's.
                v = v.mid(1, v.size() - 2).replace(u"''"_s, u"'"_s);
                t.text = true;
                // Only = and <> get prefix matching; with <, >, <= or >= a trailing '*' stays part
                // of the compared text.
                if (v.endsWith(u'*') && (t.op == "="_L1 || t.op == "<>"_L1)) {
                    t.prefix = true;
                    v.chop(1);
                }
                t.value = v;
            } else {
                // Unquoted literals are stored as double, so 10 becomes 10.0 and is compared
                // numerically whenever the row value converts to a number.
                t.value = v.toDouble();
            }
            group.append(t);
        }
        expr.append(group);
    }
    return expr;
}

// -1, 0, 1 like a comparison; numbers compare as numbers, everything else as text.
int CompareValues(const QVariant &a, const QVariant &b, bool case_insensitive = false)
{
    // The comparison is numeric only when both sides convert to double and they are not both text.
    // So a number against the string "9" compares numerically, but the strings "10" and "9"
    // compare as text and "10" sorts first. case_insensitive affects only the text path.
    bool ok_a = false, ok_b = false;
    const double da = a.toDouble(&ok_a);
    const double db = b.toDouble(&ok_b);
    const bool a_text = a.typeId() == QMetaType::QString || a.typeId() == QMetaType::QByteArray;
    const bool b_text = b.typeId() == QMetaType::QString || b.typeId() == QMetaType::QByteArray;
    if (ok_a && ok_b && !(a_text && b_text))
        return da < db ? -1 : (da > db ? 1 : 0);
    return a.toString().compare(b.toString(), case_insensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

// Maps a declared column type to a Qt type by substring, checked in this order. For example,
// "BIGINT" gives LongLong, "VARCHAR(40)" QString, "DATETIME" QDateTime and "NUMERIC(10,2)" Double.
// An empty or unmatched declaration gives UnknownType. Only the BLOB-like branch makes
// DescribeTable treat a column as a BLOB.
QMetaType::Type SqliteDeclaredType(const QString &decl)
{
    const QString t = decl.toUpper();
    if (t.contains("INT"_L1))
        return QMetaType::LongLong;
    if (t.contains("CHAR"_L1) || t.contains("TEXT"_L1) || t.contains("CLOB"_L1))
        return QMetaType::QString;
    if (t.contains("BLOB"_L1) || t.contains("BINARY"_L1) || t.contains("IMAGE"_L1) || t.contains("RAW"_L1) ||
        t.contains("BYTEA"_L1))
        return QMetaType::QByteArray;
    if (t.contains("TIME"_L1) || t.contains("DATE"_L1))
        return QMetaType::QDateTime;
    if (t.contains("REAL"_L1) || t.contains("FLOA"_L1) || t.contains("DOUB"_L1) || t.contains("NUM"_L1) ||
        t.contains("DEC"_L1))
        return QMetaType::Double;
    return QMetaType::UnknownType;
}

// The digits of text[from, from + n) as a number, -1 when one is not a digit.
int Digits(QStringView text, int from, int n)
{
    // text[i] is read without a bounds check, so callers check the length first. For "12:05",
    // Digits(s, 3, 2) gives 5.
    int value = 0;
    for (int i = from; i < from + n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// Accepts only "yyyy-MM-dd HH:mm:ss" (19 characters, with 'T' or a space before the time) or the
// same with ".zzz" (23 characters). The separators are checked first, so Digits never reads past
// the view.
bool PlainIsoDateTime(QStringView s, QDate *date, QTime *time)
{
    if ((s.size() != 19 && s.size() != 23) || s[4] != u'-' || s[7] != u'-' ||
        (s[10] != u'T' && s[10] != u' ') || s[13] != u':' || s[16] != u':' ||
        (s.size() == 23 && s[19] != u'.'))
        return false;
    const int y = Digits(s, 0, 4), mo = Digits(s, 5, 2), d = Digits(s, 8, 2), h = Digits(s, 11, 2),
              mi = Digits(s, 14, 2), sec = Digits(s, 17, 2), ms = s.size() == 23 ? Digits(s, 20, 3) : 0;
    // A non-digit anywhere returns false before any QDate or QTime is built.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0 || ms < 0)
        return false;
    *date = QDate(y, mo, d);
    *time = QTime(h, mi, sec, ms);
    // Calendar and clock limits are checked last, so month 13 or hour 25 fails even though all
    // digits parsed. date and time are written in that case too, so callers use them only on true.
    return date->isValid() && time->isValid();
}

namespace {

// A byte stream over one BLOB field; what is written reaches the field when the stream closes.
class xBlobStream : public QBuffer
{
public:
    // The buffer works on the stream's own data_ copy; the field keeps the dataset and column it
    // writes back to.
    xBlobStream(xField field, QByteArray initial, bool writes)
        : field_(field), data_(std::move(initial)), writes_(writes)
    {
        setBuffer(&data_);
    }
    // Closing in the destructor makes the bytes reach the field even when the caller never closes
    // the stream.
    ~xBlobStream() override { close(); }
    void close() override
    {
        // writes_ is cleared before the write-back, so an explicit close followed by the
        // destructor's close writes the field once. SetValue goes through WriteValue, which needs
        // the dataset in edit or insert state.
        if (isOpen() && writes_) {
            writes_ = false;
            QBuffer::close();
            field_.SetValue(data_);
            return;
        }
        QBuffer::close();
    }

private:
    xField field_;
    QByteArray data_;
    bool writes_;
};

} // namespace

// Tries, in order: native date types, the fixed-width fast parse, Qt's ISO formats, then three
// explicit patterns. Null or unparseable input yields an invalid QDateTime.
QDateTime DateTimeOfValue(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    QDate date;
    QTime time;
    if (PlainIsoDateTime(s, &date, &time))
        return QDateTime(date, time);
    for (Qt::DateFormat f : {Qt::ISODateWithMs, Qt::ISODate}) {
        QDateTime dt = QDateTime::fromString(s, f);
        if (dt.isValid())
            return dt;
    }
    for (const char *f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
        QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// xField

QString xField::Name() const
{
    return ds_->cols_.at(index_).name;
}

bool xField::IsBlob() const
{
    return ds_->cols_.at(index_).blob;
}

QVariant xField::Value() const
{
    // Goes through ReadValue, so during an edit a value already set is returned, and an unloaded
    // BLOB is read from the database here.
    return ds_->ReadValue(index_);
}

void xField::SetValue(const QVariant &value) const
{
    ds_->WriteValue(index_, value);
}

bool xField::IsNull() const
{
    // Reads the whole value, so asking a BLOB column for null-ness loads the BLOB.
    return Value().isNull();
}

int xField::AsInteger() const
{
    return Value().toInt();
}

qint64 xField::AsLargeInt() const
{
    return Value().toLongLong();
}

double xField::AsFloat() const
{
    return Value().toDouble();
}

bool xField::AsBoolean() const
{
    const QVariant v = Value();
    // Text counts as true when it is "true" in any case or its integer value is non-zero: "1" and
    // "TRUE" are true, "yes" and "0" are false.
    if (v.typeId() == QMetaType::QString)
        return v.toString().compare("true"_L1, Qt::CaseInsensitive) == 0 || v.toString().toInt() != 0;
    return v.toBool();
}

QString xField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    // Bytes are decoded as UTF-8 text.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    return v.toString();
}

QDateTime xField::AsDateTime() const
{
    return DateTimeOfValue(Value());
}

QByteArray xField::AsBytes() const
{
    const QVariant v = Value();
    // Text becomes its UTF-8 bytes.
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

// ---------------------------------------------------------------------------------------------
// xPVXDataSet: set-up

xPVXDataSet::xPVXDataSet(DataSourceType kind) : kind_(kind) {}

xPVXDataSet::~xPVXDataSet()
{
    try {
        // Close ends an open edit and removes its lock row before the rows are dropped.
        Close();
    } catch (const xError &) {
        // Destruction must not throw; a pending edit is dropped with the connection's transaction.
    }
}

void xPVXDataSet::SetDatabaseName(const QString &dir)
{
    // Ignored unless the dataset was built for a local source; closing first keeps rows from
    // outliving the link they came from.
    if (kind_ != DataSourceType::Local)
        return;
    Close();
    link_ = xDbLink::Local(dir);
}

void xPVXDataSet::SetConnectionString(const QString &conn_str)
{
    if (kind_ != DataSourceType::Server)
        return;
    Close();
    link_ = xDbLink::Server(conn_str);
    // The cached table description belongs to the old link and is forgotten.
    described_ = {};
}

// Works for any source kind and lets several facades share one connection and its transactions.
void xPVXDataSet::SetConnection(std::shared_ptr<xDbLink> link)
{
    Close();
    link_ = std::move(link);
    described_ = {};
}

void xPVXDataSet::SetSQL(const QString &text)
{
    // Replaces the statement and drops all parameters, so SetParam calls must come after SetSQL.
    sql_ = QStringList{text};
    params_.clear();
}

void xPVXDataSet::ClearSQL()
{
    sql_.clear();
    params_.clear();
}

void xPVXDataSet::SetParam(const QString &name, const QVariant &value)
{
    // The name is stored without a leading colon, so ":id" and "id" set the same parameter.
    params_.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}

xDbLink &xPVXDataSet::Link() const
{
    if (!link_)
        throw xError(u"The record set has no database"_s);
    return *link_;
}

// Browse, Edit and Insert all count as active.
void xPVXDataSet::RequireActive() const
{
    if (state_ == State::Inactive)
        throw xError(u"Cannot perform this operation on a closed dataset"_s);
}

void xPVXDataSet::RequireBrowse(const char *operation) const
{
    RequireActive();
    // Refuses Edit or Insert state so an operation never silently drops or posts a pending change.
    if (state_ != State::Browse)
        throw xError(u"%1: the dataset is already being edited"_s.arg(QString::fromLatin1(operation)));
}

void xPVXDataSet::RequireModifiable() const
{
    // Read-only means the statement was not a simple select of a described table, or its rows
    // cannot be identified.
    if (table_.isEmpty() || id_mode_ == IdMode::None)
        throw xError(u"Cannot modify a read-only dataset"_s);
}

// ---------------------------------------------------------------------------------------------
// Opening

bool xPVXDataSet::ParseSimpleSelect(QString *select_list, QString *tail) const
{
    // Accepts "select <* or a plain column list> from <table>" with an optional tail starting with
    // where, order by or limit. The non-greedy list stops at the first " from ". For "select id,
    // name from doc where id > 3;" the list is "id, name", the tail " where id > 3" and table_
    // "doc". Anything else, such as "select count(*) from doc", returns false and runs as written.
    static const QRegularExpression select_re(
        uR"(^\s*select\s+(.+?)\s+from\s+([A-Za-z_][A-Za-z0-9_]*)(\s.*)?$)"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression list_re(uR"(^\s*(\*|[A-Za-z_]\w*(\s*,\s*[A-Za-z_]\w*)*)\s*$)"_s);
    static const QRegularExpression tail_start_re(uR"(^(where|order\s+by|limit)\b)"_s,
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tail_bad_re(uR"(\b(group\s+by|having|union|join|intersect|except)\b)"_s,
                                                QRegularExpression::CaseInsensitiveOption);
    const auto m = select_re.match(SQLText());
    if (!m.hasMatch() || !list_re.match(m.captured(1)).hasMatch())
        return false;
    QString rest = m.captured(3).trimmed();
    // Trailing semicolons are removed so the tail can be appended inside the generated fetch
    // statement.
    while (rest.endsWith(u';'))
        rest.chop(1);
    // tail_bad_re searches the whole tail, quoted literals included, so a literal containing
    // "union" also makes the statement run as written.
    if (!rest.isEmpty() && (!tail_start_re.match(rest).hasMatch() || tail_bad_re.match(rest).hasMatch()))
        return false;
    *select_list = m.captured(1).trimmed();
    *tail = rest.isEmpty() ? QString() : u' ' + rest;
    // table_ is set even through this const method; Open relies on it after a true result.
    const_cast<xPVXDataSet *>(this)->table_ = m.captured(2);
    return true;
}

// Reads the columns of table_ and picks how its rows are identified. wanted is the parsed select
// list, and an empty list means all columns. An unknown table, or a wanted column the table lacks,
// clears table_ so that Open runs the statement as written.
void xPVXDataSet::DescribeTable(const QStringList &wanted)
{
    struct TableCol
    {
        QString name;
        QMetaType::Type type;
        bool blob;
    };
    QVector<TableCol> tcols;
    xDbLink &link = Link();
    if (link.engine() == xDbLink::Engine::SQLite) {
        QSqlQuery q = link.Exec(u"PRAGMA table_info(%1)"_s.arg(link.Quote(table_)));
        while (q.next()) {
            const QMetaType::Type t = SqliteDeclaredType(q.value(2).toString());
            tcols.append({q.value(1).toString(), t, t == QMetaType::QByteArray});
        }
    } else {
        // Other engines take names and types from the Qt driver's record of the table.
        const QSqlRecord rec = link.Db().record(table_);
        for (int i = 0; i < rec.count(); ++i) {
            const auto t = QMetaType::Type(rec.field(i).metaType().id());
            tcols.append({rec.fieldName(i), t, t == QMetaType::QByteArray});
        }
    }
    if (tcols.isEmpty()) {
        table_.clear(); // unknown table: the statement runs as written and the engine explains
        return;
    }
    // Matching ignores case, so "NAME" finds "name" and cols_ keeps the table's own spelling.
    auto find = [&](const QString &name) {
        for (int i = 0; i < tcols.size(); ++i)
            if (tcols[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    cols_.clear();
    if (wanted.isEmpty()) {
        for (const TableCol &t : tcols)
            cols_.append({t.name, t.type, t.blob, -1});
    } else {
        for (const QString &w : wanted) {
            const int i = find(w);
            if (i < 0) {
                table_.clear();
                cols_.clear();
                return;
            }
            cols_.append({tcols[i].name, tcols[i].type, tcols[i].blob, -1});
        }
    }

    key_cols_.clear();
    keys_unique_ = false;
    if (link.engine() == xDbLink::Engine::SQLite) {
        // On SQLite a row is found by _rowid_, so no key columns are needed.
        id_mode_ = IdMode::RowId;
    } else {
        const QSqlIndex pk = link.Db().primaryIndex(table_);
        for (int i = 0; i < pk.count(); ++i)
            key_cols_.append(pk.fieldName(i));
        // A declared primary key is unique, which lets Delete skip its count check.
        keys_unique_ = !key_cols_.isEmpty();
        if (key_cols_.isEmpty()) {
            // The program's tables carry no declared key on most servers; their identifying columns
            // (the ones SQL Server gets as primary keys) find a row even after another user changed it.
            // A change is still refused when they match more than one row.
            static const QHash<QString, QStringList> natural = {
                {u"folders"_s, {u"f_id"_s}},
                {u"fastdocs"_s, {u"progid"_s}},
                {u"doc_refs"_s, {u"doc_id"_s}},
                {u"doc"_s, {u"id"_s}},
                {u"counters"_s, {u"cntr_name"_s}},
                {u"doc_typs"_s, {u"type_name"_s}},
                {u"referenc"_s, {u"folder_id"_s, u"doc_id"_s}},
            };
            // If any listed column is missing or is a BLOB, the whole list is dropped and the
            // fallbacks below apply.
            for (const QString &k : natural.value(table_.toLower())) {
                const int i = find(k);
                if (i < 0 || tcols[i].blob) {
                    key_cols_.clear();
                    break;
                }
                key_cols_.append(tcols[i].name);
            }
        }
        if (!key_cols_.isEmpty()) {
            id_mode_ = IdMode::Keys;
        } else if (link.engine() == xDbLink::Engine::PostgreSQL) {
            id_mode_ = IdMode::Ctid;
        } else {
            // No key: a row is identified by all its non-BLOB values, and changes are refused when
            // several rows share them.
            for (const TableCol &t : tcols)
                if (!t.blob)
                    key_cols_.append(t.name);
            // A table with only BLOB columns has nothing to identify a row by and stays read-only.
            id_mode_ = key_cols_.isEmpty() ? IdMode::None : IdMode::Keys;
        }
    }
}

// These expressions come first in every fetch and in Edit's re-read, so row.id lines up with the
// terms IdWhere builds. ctid is cast to text here and cast back to tid in IdWhere.
QStringList xPVXDataSet::IdSelectExprs() const
{
    switch (id_mode_) {
    case IdMode::RowId:
        return {u"_rowid_"_s};
    case IdMode::Ctid:
        return {u"CAST(ctid AS text)"_s};
    case IdMode::Keys: {
        QStringList out;
        for (const QString &k : key_cols_)
            out.append(Link().Quote(k));
        return out;
    }
    case IdMode::None:
        break;
    }
    return {};
}

// Appends parameters in the order of their "?" marks, after whatever params already holds (Post
// puts the SET values first). A null key value becomes IS NULL with no parameter, because "= NULL"
// never matches. With keys (folder_id, doc_id) and id (7, null) the result is "folder_id = ? AND
// doc_id IS NULL", and 7 is appended.
QString xPVXDataSet::IdWhere(const QVariantList &id, QVariantList *params) const
{
    switch (id_mode_) {
    case IdMode::RowId:
        params->append(id.value(0));
        return u"_rowid_ = ?"_s;
    case IdMode::Ctid:
        params->append(id.value(0));
        return u"ctid = CAST(? AS tid)"_s;
    case IdMode::Keys: {
        QStringList terms;
        for (int i = 0; i < key_cols_.size(); ++i) {
            const QVariant v = id.value(i);
            if (v.isNull()) {
                terms.append(Link().Quote(key_cols_[i]) + u" IS NULL"_s);
            } else {
                terms.append(Link().Quote(key_cols_[i]) + u" = ?"_s);
                params->append(v);
            }
        }
        return terms.join(u" AND "_s);
    }
    case IdMode::None:
        break;
    }
    // Reached only in IdMode::None.
    throw xError(u"The record of table %1 cannot be identified"_s.arg(table_));
}

// The identity of a row after its values changed: key columns take their new values.
QVariantList xPVXDataSet::IdFromValues(const QVector<QVariant> &values, const QVariantList &fallback) const
{
    // Only key columns derive identity from values; rowid and ctid keep the fallback. When Post
    // changes f_id from 5 to 9, the id becomes [9]. Key columns that are BLOBs or not selected
    // keep the fallback entry.
    if (id_mode_ != IdMode::Keys)
        return fallback;
    QVariantList id = fallback;
    // Post passes an empty fallback for inserts, so the list is padded with nulls first.
    while (id.size() < key_cols_.size())
        id.append(QVariant());
    for (int k = 0; k < key_cols_.size(); ++k) {
        const int c = FieldIndex(key_cols_[k]);
        if (c >= 0 && !cols_[c].blob)
            id[k] = values.value(c);
    }
    return id;
}

// Takes one of two paths. A simple select of a described table gets a generated fetch with
// identity columns and can be edited. Any other statement runs as written, is read-only and has
// every value loaded.
void xPVXDataSet::Open()
{
    if (Active())
        return;
    xDbLink &link = Link();
    if (SQLText().trimmed().isEmpty())
        throw xError(u"No SQL statement to open"_s);

    table_.clear();
    cols_.clear();
    rows_.clear();
    key_cols_.clear();
    id_mode_ = IdMode::None;

    QString list, tail;
    if (ParseSimpleSelect(&list, &tail)) {
        QStringList wanted;
        if (list != "*"_L1)
            for (const QString &w : list.split(u','))
                wanted.append(w.trimmed());
        const xDbLink *link_id = link_.get();
        const int generation = link.SchemaGeneration();
        // The cached description is reused only for the same link object, schema generation, table
        // and select list.
        if (described_.link == link_id && described_.link && described_.schema_generation == generation &&
            described_.table == table_ && described_.wanted == wanted) {
            cols_ = described_.cols;
            key_cols_ = described_.key_cols;
            keys_unique_ = described_.keys_unique;
            id_mode_ = described_.id_mode;
        } else {
            described_ = {};
            DescribeTable(wanted);
            // A failed description is not cached, so the next Open describes again.
            if (!table_.isEmpty())
                described_ = {link_id, generation, table_, wanted, cols_, key_cols_, keys_unique_, id_mode_};
        }
    }

    if (!table_.isEmpty()) {
        // Only the non-BLOB columns are fetched; BLOBs are read when a row's field is asked for.
        QStringList exprs = IdSelectExprs();
        for (Column &c : cols_) {
            if (c.blob && !prefetch_blobs_)
                continue;
            c.fetch_index = int(exprs.size());
            exprs.append(link.Quote(c.name));
        }
        fetch_sql_ = u"select "_s + exprs.join(u", "_s) + u" from "_s + table_ + tail;
        state_ = State::Browse;
        modified_ = false;
        // A whole table (the facades the database keeps open) is read when its rows are first needed: a
        // facade that is never walked never reads its table. The table and its columns exist (they were
        // just described), so nothing is left that could fail later but the reading itself.
        fetch_pending_ = true;
        // With a tail or parameters the rows are read now, so a bad where clause or parameter
        // fails inside Open. The catch then leaves the dataset inactive.
        if (!tail.trimmed().isEmpty() || !params_.isEmpty()) {
            try {
                FetchRows();
            } catch (...) {
                Close();
                throw;
            }
        }
        // A deferred fetch leaves visible_ empty until FetchRows runs RebuildVisible.
        return;
    } else {
        table_.clear();
        id_mode_ = IdMode::None;
        // Free-form statements take named parameters and report engine errors here.
        QSqlQuery q = link.ExecNamed(SQLText(), params_);
        // A statement that is not a query has already run when this throws.
        if (!q.isSelect())
            throw xError(u"The statement returns no result set"_s);
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const auto t = QMetaType::Type(rec.field(i).metaType().id());
            // Here fetch_index is simply the result position.
            cols_.append({rec.fieldName(i), t, t == QMetaType::QByteArray, i});
        }
        while (q.next()) {
            Row r;
            r.values.resize(cols_.size());
            // Every value is loaded and rows carry no id, so LoadBlob never queries for them.
            r.loaded.fill(true, cols_.size());
            for (int c = 0; c < cols_.size(); ++c)
                r.values[c] = q.value(c);
            rows_.append(std::move(r));
        }
    }
    state_ = State::Browse;
    modified_ = false;
    RebuildVisible();
}

void xPVXDataSet::FetchRows()
{
    // The flag is cleared before the query, so it stays false even when the query throws.
    fetch_pending_ = false;
    QSqlQuery q = Link().ExecNamed(fetch_sql_, params_);
    const int ids = int(IdSelectExprs().size());
    rows_.clear();
    while (q.next()) {
        Row r;
        for (int i = 0; i < ids; ++i)
            r.id.append(q.value(i));
        r.values.resize(cols_.size());
        r.loaded.fill(true, cols_.size());
        for (int c = 0; c < cols_.size(); ++c) {
            // Columns without a fetch position (BLOBs) are left unloaded for LoadBlob.
            if (cols_[c].fetch_index < 0)
                r.loaded[c] = false;
            else
                r.values[c] = q.value(cols_[c].fetch_index);
        }
        rows_.append(std::move(r));
    }
    // Rebuilding also moves the cursor to the first visible row.
    RebuildVisible();
}

void xPVXDataSet::Close()
{
    fetch_pending_ = false;
    if (state_ == State::Edit) {
        // Committing here is safe because the edit's transaction holds only the row lock.
        EndTransaction(true); // releases the lock only: an edit writes nothing before Post
        try {
            ReleaseLockRow();
        } catch (const xError &) {
            // Closing must not fail; a lock row left behind is taken over once this process has ended.
        }
    }
    // sql_, params_ and table_ are kept, so the same statement can be opened again.
    state_ = State::Inactive;
    rows_.clear();
    visible_.clear();
    cols_.clear();
    buf_.clear();
    buf_changed_.clear();
    modified_ = false;
    cur_ = -1;
    eof_ = bof_ = true;
}

void xPVXDataSet::SetActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// ---------------------------------------------------------------------------------------------
// Navigation

// Navigation leaves edit state first: a changed row is posted, an unchanged one dropped.

void xPVXDataSet::First()
{
    RequireActive();
    FetchPending();
    // Leaving Edit or Insert posts when something was written and cancels otherwise. If Post
    // throws, the cursor has not moved.
    if (state_ != State::Browse)
        modified_ ? Post() : Cancel();
    // With no rows, cur_ is -1 and bof_ and eof_ are both true.
    cur_ = visible_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.isEmpty();
}

void xPVXDataSet::Last()
{
    RequireActive();
    FetchPending();
    if (state_ != State::Browse)
        modified_ ? Post() : Cancel();
    cur_ = int(visible_.size()) - 1;
    // Last reports eof_ at once; bof_ is true only when there are no rows.
    eof_ = true;
    bof_ = visible_.isEmpty();
}

void xPVXDataSet::Next()
{
    RequireActive();
    FetchPending();
    if (state_ != State::Browse)
        modified_ ? Post() : Cancel();
    // At the last row Next keeps cur_ and only sets eof_. With two rows, First gives cur_ 0, Next
    // gives 1, and the next Next sets eof_, so a "while not eof" loop sees each row once.
    if (cur_ + 1 < visible_.size()) {
        ++cur_;
        bof_ = false;
        eof_ = false;
    } else {
        eof_ = true;
    }
}

void xPVXDataSet::Prior()
{
    RequireActive();
    FetchPending();
    if (state_ != State::Browse)
        modified_ ? Post() : Cancel();
    // Prior mirrors Next: at the first row it keeps cur_ and only sets bof_.
    if (cur_ > 0) {
        --cur_;
        eof_ = false;
        bof_ = false;
    } else {
        bof_ = true;
    }
}

// Triggers a pending fetch. Returns null when there is no current row; the pointer stays valid
// only until rows_ is changed by a fetch, Post or Delete.
xPVXDataSet::Row *xPVXDataSet::CurrentRow()
{
    FetchPending();
    if (cur_ < 0 || cur_ >= visible_.size())
        return nullptr;
    return &rows_[visible_[cur_]];
}

// Ignores case; with duplicate names the first column wins.
int xPVXDataSet::FieldIndex(const QString &name) const
{
    for (int i = 0; i < cols_.size(); ++i)
        if (cols_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

xField xPVXDataSet::Fields(int index)
{
    RequireActive();
    if (index < 0 || index >= cols_.size())
        throw xError(u"Field index out of range"_s);
    return xField(this, index);
}

xField xPVXDataSet::FieldByName(const QString &name)
{
    RequireActive();
    const int i = FieldIndex(name);
    if (i < 0)
        throw xError(u"Field '%1' not found"_s.arg(name));
    return xField(this, i);
}

// A loaded value is returned from cache. Otherwise one select by the row's identity reads it. A
// row without id, or one no longer stored, yields null, and that null is cached as loaded so it is
// not queried again.
QVariant xPVXDataSet::LoadBlob(Row &row, int col)
{
    if (row.loaded[col])
        return row.values[col];
    QVariant value;
    if (!row.id.isEmpty()) {
        QVariantList params;
        const QString where = IdWhere(row.id, &params);
        QSqlQuery q = Link().Exec(u"select "_s + Link().Quote(cols_[col].name) + u" from "_s + table_ +
                                      u" where "_s + where,
                                  params);
        if (q.next())
            value = q.value(0);
    }
    row.values[col] = value;
    row.loaded[col] = true;
    return value;
}

QVariant xPVXDataSet::ReadValue(int col)
{
    RequireActive();
    // A value set during the edit takes precedence over the stored one.
    if ((state_ == State::Edit || state_ == State::Insert) && buf_changed_.value(col))
        return buf_[col];
    // During an insert, columns not yet set read as null, not as the current row's values.
    if (state_ == State::Insert)
        return QVariant();
    Row *row = CurrentRow();
    if (!row)
        return QVariant();
    return LoadBlob(*row, col);
}

// Converts toward the column's type where that works and otherwise leaves the value for the
// engine. " 42 " for an integer column becomes 42, "abc" stays text, and true becomes 1. A
// date-time for a text column becomes ISO text with milliseconds. Null and invalid values become a
// null QVariant.
QVariant CoerceColumnValue(QMetaType::Type column_type, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (column_type) {
    case QMetaType::QString:
        if (value.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(value.toByteArray());
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().toString(Qt::ISODateWithMs);
        return value.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const qlonglong n = value.toString().trimmed().toLongLong(&ok);
            return ok ? QVariant(n) : value;
        }
        if (value.typeId() == QMetaType::Bool)
            return QVariant(value.toBool() ? 1 : 0);
        return value;
    case QMetaType::QByteArray:
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return value;
    case QMetaType::QDateTime:
        if (value.typeId() == QMetaType::QString) {
            const QDateTime dt = DateTimeOfValue(value);
            return dt.isValid() ? QVariant(dt) : value;
        }
        return value;
    default:
        return value;
    }
}

QVariant xPVXDataSet::Coerce(int col, const QVariant &value) const
{
    return CoerceColumnValue(cols_[col].type, value);
}

// Only the buffer changes; nothing reaches the database before Post. buf_ and buf_changed_ are
// sized by Append and Edit.
void xPVXDataSet::WriteValue(int col, const QVariant &value)
{
    RequireActive();
    if (state_ != State::Edit && state_ != State::Insert)
        throw xError(u"Dataset not in edit or insert mode"_s);
    buf_[col] = Coerce(col, value);
    buf_changed_[col] = true;
    modified_ = true;
}

// ---------------------------------------------------------------------------------------------
// Locate and filter

bool xPVXDataSet::Locate(const QString &columns, const QVariantList &values, int options)
{
    RequireActive();
    FetchPending();
    if (state_ != State::Browse)
        modified_ ? Post() : Cancel();
    QVector<int> idx;
    // Column names are separated by ';', as in "folder_id;doc_id" with two values; empty names are
    // skipped.
    for (const QString &name : columns.split(u';', Qt::SkipEmptyParts)) {
        const int i = FieldIndex(name.trimmed());
        if (i < 0)
            throw xError(u"Field '%1' not found"_s.arg(name.trimmed()));
        idx.append(i);
    }
    if (idx.size() != values.size())
        throw xError(u"Locate: %1 columns but %2 values"_s.arg(idx.size()).arg(values.size()));
    const bool ci = options & kCaseInsensitive;
    const bool partial = options & kPartialKey;
    // Only visible rows are searched, so an active filter hides rows from Locate.
    for (int v = 0; v < visible_.size(); ++v) {
        Row &row = rows_[visible_[v]];
        bool match = true;
        for (int k = 0; k < idx.size() && match; ++k) {
            // BLOB columns are loaded row by row as the search reaches them.
            const QVariant have = LoadBlob(row, idx[k]);
            const QVariant want = values[k];
            // Null matches only null.
            if (want.isNull() || have.isNull()) {
                match = want.isNull() && have.isNull();
            } else if (want.typeId() == QMetaType::QString) {
                const QString h = have.typeId() == QMetaType::QByteArray
                                      ? QString::fromUtf8(have.toByteArray())
                                      : have.toString();
                const auto cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
                match = partial ? h.startsWith(want.toString(), cs) : h.compare(want.toString(), cs) == 0;
            } else {
                // Other values go through CompareValues: a wanted 5 and a stored "5" are equal
                // because both convert and only one is text.
                match = CompareValues(have, want, ci) == 0;
            }
        }
        // The first match becomes current. When nothing matches the cursor stays where it was,
        // though a pending edit has already been posted or cancelled.
        if (match) {
            cur_ = v;
            eof_ = bof_ = false;
            return true;
        }
    }
    return false;
}

// A row passes when every term of at least one group holds. It reads row.values directly, so
// unloaded BLOB columns compare as null. An unknown column throws.
bool xPVXDataSet::PassesFilter(const Row &row, const void *parsed)
{
    const FilterExpr &expr = *static_cast<const FilterExpr *>(parsed);
    if (expr.isEmpty())
        return true;
    for (const auto &group : expr) {
        bool all = true;
        for (const FilterTerm &t : group) {
            const int c = FieldIndex(t.column);
            if (c < 0)
                throw xError(u"Field '%1' not found"_s.arg(t.column));
            const QVariant have = row.values.value(c);
            bool ok;
            if (t.prefix) {
                // The prefix test is case-sensitive; a null value reads as empty text, so it fails
                // "= 'A*'" and passes "<> 'A*'".
                const bool starts = have.toString().startsWith(t.value.toString());
                ok = t.op == "="_L1 ? starts : !starts;
            } else if (have.isNull()) {
                // A null value satisfies only <>: "size = 0" leaves it out, and "size <> 0" keeps
                // it.
                ok = t.op == "<>"_L1;
            } else {
                const int r = CompareValues(have, t.value);
                ok = (t.op == "="_L1 && r == 0) || (t.op == "<>"_L1 && r != 0) || (t.op == "<"_L1 && r < 0) ||
                     (t.op == ">"_L1 && r > 0) || (t.op == "<="_L1 && r <= 0) || (t.op == ">="_L1 && r >= 0);
            }
            if (!ok) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

void xPVXDataSet::RebuildVisible()
{
    visible_.clear();
    // The filter text is parsed on every rebuild.
    const FilterExpr expr = filtered_ ? ParseFilter(filter_) : FilterExpr();
    for (int i = 0; i < rows_.size(); ++i)
        if (expr.isEmpty() || PassesFilter(rows_[i], &expr))
            visible_.append(i);
    // Each rebuild puts the cursor back on the first visible row.
    cur_ = visible_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = visible_.isEmpty();
}

void xPVXDataSet::SetFilter(const QString &expression)
{
    // Parsing here makes a malformed expression throw with the old filter still in place.
    ParseFilter(expression); // refuse a malformed expression now, not at the next move
    filter_ = expression;
    // While rows are still pending, the fetch applies the filter when it reads them.
    if (Active() && filtered_ && !fetch_pending_)
        RebuildVisible();
}

void xPVXDataSet::SetFiltered(bool filtered)
{
    filtered_ = filtered;
    if (Active() && !fetch_pending_)
        RebuildVisible();
}

// ---------------------------------------------------------------------------------------------
// Changes

void xPVXDataSet::Append()
{
    RequireActive();
    // The new row joins the rows read so far, so they are read first.
    FetchPending();
    if (state_ != State::Browse)
        modified_ ? Post() : Cancel();
    // The read-only check comes after the pending edit has been posted or cancelled.
    RequireModifiable();
    buf_ = QVector<QVariant>(cols_.size());
    buf_changed_ = QVector<bool>(cols_.size(), false);
    // modified_ stays false until a value is written, so moving away without writing drops the
    // insert.
    modified_ = false;
    state_ = State::Insert;
}

void xPVXDataSet::Edit()
{
    RequireActive();
    // Calling Edit again during an edit or insert does nothing.
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    RequireModifiable();
    Row *row = CurrentRow();
    if (!row)
        throw xError(u"There is no current record to edit"_s);
    xDbLink &link = Link();
    QVariantList params;
    // The identity is taken from the cached row before the lock is sought.
    const QString where = IdWhere(row->id, &params);

    // A local database marks the record with a lock row in a short transaction instead of holding its
    // write lock while the row is edited (an external editor may run for hours).
    const bool lock_row = UsesLockRows();
    // Begin returns a nesting level for Commit and Rollback. The lock-row path waits at least
    // kLockRowWriteWaitMs.
    const int level = link.Begin(lock_row ? std::max(lock_wait_ms_, kLockRowWriteWaitMs) : lock_wait_ms_);
    try {
        if (lock_row)
            TakeRecordLock(link, table_, RecordKey(*row));
        // Take the row's lock and read it afresh, so the edit starts from what is stored now.
        const QStringList id_exprs = IdSelectExprs();
        QStringList exprs = id_exprs;
        for (const Column &c : cols_)
            if (!c.blob)
                exprs.append(link.Quote(c.name));
        QString sql = u"select "_s + exprs.join(u", "_s) + u" from "_s + table_ + u" where "_s + where;
        // On PostgreSQL and MySQL the row is locked while read; with a zero wait, NOWAIT makes a
        // row locked elsewhere fail at once.
        if (link.engine() == xDbLink::Engine::PostgreSQL || link.engine() == xDbLink::Engine::MySQL)
            sql += lock_wait_ms_ > 0 ? u" FOR UPDATE"_s : u" FOR UPDATE NOWAIT"_s;
        QSqlQuery q = link.Exec(sql, params);
        int found = 0;
        // At most two rows are read: one refreshes the cached row, and a second shows the identity
        // is not unique.
        while (q.next()) {
            if (++found > 1)
                break;
            for (int i = 0; i < id_exprs.size(); ++i)
                row->id[i] = q.value(i);
            int f = int(id_exprs.size());
            for (int c = 0; c < cols_.size(); ++c) {
                // BLOBs are marked unloaded so they are read again after the refresh.
                if (cols_[c].blob) {
                    row->loaded[c] = false;
                    row->values[c] = QVariant();
                } else {
                    row->values[c] = q.value(f++);
                }
            }
        }
        if (found == 0)
            throw xError(u"The record has been changed or deleted by another user"_s);
        if (found > 1)
            throw xError(
                u"More than one row of table %1 matches the current record; it cannot be changed"_s.arg(
                    table_));
        // With a lock row, the transaction commits now so the database write lock is held only
        // briefly; the key is kept so Post, Cancel or Close can remove it.
        if (lock_row) {
            link.Commit(level);
            lock_row_ = RecordKey(*row);
        }
    } catch (...) {
        // Any failure rolls back the lock and the lock row, though the cached row may already show
        // the fresh values.
        link.Rollback(level);
        throw;
    }
    // Without lock rows the transaction holding the row lock stays open until Post, Cancel or
    // Close; 0 means there is nothing to end.
    txn_level_ = lock_row ? 0 : level;
    buf_ = QVector<QVariant>(cols_.size());
    buf_changed_ = QVector<bool>(cols_.size(), false);
    modified_ = false;
    state_ = State::Edit;
}

bool xPVXDataSet::UsesLockRows() const
{
    return lock_rows_ && link_ && link_->engine() == xDbLink::Engine::SQLite;
}

// Joins the identity values with commas: rowid 42 gives "42", and keys (3, 17) give "3,17".
QString xPVXDataSet::RecordKey(const Row &row) const
{
    QStringList parts;
    for (const QVariant &v : row.id)
        parts.append(v.toString());
    return parts.join(u',');
}

void xPVXDataSet::ReleaseLockRow()
{
    if (lock_row_.isEmpty() || !link_)
        return;
    // The key is cleared before the write, so a failed removal is not attempted again by a later
    // Close.
    const QString key = lock_row_;
    lock_row_.clear();
    xDbTransaction txn(*link_, kLockRowWriteWaitMs);
    ReleaseRecordLock(*link_, table_, key);
    txn.Commit();
}

void xPVXDataSet::EndTransaction(bool commit)
{
    // The level is cleared first, so a second call does nothing.
    const int level = txn_level_;
    txn_level_ = 0;
    if (level <= 0 || !link_)
        return;
    if (commit)
        link_->Commit(level);
    else
        link_->Rollback(level);
}

// Writes only the columns set since Append or Edit. An edit becomes an update by identity, and an
// insert adds a new row that becomes current. The in-memory row changes only after the statements
// succeed.
void xPVXDataSet::Post()
{
    RequireActive();
    if (state_ == State::Browse)
        throw xError(u"Dataset not in edit or insert mode"_s);
    xDbLink &link = Link();
    QStringList names;
    QVariantList values;
    QVector<int> changed;
    for (int c = 0; c < cols_.size(); ++c) {
        if (!buf_changed_[c])
            continue;
        changed.append(c);
        names.append(link.Quote(cols_[c].name));
        values.append(buf_[c]);
    }

    if (state_ == State::Edit) {
        Row *row = CurrentRow();
        QVariantList new_id = row->id;
        // With a lock row, the change and the release of the lock are one short transaction.
        std::optional<xDbTransaction> lock_txn;
        if (!lock_row_.isEmpty())
            lock_txn.emplace(link, kLockRowWriteWaitMs);
        // With nothing changed no update runs, but the lock is still released and the transaction
        // ended.
        if (!changed.isEmpty()) {
            QStringList sets;
            for (const QString &n : names)
                sets.append(n + u" = ?"_s);
            QVariantList params = values;
            QString sql = u"update "_s + table_ + u" set "_s + sets.join(u", "_s) + u" where "_s +
                          IdWhere(row->id, &params);
            // An update gives the row a new ctid, and RETURNING reports it so later changes still
            // find the row.
            if (id_mode_ == IdMode::Ctid)
                sql += u" RETURNING CAST(ctid AS text)"_s;
            QSqlQuery q = link.Exec(sql, params);
            if (id_mode_ == IdMode::Ctid) {
                if (!q.next())
                    throw xError(u"The record has been changed or deleted by another user"_s);
                new_id = {q.value(0)};
            } else if (link.engine() != xDbLink::Engine::MySQL && q.numRowsAffected() != 1) {
                // (MySQL counts only rows whose values actually changed; Edit already proved one row.)
                throw xError(u"The record has been changed or deleted by another user"_s);
            }
        }
        if (lock_txn) {
            ReleaseRecordLock(link, table_, lock_row_);
            lock_txn->Commit();
            lock_row_.clear();
        }
        // Without lock rows this commits the Edit transaction, the update included.
        EndTransaction(true);
        for (int c : changed) {
            row->values[c] = buf_[c];
            row->loaded[c] = true;
        }
        // Key columns take their new values, so the row is still found after its key changed.
        row->id = IdFromValues(row->values, new_id);
    } else {
        QString sql;
        // With no column set, every column takes its default; MySQL needs its own syntax for that.
        if (changed.isEmpty()) {
            sql = link.engine() == xDbLink::Engine::MySQL ? u"insert into "_s + table_ + u" () values ()"_s
                                                          : u"insert into "_s + table_ + u" default values"_s;
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks.append(u"?"_s);
            sql = u"insert into "_s + table_ + u" ("_s + names.join(u", "_s) + u") values ("_s +
                  marks.join(u", "_s) + u')';
        }
        if (id_mode_ == IdMode::Ctid)
            sql += u" RETURNING CAST(ctid AS text)"_s;
        QSqlQuery q = link.Exec(sql, values);
        Row r;
        r.values = buf_;
        r.loaded.fill(true, cols_.size());
        if (id_mode_ == IdMode::RowId) {
            // SQLite reports the new rowid through lastInsertId.
            r.id = {q.lastInsertId()};
        } else if (id_mode_ == IdMode::Ctid) {
            if (q.next())
                r.id = {q.value(0)};
        } else {
            // Key identity comes from the inserted values; unset key columns are null, and values
            // the database fills in are not read back.
            r.id = IdFromValues(r.values, QVariantList());
        }
        rows_.append(std::move(r));
        // The new row is shown at the end even if the filter would hide it.
        visible_.append(int(rows_.size()) - 1);
        cur_ = int(visible_.size()) - 1;
        eof_ = bof_ = false;
    }
    buf_.clear();
    buf_changed_.clear();
    modified_ = false;
    state_ = State::Browse;
}

void xPVXDataSet::Cancel()
{
    // The edit's transaction holds the row lock and nothing else of this facade (its change is written
    // only by Post), so ending it is a commit: a rollback would also undo what other facades on the
    // same connection stored meanwhile.
    if (state_ == State::Edit) {
        EndTransaction(true);
        try {
            ReleaseLockRow();
        } catch (const xError &) {
            // Cancel runs while other errors unwind; a lock row it could not remove stays this
            // process's until it ends, and is then taken over as stale.
        }
    }
    // In Browse state Cancel only clears the buffers.
    if (state_ == State::Edit || state_ == State::Insert)
        state_ = State::Browse;
    buf_.clear();
    buf_changed_.clear();
    modified_ = false;
}

void xPVXDataSet::Delete()
{
    RequireActive();
    if (state_ == State::Insert) {
        // Deleting during an insert just drops the unsaved row.
        Cancel();
        return;
    }
    RequireModifiable();
    Row *row = CurrentRow();
    if (!row)
        throw xError(u"There is no current record to delete"_s);
    // A pending edit is dropped before the row is deleted.
    if (state_ == State::Edit)
        Cancel();
    xDbLink &link = Link();
    {
        xDbTransaction txn(link, kDeleteLockWaitMs);
        QVariantList params;
        const QString where = IdWhere(row->id, &params);
        // When the key may not be unique, the delete is refused if it would remove more than one
        // row.
        if (id_mode_ == IdMode::Keys && !keys_unique_) {
            QSqlQuery c = link.Exec(u"select count(*) from "_s + table_ + u" where "_s + where, params);
            const int n = c.next() ? c.value(0).toInt() : 0;
            if (n > 1)
                throw xError(
                    u"More than one row of table %1 matches the current record; it cannot be deleted"_s.arg(
                        table_));
        }
        QSqlQuery q = link.Exec(u"delete from "_s + table_ + u" where "_s + where, params);
        // Exactly one row must go; zero means another user changed or deleted it.
        if (q.numRowsAffected() != 1)
            throw xError(u"The record has been changed or deleted by another user"_s);
        txn.Commit();
    }
    state_ = State::Browse;
    buf_.clear();
    buf_changed_.clear();
    modified_ = false;
    // The row leaves rows_ and visible_, and indices above it shift down. With visible_ [0, 2, 3]
    // and cur_ 1, row 2 goes, visible_ becomes [0, 2], and cur_ 1 now shows the former row 3.
    const int removed = visible_[cur_];
    rows_.removeAt(removed);
    visible_.removeAt(cur_);
    for (int &v : visible_)
        if (v > removed)
            --v;
    if (visible_.isEmpty()) {
        cur_ = -1;
        eof_ = bof_ = true;
    } else if (cur_ >= visible_.size()) {
        cur_ = int(visible_.size()) - 1;
        eof_ = true;
    }
}

void xPVXDataSet::AppendRecord(const QVariantList &values)
{
    Append();
    try {
        // Values are written by position; extra values are ignored and missing ones leave their
        // columns unset.
        for (int i = 0; i < values.size() && i < cols_.size(); ++i)
            WriteValue(i, values[i]);
        Post();
    } catch (...) {
        // Any failure drops the unsaved row before the error propagates.
        Cancel();
        throw;
    }
}

void xPVXDataSet::ExecSQL()
{
    if (SQLText().trimmed().isEmpty())
        throw xError(u"No SQL statement to run"_s);
    // Runs the statement as written; rows, cursor and state are untouched.
    Link().ExecNamed(SQLText(), params_);
}

std::unique_ptr<QIODevice> xPVXDataSet::CreateBlobStream(const xField &field, QIODevice::OpenMode mode)
{
    const bool writes = mode & QIODevice::WriteOnly;
    // Only writing needs edit or insert state; reading works while browsing.
    if (writes && state_ != State::Edit && state_ != State::Insert)
        throw xError(u"Dataset not in edit or insert mode"_s);
    // Reading (or appending) starts from the stored bytes; a write-only stream replaces them.
    QByteArray initial;
    // ReadWrite and Append start from the stored bytes; WriteOnly alone starts empty and replaces
    // them.
    if ((mode & QIODevice::ReadOnly) || (mode & QIODevice::Append))
        initial = field.AsBytes();
    auto stream = std::make_unique<xBlobStream>(field, initial, writes);
    if (!stream->open(mode))
        throw xError(u"Cannot open the BLOB stream of field '%1'"_s.arg(field.Name()));
    return stream;
}

bool TryEdit(xPVXDataSet &ds)
{
    try {
        ds.Edit();
        return true;
    } catch (const xLockError &) {
        ds.Cancel();
        return false;
    }
}
