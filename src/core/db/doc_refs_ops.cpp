// Document entries and their references: the folder listing, names, notes, references, deletion
// (one transaction per deletion).
#include "core/db/doc_refs_ops.h"

#include "core/db/doc_database.h"
#include "core/db/pvx_dataset.h"
#include "core/shell/errors.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

const char *const kDocListingStatement =
    "select doc_refs.folder_id, doc_refs.doc_id as doc_id, doc_refs.doc_name,         doc_refs.doc_type, "
    "doc_refs.notes, doc_refs.d_created, doc_refs.d_modified, doc_refs.l_icon,        doc_refs.s_icon, "
    "doc_refs.compressed, doc_refs.doc_size, doc_refs.printable from doc_refs, referenc where         "
    "doc_refs.doc_id=referenc.doc_id and referenc.folder_id=";

namespace {

constexpr int kDeleteLockWaitMs = 10000;
// Identifiers per "in (...)" list: engines limit the length of an expression.
constexpr int kIdsPerStatement = 200;

void RequireOpen(xDocDatabase &db)
{
    if (!db.IsOpen())
        throw xError(u"No document database is open"_s);
}

QString Num(int n)
{
    return QString::number(n);
}

// The time stamps of a listing. Making a local date-time from its parts asks the C library for the time
// zone's offset each time, which would cost more than reading the rows; the offset of an hour is asked
// once, and the date-times carry it (the same instants, dates and times as local ones).
class xListingTimes
{
public:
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
    QHash<qint64, int> offsets_;
};

} // namespace

QVector<xDocListRow> ListFolderDocuments(xDocDatabase &db, int folder_id)
{
    RequireOpen(db);
    // The listing statement with the columns a list shows, none of its BLOB columns (notes and icons),
    // read straight from the engine: the rows are only passed on, never changed through a record set.
    QSqlQuery q =
        db.Link()->Exec(u"select doc_refs.doc_id as doc_id, doc_refs.doc_name, doc_refs.doc_type, "
                        u"doc_refs.d_created, doc_refs.d_modified, doc_refs.doc_size from doc_refs, "
                        u"referenc where doc_refs.doc_id=referenc.doc_id and referenc.folder_id="_s +
                        Num(folder_id));
    QVector<xDocListRow> rows;
    xListingTimes times;
    while (q.next()) {
        xDocListRow r;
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
    for (qsizetype from = 0; from < doc_ids.size(); from += kIdsPerStatement) {
        QStringList ids;
        for (qsizetype i = from; i < std::min(doc_ids.size(), from + kIdsPerStatement); ++i)
            ids.append(Num(doc_ids[i]));
        QSqlQuery q = db.Link()->Exec(u"select doc_id, l_icon, s_icon from doc_refs where doc_id in ("_s +
                                      ids.join(u',') + u')');
        while (q.next())
            icons.insert(q.value(0).toInt(), IconPair{q.value(1).toByteArray(), q.value(2).toByteArray()});
    }
    return icons;
}

bool ReadEntryChange(xDocDatabase &db, int doc_id, qint64 *size, QDateTime *modified, QDateTime *created)
{
    auto ds =
        db.NewDataSet(u"select doc_size, d_modified, d_created from doc_refs where doc_id="_s + Num(doc_id));
    ds->Open();
    if (ds->Eof())
        return false;
    *size = ds->Fields(0).AsLargeInt();
    *modified = ds->Fields(1).AsDateTime();
    if (created)
        *created = ds->Fields(2).AsDateTime();
    ds->Close();
    return true;
}

bool DocumentExists(xDocDatabase &db, int doc_id)
{
    auto ds = db.NewDataSet(u"select doc_id from doc_refs where doc_id="_s + Num(doc_id));
    ds->Open();
    return !ds->Eof();
}

QString DocumentName(xDocDatabase &db, int doc_id)
{
    auto ds = db.NewDataSet(u"select doc_name from doc_refs where doc_id="_s + Num(doc_id));
    ds->Open();
    return ds->Eof() ? QString() : ds->Fields(0).AsString();
}

void RenameDocument(xDocDatabase &db, int doc_id, const QString &name)
{
    db.ExecSQL(u"update doc_refs set doc_name=:name where doc_id=:id"_s,
               {{u"name"_s, name}, {u"id"_s, doc_id}});
}

QString ReadDocumentNotes(xDocDatabase &db, int doc_id)
{
    auto ds = db.NewDataSet(u"select * from  doc_refs where doc_id="_s + Num(doc_id));
    ds->Open();
    return ds->Eof() ? QString() : ds->FieldByName(u"notes"_s).AsString();
}

bool SaveDocumentNotes(xDocDatabase &db, int doc_id, const QString &notes)
{
    if (!DocumentExists(db, doc_id))
        return false;
    db.ExecSQL(u"update doc_refs set notes=:notes where doc_id=:id"_s,
               {{u"notes"_s, notes.toUtf8()}, {u"id"_s, doc_id}});
    return true;
}

std::optional<DocumentKind> StoredDocumentKind(xDocDatabase &db, int doc_id)
{
    auto ds = db.NewDataSet(u"select name from doc where id="_s + Num(doc_id));
    ds->Open();
    if (ds->Eof())
        return std::nullopt;
    return KindOfClassName(ds->Fields(0).AsString().trimmed());
}

bool HasReference(xDocDatabase &db, int doc_id, int folder_id)
{
    auto ds = db.NewDataSet(u"select doc_id from referenc where doc_id="_s + Num(doc_id) +
                            u" and folder_id="_s + Num(folder_id));
    ds->Open();
    return !ds->Eof();
}

bool CopyReference(xDocDatabase &db, int doc_id, int folder_id)
{
    RequireOpen(db);
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    if (HasReference(db, doc_id, folder_id))
        return false;
    db.ExecSQL(u"insert into referenc (folder_id, doc_id) values (:folder, :doc)"_s,
               {{u"folder"_s, folder_id}, {u"doc"_s, doc_id}});
    txn.Commit();
    return true;
}

int CountReferences(xDocDatabase &db, int doc_id)
{
    auto ds = db.NewDataSet(u"select * from referenc where doc_id="_s + Num(doc_id));
    ds->Open();
    return ds->RecordCount();
}

xDocDeletion DecideDocumentDeletion(xDocDatabase &db, int doc_id, const xAskSeveralReferences &ask)
{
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
    xDbTransaction txn(*db.Link(), kDeleteLockWaitMs);
    if (what == xDocDeletion::ReferenceOnly) {
        db.ExecSQL(u"delete from referenc where (doc_id="_s + Num(doc_id) + u" and folder_id="_s +
                   Num(folder_id) + u')');
    } else {
        db.ExecSQL(u"delete from referenc where doc_id="_s + Num(doc_id));
        db.ExecSQL(u"delete from doc where id="_s + Num(doc_id));
        db.ExecSQL(u"delete from doc_refs where doc_id="_s + Num(doc_id));
    }
    txn.Commit();
}

xDocDeletion DeleteDocument(xDocDatabase &db, int doc_id, int folder_id, const xAskSeveralReferences &ask)
{
    const xDocDeletion what = DecideDocumentDeletion(db, doc_id, ask);
    DeleteDocumentRows(db, doc_id, folder_id, what);
    return what;
}
