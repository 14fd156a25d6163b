// Document entries and their references: the folder listing, names, notes, references, deletion
// (one transaction per deletion).
#include "core/db/doc_refs_ops.h"

#include "core/db/doc_database.h"
#include "core/db/doc_table.h"
#include "core/db/id_lists.h"
#include "core/db/pvx_dataset.h"
#include "core/db/referenc_table.h"
#include "core/shell/errors.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

// The statement ends at "referenc.folder_id=", so a caller appends the folder's id. It lists one
// row per reference, including the notes and icon columns.
const char *const kDocListingStatement =
    "select doc_refs.folder_id, doc_refs.doc_id as doc_id, doc_refs.doc_name,         doc_refs.doc_type, "
    "doc_refs.notes, doc_refs.d_created, doc_refs.d_modified, doc_refs.l_icon,        doc_refs.s_icon, "
    "doc_refs.compressed, doc_refs.doc_size, doc_refs.printable from doc_refs, referenc where         "
    "doc_refs.doc_id=referenc.doc_id and referenc.folder_id=";

namespace {

// The lock wait passed to Begin by copy, move and delete, so each waits up to ten seconds for
// another connection's locks before failing with xLockError.
constexpr int kDeleteLockWaitMs = 10000;
// Identifiers per "in (...)" list: engines limit the length of an expression.
constexpr int kIdsPerStatement = 200;
// Search results are read this many at a time.
constexpr int kResultIdsPerStatement = 500;

// Checked before db.Link() is dereferenced, since the link is null while no database is open.
void RequireOpen(xDocDatabase &db)
{
    if (!db.IsOpen())
        throw xError(u"No document database is open"_s);
}

// The time stamps of a listing. Making a local date-time from its parts asks the C library for the time
// zone's offset each time, which would cost more than reading the rows; the offset of an hour is asked
// once, and the date-times carry it (the same instants, dates and times as local ones).
class xListingTimes
{
public:
    // Only a string in plain ISO form takes the fast path; any other value goes through
    // DateTimeOfValue. The key is the hour counted from Julian day zero, and the offset is taken
    // at half past that hour. Rows at 10:05 and 10:55 on one day share a key and cost one offset
    // lookup.
    QDateTime Of(const QVariant &value)
    {
        QDate date;
        QTime time;
        if (value.typeId() != QMetaType::QString || !PlainIsoDateTime(value.toString(), &date, &time))
            return DateTimeOfValue(value);
        const qint64 hour = date.toJulianDay() * 24 + time.hour();
        auto it = offsets_.constFind(hour);
        if (it == offsets_.cend())
            it = offsets_.insert(hour, QDateTime(date, QTime(time.hour(), 30)).offsetFromUtc());
        return QDateTime(date, time, Qt::OffsetFromUTC, *it);
    }

private:
    // Offset from UTC in seconds for each hour already seen. It lives only as long as one listing.
    QHash<qint64, int> offsets_;
};

} // namespace

QVector<xDocListRow> ListFolderDocuments(xDocDatabase &db, int folder_id)
{
    // The statement below uses the link's default forward-only query, so the rows are read once,
    // in the engine's order. A document with two references in the same folder appears twice.
    RequireOpen(db);
    // The listing statement with the columns a list shows, none of its BLOB columns (notes and icons),
    // read straight from the engine: the rows are only passed on, never changed through a record set.
    QSqlQuery q =
        db.Link()->Exec(u"select doc_refs.doc_id as doc_id, doc_refs.doc_name, doc_refs.doc_type, "
                        u"doc_refs.d_created, doc_refs.d_modified, doc_refs.doc_size from doc_refs, "
                        u"referenc where doc_refs.doc_id=referenc.doc_id and referenc.folder_id=?"_s,
                        {folder_id});
    QVector<xDocListRow> rows;
    xListingTimes times;
    while (q.next()) {
        xDocListRow r;
        // The column indexes follow the order of the select list.
        r.doc_id = q.value(0).toInt();
        r.name = q.value(1).toString();
        r.type = q.value(2).toString();
        r.created = times.Of(q.value(3));
        r.modified = times.Of(q.value(4));
        r.size = q.value(5).toLongLong();
        rows.append(std::move(r));
    }
    return rows;
}

QHash<int, IconPair> ReadDocumentIcons(xDocDatabase &db, const QList<int> &doc_ids)
{
    RequireOpen(db);
    QHash<int, IconPair> icons;
    // The ids go in chunks of at most 200 placeholders. An id with no row gets no entry in the
    // result.
    ForEachIdChunk(doc_ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &ids) {
        QSqlQuery q = db.Link()->Exec(
            u"select doc_id, l_icon, s_icon from doc_refs where doc_id in ("_s + marks + u')', ids);
        while (q.next())
            icons.insert(q.value(0).toInt(), IconPair{q.value(1).toByteArray(), q.value(2).toByteArray()});
    });
    return icons;
}

