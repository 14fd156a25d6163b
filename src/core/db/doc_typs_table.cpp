// Statements on the doc_typs table: reading the types, the type of an extension, adding the newer
// default types.
#include "core/db/doc_typs_table.h"

#include "core/db/db_link.h"

#include <QSet>

using namespace Qt::StringLiterals;

// Reads the whole table in one query; each row's kind comes from DocTypeKind, given both the
// stored code and that row's own extension.
QList<xDocTypeRow> DocumentTypeRows(xDbLink &link)
{
    QList<xDocTypeRow> rows;
    QSqlQuery q = link.Exec(u"select doc_ext, doc_type, type_name, progid from doc_typs"_s);
    while (q.next()) {
        const QString ext = q.value(0).toString();
        rows.append(
            {ext, DocTypeKind(q.value(1).toInt(), ext), q.value(2).toString(), q.value(3).toString()});
    }
    return rows;
}

std::optional<DocumentKind> DocTypeOfExtension(xDbLink &link, const QString &ext)
{
    QSqlQuery q = link.Exec(u"select doc_type from doc_typs where doc_ext=?"_s, {ext});
    // No row and a code DocTypeKind maps to none give the same answer: none.
    return q.next() ? DocTypeKind(q.value(0).toInt(), ext) : std::nullopt;
}

QList<xDefaultDocType> MissingDocumentTypes(xDbLink &link)
{
    QSet<QString> exts, names;
    for (const xDocTypeRow &row : DocumentTypeRows(link)) {
        // Stored extensions and names are trimmed and upper-cased before comparing, so " .pdf "
        // counts as ".PDF"; a default's extension is compared as it is, its name upper-cased.
        exts.insert(row.ext.trimmed().toUpper());
        names.insert(row.type_name.trimmed().toUpper());
    }
    QList<xDefaultDocType> missing;
    // A default is missing only when neither its extension nor its name matches.
    for (const xDefaultDocType &t : DefaultDocumentTypes())
        if (!exts.contains(t.ext) && !names.contains(t.type_name.toUpper()))
            missing.append(t);
    return missing;
}

void AddDocumentTypes(xDbLink &link, const QList<xDefaultDocType> &types)
{
    xDbTransaction txn(link);
    // Commit is reached only after every insert succeeded; an insert that throws skips it.
    for (const xDefaultDocType &t : types)
        link.Exec(u"insert into doc_typs (doc_ext, doc_type, type_name, progid, use_exted, exted_cmd) "
                  u"values (?, ?, ?, ?, 0, '0')"_s,
                  {t.ext, DocumentKindCode(t.type), t.type_name, t.progid});
    txn.Commit();
}
