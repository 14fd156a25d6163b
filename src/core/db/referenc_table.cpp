// Statements on the referenc table: a document's places, the documents of folders, and their removal.
#include "core/db/referenc_table.h"

#include "core/db/doc_database.h"
#include "core/db/id_lists.h"
#include "core/db/pvx_dataset.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Identifiers per "in (...)" list.
constexpr qsizetype kIdsPerStatement = 200;

} // namespace

// Closing first lets a data set that is already open on other rows be reused. The parameter is
// bound before Open, so the set holds only this document's rows, and a record appended to it
// becomes a new referenc row.
void OpenDocumentReferences(xPVXDataSet &ds, int doc_id)
{
    ds.Close();
    ds.SetSQL(u"select * from referenc where doc_id=:doc"_s);
    ds.SetParam(u"doc"_s, doc_id);
    ds.Open();
}

// Only emptiness is read: Eof straight after opening means no row matched. Duplicate rows of one
// place still give true.
bool HasReference(xDocDatabase &db, int doc_id, int folder_id)
{
    auto ds = db.OpenDataSet(u"select doc_id from referenc where doc_id=:doc and folder_id=:folder"_s,
                             {{u"doc"_s, doc_id}, {u"folder"_s, folder_id}});
    return !ds->Eof();
}

// RecordCount counts rows, not distinct folders. A document with two rows for one folder therefore
// counts 2.
int CountReferences(xDocDatabase &db, int doc_id)
{
    return db.OpenDataSet(u"select * from referenc where doc_id=:doc"_s, {{u"doc"_s, doc_id}})->RecordCount();
}

void InsertReference(xDbLink &link, int doc_id, int folder_id)
{
    link.Exec(u"insert into referenc (folder_id, doc_id) values (?, ?)"_s, {folder_id, doc_id});
}

QList<int> FoldersOfDocument(xDbLink &link, int doc_id)
{
    QList<int> folders;
    QSqlQuery q = link.Exec(u"select folder_id from referenc where doc_id=? order by folder_id"_s, {doc_id});
    while (q.next())
        folders.append(q.value(0).toInt());
    return folders;
}

// Folder ids go out in chunks of at most kIdsPerStatement placeholders. seen drops a document met
// again, even in a later chunk, while docs keeps first-seen order. Example: folders {1,2} with
// rows (1,7), (2,7), (2,9) give [7, 9].
QList<int> DocumentsInFolders(xDbLink &link, const QList<int> &folder_ids)
{
    QList<int> docs;
    QSet<int> seen;
    ForEachIdChunk(folder_ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &ids) {
        QSqlQuery q = link.Exec(u"select doc_id from referenc where folder_id in ("_s + marks + u')', ids);
        while (q.next()) {
            const int d = q.value(0).toInt();
            if (!seen.contains(d)) {
                seen.insert(d);
                docs.append(d);
            }
        }
    });
    return docs;
}

// No deduplication here: each matching row gives one (doc_id, folder_id) pair, chunk after chunk,
// in the order the engine returns them.
QList<std::pair<int, int>> PlacesOfDocuments(xDbLink &link, const QList<int> &doc_ids)
{
    QList<std::pair<int, int>> places;
    ForEachIdChunk(doc_ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &ids) {
        QSqlQuery q =
            link.Exec(u"select doc_id, folder_id from referenc where doc_id in ("_s + marks + u')', ids);
        while (q.next())
            places.append({q.value(0).toInt(), q.value(1).toInt()});
    });
    return places;
}

// Grouped from PlacesOfDocuments, so a document with no row never becomes a key. Each list is
// sorted after grouping because rows arrive in no fixed order. Example: pairs (5,9), (5,2) give
// {5: [2, 9]}.
QHash<int, QList<int>> FoldersOfDocuments(xDbLink &link, const QList<int> &doc_ids)
{
    QHash<int, QList<int>> folders;
    for (const auto &[doc, folder] : PlacesOfDocuments(link, doc_ids))
        folders[doc].append(folder);
    for (QList<int> &f : folders)
        std::sort(f.begin(), f.end());
    return folders;
}

void DeleteReference(xDbLink &link, int doc_id, int folder_id)
{
    link.Exec(u"delete from referenc where doc_id=? and folder_id=?"_s, {doc_id, folder_id});
}

// Each chunk is its own delete statement, so a list of 450 ids runs three deletes on the same
// link.
void DeleteReferencesOfDocuments(xDbLink &link, const QList<int> &doc_ids)
{
    ForEachIdChunk(doc_ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &ids) {
        link.Exec(u"delete from referenc where doc_id in ("_s + marks + u')', ids);
    });
}

void DeleteReferencesInFolders(xDbLink &link, const QList<int> &folder_ids)
{
    ForEachIdChunk(folder_ids, kIdsPerStatement, [&](const QString &marks, const QVariantList &ids) {
        link.Exec(u"delete from referenc where folder_id in ("_s + marks + u')', ids);
    });
}
