// Helpers for the folder and document entry tests: a document database opened on a test source, and
// folders, entries and references written through the record-set facade.
#pragma once

#include "core/db/doc_database.h"
#include "core/db/pvx_dataset.h"
#include "core/db/schema.h"
#include "support/db_test_util.h"

#include <QDateTime>
#include <memory>

// The settings that name the source.
inline xDbSettings SettingsOfSource(const TestSource &s)
{
    xDbSettings settings;
    settings.db_type = s.db_type;
    if (s.db_type == DataSourceType::Local)
        settings.db_path = s.location;
    else
        settings.ado_conn_str = s.location;
    return settings;
}

// A new, empty database at the source, opened as the program opens it.
inline std::unique_ptr<xDocDatabase> OpenNewDatabase(const TestSource &s)
{
    CreateDatabase(s.location, s.db_type);
    auto db = std::make_unique<xDocDatabase>();
    xDbSettings settings = SettingsOfSource(s);
    db->OpenDatabase(settings);
    return db;
}

inline void ExecBound(xDocDatabase &db, const QString &sql, const QVariantHash &params = {})
{
    xPVXDataSet ds(db.db_type());
    ds.SetConnection(db.Link());
    ds.SetSQL(sql);
    ds.SetParams(params);
    ds.ExecSQL();
}

// A folders row as any version of the program could have left it.
inline void AddFolderRow(xDocDatabase &db, int id, int parent, const QString &name)
{
    ExecBound(db, QStringLiteral("insert into folders (f_name, f_id, f_parent) values (:n, :i, :p)"),
              {{QStringLiteral("n"), name}, {QStringLiteral("i"), id}, {QStringLiteral("p"), parent}});
}

// The three rows of a document placed in `folder`, with a small content row.
inline void AddDocumentRows(xDocDatabase &db, int doc_id, int folder, const QString &name, qint64 size = 10,
                            const QByteArray &l_icon = {}, const QByteArray &s_icon = {},
                            const QDateTime &created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)))
{
    ExecBound(db, QStringLiteral("insert into doc (name, id, document, compressed) values (:n, :i, :d, 0)"),
              {{QStringLiteral("n"), QStringLiteral("PVX.Image.1")},
               {QStringLiteral("i"), doc_id},
               {QStringLiteral("d"), QByteArray("content")}});
    ExecBound(
        db,
        QStringLiteral("insert into doc_refs (folder_id, doc_id, doc_name, doc_type, d_created, d_modified, "
                       "l_icon, s_icon, compressed, doc_size, printable) values (:f, :i, :n, :t, :c, :m, "
                       ":l, :s, 0, :z, 0)"),
        {{QStringLiteral("f"), folder},
         {QStringLiteral("i"), doc_id},
         {QStringLiteral("n"), name},
         {QStringLiteral("t"), QStringLiteral("Image")},
         {QStringLiteral("c"), created},
         {QStringLiteral("m"), created.addSecs(60)},
         {QStringLiteral("l"), l_icon},
         {QStringLiteral("s"), s_icon},
         {QStringLiteral("z"), size}});
    ExecBound(db, QStringLiteral("insert into referenc (folder_id, doc_id) values (:f, :i)"),
              {{QStringLiteral("f"), folder}, {QStringLiteral("i"), doc_id}});
}

inline void AddReferenceRow(xDocDatabase &db, int doc_id, int folder)
{
    ExecBound(db, QStringLiteral("insert into referenc (folder_id, doc_id) values (:f, :i)"),
              {{QStringLiteral("f"), folder}, {QStringLiteral("i"), doc_id}});
}

inline int CountRowsWhere(xDocDatabase &db, const QString &table, const QString &where = {})
{
    return QueryValue(*db.Link(), QStringLiteral("select count(*) from ") + table +
                                      (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toInt();
}

// The existing database at the source, opened as a second program opens it (its own connection).
inline std::unique_ptr<xDocDatabase> OpenExistingDatabase(const TestSource &s)
{
    auto db = std::make_unique<xDocDatabase>();
    xDbSettings settings;
    settings.db_type = s.db_type;
    if (s.db_type == DataSourceType::Local)
        settings.db_path = s.location;
    else
        settings.ado_conn_str = s.location;
    db->OpenDatabase(settings);
    return db;
}