bool ReadEntryChange(xDocDatabase &db, int doc_id, qint64 *size, QDateTime *modified, QDateTime *created)
{
    // With no row, the function returns false and leaves every output untouched. size and modified
    // must point somewhere; created may be null.
    auto ds = db.OpenDataSet(u"select doc_size, d_modified, d_created from doc_refs where doc_id=:id"_s,
                             {{u"id"_s, doc_id}});
    if (ds->Eof())
        return false;
    *size = ds->Fields(0).AsLargeInt();
    *modified = ds->Fields(1).AsDateTime();
    if (created)
        *created = ds->Fields(2).AsDateTime();
    ds->Close();
    return true;
}

std::optional<xDocListRow> ReadDocumentEntry(xDocDatabase &db, int doc_id)
{
    // The icon and notes columns are not read; doc_id comes from the argument, not the row.
    auto ds = db.OpenDataSet(
        u"select doc_name, doc_type, doc_size, d_created, d_modified from doc_refs where doc_id=:id"_s,
        {{u"id"_s, doc_id}});
    if (ds->Eof())
        return std::nullopt;
    xDocListRow row;
    row.doc_id = doc_id;
    row.name = ds->Fields(0).AsString();
    row.type = ds->Fields(1).AsString();
    row.size = ds->Fields(2).AsLargeInt();
    row.created = ds->Fields(3).AsDateTime();
    row.modified = ds->Fields(4).AsDateTime();
    ds->Close();
    return row;
}

bool DocumentExists(xDocDatabase &db, int doc_id)
{
    return !db.OpenDataSet(u"select doc_id from doc_refs where doc_id=:id"_s, {{u"id"_s, doc_id}})->Eof();
}

QString DocumentName(xDocDatabase &db, int doc_id)
{
    auto ds = db.OpenDataSet(u"select doc_name from doc_refs where doc_id=:id"_s, {{u"id"_s, doc_id}});
    // A missing document and an empty name both give an empty string here.
    return ds->Eof() ? QString() : ds->Fields(0).AsString();
}

// This overload works on a bare link without a record set, and tells a missing row apart (nullopt)
// from an empty name.
std::optional<QString> DocumentName(xDbLink &link, int doc_id)
{
    QSqlQuery q = link.Exec(u"select doc_name from doc_refs where doc_id=?"_s, {doc_id});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

void RenameDocument(xDocDatabase &db, int doc_id, const QString &name)
{
    db.ExecSQL(u"update doc_refs set doc_name=:name where doc_id=:id"_s,
               {{u"name"_s, name}, {u"id"_s, doc_id}});
}

QString ReadDocumentNotes(xDocDatabase &db, int doc_id)
{
    // The whole row is read, including the icons, to reach the notes column by name.
    auto ds = db.OpenDataSet(u"select * from  doc_refs where doc_id=:id"_s, {{u"id"_s, doc_id}});
    return ds->Eof() ? QString() : ds->FieldByName(u"notes"_s).AsString();
}

bool SaveDocumentNotes(xDocDatabase &db, int doc_id, const QString &notes)
{
    // A missing document returns false without writing. The notes are stored as UTF-8 bytes.
    if (!DocumentExists(db, doc_id))
        return false;
    db.ExecSQL(u"update doc_refs set notes=:notes where doc_id=:id"_s,
               {{u"notes"_s, notes.toUtf8()}, {u"id"_s, doc_id}});
    return true;
}

std::optional<DocumentKind> StoredDocumentKind(xDocDatabase &db, int doc_id)
{
    const std::optional<QString> class_name = DocClassName(db, doc_id);
    if (!class_name)
        return std::nullopt;
    // The stored class name is trimmed before it is matched to a kind. A missing name gives
    // nullopt.
    return KindOfClassName(class_name->trimmed());
}

namespace {

// Inside the transaction that places a document: it must still be there, else the place would list nothing.
void RequireEntry(xDocDatabase &db, int doc_id)
{
    if (!DocumentExists(db, doc_id))
        throw xError(
            u"The document %1 is no longer in the database (another user may have deleted it)"_s.arg(doc_id));
}

} // namespace

bool CopyReference(xDocDatabase &db, int doc_id, int folder_id)
{
    RequireOpen(db);
    // The transaction opens before the check, so the check and the insert happen together. An
    // early return leaves txn uncommitted, and its destructor rolls back.
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    if (HasReference(db, doc_id, folder_id))
        return false;
    RequireEntry(db, doc_id);
    InsertReference(*db.Link(), doc_id, folder_id);
    txn.Commit();
    return true;
}

bool MoveReference(xDocDatabase &db, int doc_id, int from_folder, int to_folder)
{
    RequireOpen(db);
    if (from_folder == to_folder)
        return false;
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    if (!HasReference(db, doc_id, from_folder))
        return false;
    RequireEntry(db, doc_id);
    // If the document is already in the target folder, only the old reference is removed. The two
    // places merge into one.
    if (!HasReference(db, doc_id, to_folder))
        InsertReference(*db.Link(), doc_id, to_folder);
    DeleteReference(*db.Link(), doc_id, from_folder);
    txn.Commit();
    return true;
}

QList<int> DocumentsInSeveralFolders(xDocDatabase &db, const QList<int> &doc_ids)
{
    RequireOpen(db);
    const QHash<int, QList<int>> places = FoldersOfDocuments(*db.Link(), doc_ids);
    QList<int> several;
    // The result keeps the order of doc_ids; an id given twice can appear twice.
    for (int id : doc_ids)
        if (places.value(id).size() > 1)
            several.append(id);
    return several;
}

xDocDeletion DecideDocumentDeletion(xDocDatabase &db, int doc_id, const xAskSeveralReferences &ask)
{
    // This runs outside any transaction. Zero references delete nothing, one deletes the whole
    // document, and more ask the callback with the name; with no callback, nothing is deleted.
    const int refs = CountReferences(db, doc_id);
    if (refs == 0)
        return xDocDeletion::Nothing;
    if (refs == 1)
        return xDocDeletion::Everything;
    return ask ? ask(DocumentName(db, doc_id)) : xDocDeletion::Nothing;
}

void DeleteDocumentRows(xDocDatabase &db, int doc_id, int folder_id, xDocDeletion what)
{
    if (what == xDocDeletion::Nothing)
        return;
    RequireOpen(db);
    // Every delete below is in one transaction, so if any step fails, none of the rows go.
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    xDbLink &link = *db.Link();
    if (what == xDocDeletion::ReferenceOnly) {
        DeleteReference(link, doc_id, folder_id);
    } else {
        // References go first, then the content rows, then the entry itself, all in the same
        // transaction.
        DeleteReferencesOfDocuments(link, {doc_id});
        DeleteDocRows(link, {doc_id});
        DeleteEntries(link, {doc_id});
    }
    txn.Commit();
}

xDocDeletion DeleteDocument(xDocDatabase &db, int doc_id, int folder_id, const xAskSeveralReferences &ask)
{
    // The question is asked before DeleteDocumentRows opens its transaction, so no lock is held
    // while ask waits for an answer.
    const xDocDeletion what = DecideDocumentDeletion(db, doc_id, ask);
    DeleteDocumentRows(db, doc_id, folder_id, what);
    return what;
}

void DeleteEntries(xDbLink &link, const QList<int> &doc_ids)
{
    // This opens no transaction of its own; callers such as DeleteDocumentRows supply one.
    ForEachIdChunk(doc_ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &ids) {
        link.Exec(u"delete from doc_refs where doc_id in ("_s + marks + u')', ids);
    });
}

