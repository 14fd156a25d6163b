// The conversion of the Windows program's dBASE tables: the tables matched to the seven here column by
// column, the values converted where the engines differ, rows that cannot be copied counted with the reason.
#include "core/migrate/windows_db.h"

#include "core/db/db_link.h"
#include "core/db/doc_typs_table.h"
#include "core/db/icon_work_table.h"
#include "core/db/kinds.h"
#include "core/db/schema.h"
#include "core/db/table_rows.h"
#include "core/migrate/dbf_table.h"
#include "core/shell/errors.h"
#include "core/store/content_stored.h"
#include "core/store/icon_maker.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The tables in the order they are copied (small ones first, the contents last), and whether the
// database is one without them.
struct TableSpec
{
    QString name;
    // When false, a missing .dbf is noted and the conversion goes on; for doc_typs the default
    // document types are added in its place.
    bool required;
    QStringList key; // columns that identify a row: a row without them, or a second one, is left out
};

// A function-local static built once; ConvertWindowsTables walks it twice and finds each table's
// spec by its position in the list of opened tables, so the order must not change between the
// passes.
const QList<TableSpec> &Tables()
{
    static const QList<TableSpec> tables{
        {u"counters"_s, true, {}},
        {u"doc_typs"_s, false, {}},
        {u"fastdocs"_s, false, {}},
        {u"folders"_s, true, {u"f_id"_s}},
        {u"referenc"_s, true, {u"folder_id"_s, u"doc_id"_s}},
        {u"doc_refs"_s, true, {u"doc_id"_s}},
        {u"doc"_s, true, {u"id"_s}},
    };
    return tables;
}

// Compares every file name of dir with name ignoring letter case and returns the path with the
// name as stored, e.g. COUNTERS.DBF for counters.dbf; an empty string when nothing matches or dir
// does not exist.
QString FileIn(const QString &dir, const QString &name)
{
    const QStringList entries = QDir(dir).entryList(QDir::Files);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(dir).filePath(e);
    return {};
}

// How one field of a dBASE table reaches its column here.
struct ColumnMap
{
    // An index into Fields(), which is also the index of the field's value in the list Next fills.
    int field;      // in the dBASE record
    QString column; // as the table here names it
    bool text_blob; // a text kept in a BLOB (the notes): from the table's code page to UTF-8
};

