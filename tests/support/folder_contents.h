// Helper of the import tests: what a folder holds, as lines ("name/" for a folder with its contents
// indented below it, then the documents' names), read straight from the tables.
#pragma once

#include "core/db/db_link.h"

#include <QSqlQuery>
#include <QStringList>

inline QStringList FolderContents(xDbLink &link, int folder, const QString &prefix = {})
{
    QStringList out;
    QSqlQuery f = link.Exec(QStringLiteral("select f_id, f_name from folders where f_parent=? order by f_id"),
                            {folder});
    QList<QPair<int, QString>> subs;
    while (f.next())
        subs.append({f.value(0).toInt(), f.value(1).toString()});
    for (const auto &[id, name] : subs) {
        out.append(prefix + name + QLatin1Char('/'));
        out += FolderContents(link, id, prefix + QStringLiteral("  "));
    }
    QSqlQuery d =
        link.Exec(QStringLiteral("select d.doc_name from doc_refs d, referenc r where r.folder_id=? "
                                 "and r.doc_id=d.doc_id order by d.doc_id"),
                  {folder});
    while (d.next())
        out.append(prefix + d.value(0).toString());
    return out;
}