void OpenEntryRow(xPVXDataSet &ds, int doc_id)
{
    // The set is closed before its statement and parameter change, then opened on the new row.
    ds.Close();
    ds.SetSQL(u"select * from doc_refs where doc_id=:id"_s);
    ds.SetParam(u"id"_s, doc_id);
    ds.Open();
}

std::optional<QList<xEntryColumn>> ReadEntryColumns(xDocDatabase &db, int doc_id)
{
    auto ds = db.OpenDataSet(u"select * from doc_refs where doc_id=:id"_s, {{u"id"_s, doc_id}});
    if (ds->RecordCount() == 0)
        return std::nullopt;
    QList<xEntryColumn> columns;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const xField f = ds->Fields(i);
        // Each column gives its name, its text and the length of its bytes.
        columns.append({f.Name(), f.AsString(), f.AsBytes().size()});
    }
    return columns;
}

void WriteEntryIcons(xDbLink &link, int doc_id, const IconPair &icons)
{
    // The values are bound in the order of the placeholders: large icon, small icon, then doc_id.
    link.Exec(u"update doc_refs set l_icon = ?, s_icon = ? where doc_id = ?"_s,
              {icons.large, icons.small, doc_id});
}

QVector<xDocListRow> SearchResultRows(const std::shared_ptr<xDbLink> &link, const QList<int> &ids)
{
    QHash<int, xDocListRow> rows;
    // Each chunk of up to 500 ids gets a fresh record set on the given link, so this can run on a
    // link other than the window's.
    ForEachNamedIdChunk(ids, kResultIdsPerStatement, [&](const QString &marks, const QVariantHash &params) {
        xPVXDataSet ds(link->SourceType());
        ds.SetConnection(link);
        ds.SetSQL(u"select doc_id, doc_name, doc_type, doc_size, d_created, d_modified, s_icon from doc_refs "
                  u"where doc_id in ("_s +
                  marks + u')');
        ds.SetParams(params);
        ds.Open();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            xDocListRow r;
            r.doc_id = ds.Fields(0).AsInteger();
            r.name = ds.Fields(1).AsString();
            r.type = ds.Fields(2).AsString();
            r.size = ds.Fields(3).AsLargeInt();
            r.created = ds.Fields(4).AsDateTime();
            r.modified = ds.Fields(5).AsDateTime();
            r.s_icon = ds.Fields(6).AsBytes();
            rows.insert(r.doc_id, std::move(r));
        }
    });
    QVector<xDocListRow> out;
    out.reserve(ids.size());
    // The output follows the order of ids and drops ids with no row. An id given twice appears
    // twice: ids 7, 3, 7 with 3 missing give 7, 7.
    for (int id : ids)
        if (rows.contains(id))
            out.append(rows.value(id));
    return out;
}