// Nulls stay null. A note arrives as a QByteArray from a BLOB field or as a QString from a memo,
// and both leave as UTF-8 bytes. A date becomes that day at 00:00, a bool becomes 1 or 0, and any
// other value passes unchanged.
QVariant Converted(const QVariant &v, const ColumnMap &m, const xDbfTable &t)
{
    if (v.isNull())
        return {};
    if (m.text_blob) {
        const QString text = v.typeId() == QMetaType::QByteArray ? t.Decode(v.toByteArray()) : v.toString();
        return text.toUtf8();
    }
    switch (v.typeId()) {
    case QMetaType::QDate: // a date column of the older levels holds what is a timestamp here
        return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

// Joins the text of the key values with '/', e.g. folder_id 3 and doc_id 17 give "3/17"; an index
// past the end of values gives an empty part.
QString KeyText(const QVariantList &values, const QList<int> &fields)
{
    QStringList parts;
    for (int f : fields)
        parts.append(values.value(f).toString());
    return parts.join(u'/');
}

} // namespace

// Besides the .dbf tables, this holds the .dbt memo files of the three tables that have them; all
// names are lower case so IsWindowsTableFile can compare against name.toLower().
const QStringList &WindowsTableFiles()
{
    static const QStringList files{u"counters.dbf"_s, u"doc.dbf"_s,      u"doc_refs.dbf"_s, u"fastdocs.dbf"_s,
                                   u"folders.dbf"_s,  u"referenc.dbf"_s, u"doc_typs.dbf"_s, u"doc.dbt"_s,
                                   u"doc_refs.dbt"_s, u"fastdocs.dbt"_s};
    return files;
}

bool IsWindowsTableFile(const QString &name)
{
    return WindowsTableFiles().contains(name.toLower());
}

// counters.dbf alone decides: the other required tables are checked only when ConvertWindowsTables
// opens them.
bool HoldsWindowsDatabase(const QString &dir)
{
    return !dir.isEmpty() && !FileIn(dir, u"counters.dbf"_s).isEmpty();
}

namespace {

// The pointer to member picks which count is added over the tables, e.g. copied counts 3 and 5
// give 8.
qint64 Sum(const QList<xConversionReport::Table> &tables, qint64 xConversionReport::Table::*count)
{
    qint64 n = 0;
    for (const xConversionReport::Table &t : tables)
        n += t.*count;
    return n;
}

} // namespace

qint64 xConversionReport::Copied() const
{
    return Sum(tables, &Table::copied);
}

qint64 xConversionReport::Deleted() const
{
    return Sum(tables, &Table::deleted);
}

qint64 xConversionReport::Skipped() const
{
    return Sum(tables, &Table::skipped);
}

// One total line, then one line per table whose deleted and skipped parts appear only when
// non-zero (e.g. "folders: 12 copied, 2 skipped"), then each note on a line of its own.
QString xConversionReport::Summary() const
{
    QStringList lines;
    lines.append(u"%1 document(s) and %2 row(s) in all were copied."_s.arg(documents.size()).arg(Copied()));
    for (const Table &t : tables) {
        QString line = u"%1: %2 copied"_s.arg(t.name).arg(t.copied);
        if (t.deleted)
            line += u", %1 deleted in the Windows program left out"_s.arg(t.deleted);
        if (t.skipped)
            line += u", %1 skipped"_s.arg(t.skipped);
        lines.append(line);
    }
    lines.append(notes);
    return lines.join(u'\n');
}

// Hands on the document, picture and icon lists that ConvertWindowsTables gathered while copying
// doc.
void QueueConversionWork(xDbLink &link, const xConversionReport &report)
{
    AnnounceStoredContent(link, report.documents);
    AnnounceStoredPictures(link, report.pictures);
    QueueIconDrawing(link, report.icons);
}

xConversionReport ConvertWindowsTables(const QString &dir, xDbLink &to,
                                       const std::function<void(qint64, qint64)> &progress)
{
    const QString shown = QDir::toNativeSeparators(dir);
    if (!HoldsWindowsDatabase(dir))
        throw xError(
            u"The folder \"%1\" holds no database of the Windows program (no counters.dbf)."_s.arg(shown));

    // Every table is opened first: a damaged header stops the conversion before anything is written.
    std::vector<std::unique_ptr<xDbfTable>> open;
    // Sum of the header counts, deleted records included, so the progress has its total before any
    // row is read.
    qint64 total = 0;
    xConversionReport report;
    for (const TableSpec &spec : Tables()) {
        const QString file = FileIn(dir, spec.name + u".dbf"_s);
        if (file.isEmpty()) {
            if (spec.required)
                throw xError(
                    u"The database of the Windows program in \"%1\" is incomplete: it has no %2.dbf."_s.arg(
                        shown, spec.name));
            // The null keeps open aligned with Tables(), so index ti in the second loop finds the
            // spec of its own table.
            open.push_back(nullptr);
            continue;
        }
        open.push_back(std::make_unique<xDbfTable>(file));
        total += open.back()->RecordCount();
        if (!open.back()->CodePageKnown())
            report.notes.append(u"%1.dbf names no code page known here; its texts were read as %2."_s.arg(
                spec.name, open.back()->CodePage()));
    }

    // Asked once for the whole conversion; when true, each image or PDF document is also noted in
    // the database for later icon drawing.
    const bool note_icons = HasIconWorkTable(to);
    qint64 done = 0;
    // The largest folder and document identifiers among the copied rows; they stay 0 when a table
    // has no rows.
    qint64 max_folder = 0, max_document = 0;
    for (size_t ti = 0; ti < open.size(); ++ti) {
        const TableSpec &spec = Tables()[int(ti)];
        xConversionReport::Table counts;
        counts.name = spec.name;
        xDbfTable *table = open[ti].get();
        if (!table) {
            if (spec.name == "doc_typs"_L1) {
                AddDocumentTypes(to, DefaultDocumentTypes());
                report.notes.append(u"There was no doc_typs.dbf: the default document types were added."_s);
            } else {
                report.notes.append(u"There was no %1.dbf: the table is left empty."_s.arg(spec.name));
            }
            report.tables.append(counts);
            continue;
        }

        // The fields matched to the columns here by name; the older name SIZE of doc_size too.
        const QStringList columns = TableColumns(to, spec.name);
        QList<ColumnMap> maps;
        for (int f = 0; f < table->Fields().size(); ++f) {
            QString name = table->Fields()[f].name;
            // SIZE is renamed only when the table has no DOC_SIZE of its own, so two fields never
            // map to the same column.
            if (spec.name == "doc_refs"_L1 && name.compare(u"size"_s, Qt::CaseInsensitive) == 0 &&
                table->FieldIndex(u"doc_size"_s) < 0)
                name = u"doc_size"_s;
            QString column;
            // Matches ignoring case and keeps the last match, using the column's spelling here for
            // the appender.
            for (const QString &c : columns)
                if (c.compare(name, Qt::CaseInsensitive) == 0)
                    column = c;
            if (column.isEmpty()) {
                report.notes.append(u"The column %1 of %2.dbf has no place here and was left out."_s.arg(
                    table->Fields()[f].name, spec.name));
                continue;
            }
            const bool text_blob =
                spec.name == "doc_refs"_L1 && column.compare(u"notes"_s, Qt::CaseInsensitive) == 0;
            maps.append({f, column, text_blob});
        }
        // Looked up before any row is read, so a table without its key column stops the conversion
        // with nothing of it appended; a spec with no key checks nothing.
        QList<int> key_fields;
        for (const QString &k : spec.key)
            key_fields.append(table->FieldIndex(k));
        if (key_fields.contains(-1))
            throw xError(u"The table \"%1\" lacks a column of its own (%2)."_s.arg(
                QDir::toNativeSeparators(table->Path()), spec.key.join(u", "_s)));
        // -1 when doc has no NAME field; every document is then taken as an OLE object and goes to
        // neither pictures nor icons.
        const int name_field = table->FieldIndex(u"name"_s);

        QStringList names;
        for (const ColumnMap &m : maps)
            names.append(m.column);
        // The appender's column order is the order of maps, and each row below is built in that
        // same order.
        xRowAppender appender(to, spec.name, names);
        // Keys of rows already copied from this table: the first row with a key is kept, later
        // ones are counted as repeated.
        QSet<QString> seen;
        qint64 keyless = 0, repeated = 0;
        QVariantList values, row;
        while (table->Next(values)) {
            // Counts every record Next returns, including the ones left out below for their key.
            ++done;
            if (progress)
                progress(done, total);
            if (!key_fields.isEmpty()) {
                bool has_key = true;
                // A null in any one key field is enough to leave the row out.
                for (int f : key_fields)
                    has_key = has_key && !values[f].isNull();
                if (!has_key) {
                    ++keyless;
                    continue;
                }
                const QString key = KeyText(values, key_fields);
                if (seen.contains(key)) {
                    ++repeated;
                    continue;
                }
                seen.insert(key);
            }
            row.clear();
            for (const ColumnMap &m : maps)
                row.append(Converted(values[m.field], m, *table));
            appender.Append(row);
            ++counts.copied;
            if (spec.name == "folders"_L1) {
                // key_fields[0] is F_ID here and ID for doc, the only key field of these two
                // tables.
                max_folder = qMax(max_folder, values[key_fields[0]].toLongLong());
            } else if (spec.name == "doc"_L1) {
                const int id = values[key_fields[0]].toInt();
                max_document = qMax<qint64>(max_document, id);
                report.documents.append(id);
                // The NAME value is trimmed because dBASE pads character fields with spaces.
                const DocumentKind kind = name_field >= 0
                                              ? KindOfClassName(values[name_field].toString().trimmed())
                                              : DocumentKind::Ole;
                if (kind == DocumentKind::Image)
                    report.pictures.append(id);
                // Images go to both pictures and icons, PDFs to icons only; other kinds to
                // neither.
                if (kind == DocumentKind::Image || kind == DocumentKind::Pdf) {
                    report.icons.append(id);
                    if (note_icons)
                        NoteIconsLater(to, id);
                }
            }
        }
        // Records the header counts but Next passed as deleted or left out, for the progress's total.
        done += table->RecordCount() - table->RecordNumber();
        counts.deleted = table->DeletedSkipped();
        // Deleted records are counted apart in counts.deleted; skipped holds only the rows left
        // out for a missing or repeated key.
        counts.skipped = keyless + repeated;
        if (keyless)
            report.notes.append(u"%1: %2 row(s) without %3 were left out."_s.arg(spec.name).arg(keyless).arg(
                spec.key.join(u", "_s)));
        if (repeated)
            report.notes.append(
                u"%1: %2 row(s) repeating the %3 of an earlier row were left out."_s.arg(spec.name)
                    .arg(repeated)
                    .arg(spec.key.join(u", "_s)));
        report.tables.append(counts);
    }

    // New identifiers must never repeat those of the converted folders and documents.
    if (RaiseCounter(to, u"folders_counter"_s, max_folder + 1))
        report.notes.append(
            u"The folder counter was raised to %1, past the folders there are."_s.arg(max_folder + 1));
    if (RaiseCounter(to, u"documents_counter"_s, max_document + 1))
        report.notes.append(
            u"The document counter was raised to %1, past the documents there are."_s.arg(max_document + 1));
    // A last call with done equal to total, so the progress reaches its end even when done fell
    // short of it.
    if (progress)
        progress(total, total);
    return report;
}
