// Helpers of the document store tests: a new document database on a test source with the store and one
// folder, small fixture files, and row counts.
#pragma once

#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"
#include "support/db_test_util.h"

#include <QFile>
#include <QImage>
#include <QtTest>
#include <memory>

// The folder new documents go to in these tests.
inline constexpr int kTestFolder = 7;

// A new database on the source, opened as the window opens it, with the store on its doc facade.
struct StoreFixture
{
    std::unique_ptr<xDocDatabase> db;
    std::unique_ptr<xOleDocSaver> saver;

    explicit StoreFixture(const TestSource &s)
    {
        CreateDatabase(s.location, s.db_type);
        db = std::make_unique<xDocDatabase>();
        xDbSettings settings;
        settings.db_type = s.db_type;
        if (s.db_type == DataSourceType::Local)
            settings.db_path = s.location;
        else
            settings.ado_conn_str = s.location;
        db->OpenDatabase(settings);
        link().Exec(QStringLiteral("insert into folders (f_name, f_id, f_parent) values (?, ?, 0)"),
                    {QStringLiteral("Inbox"), kTestFolder});
        saver = std::make_unique<xOleDocSaver>(*db->ds_d_cont());
    }
    ~StoreFixture()
    {
        saver.reset();
        if (db)
            db->CloseDatabase();
    }

    xDbLink &link() const { return *db->Link(); }
    xDocTarget target(bool compress) const { return {*saver, *db->ds_refs(), *db->ds_docs(), compress}; }

    int count(const QString &table) const
    {
        return QueryValue(link(), QStringLiteral("select count(*) from ") + table).toInt();
    }
    // The stored BLOB and compressed flag of doc row id.
    QByteArray blob(int id) const
    {
        QSqlQuery q = link().Exec(QStringLiteral("select document from doc where id=?"), {id});
        return q.next() ? q.value(0).toByteArray() : QByteArray();
    }
    QVariant docValue(int id, const QString &column) const
    {
        QSqlQuery q =
            link().Exec(QStringLiteral("select ") + column + QStringLiteral(" from doc where id=?"), {id});
        return q.next() ? q.value(0) : QVariant();
    }
    QVariant entryValue(int id, const QString &column) const
    {
        QSqlQuery q = link().Exec(
            QStringLiteral("select ") + column + QStringLiteral(" from doc_refs where doc_id=?"), {id});
        return q.next() ? q.value(0) : QVariant();
    }
    // Appends a doc row directly, as another program or an older version may have written it.
    void insertDoc(int id, const QString &name, const QByteArray &document, int compressed) const
    {
        link().Exec(
            QStringLiteral(
                "insert into doc (name, id, document, doc_type, compressed) values (?, ?, ?, '0', ?)"),
            {name, id, document, compressed});
    }
};

inline QString WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// A colourful picture, so that JPEG encoding has something to do.
inline QImage TestPicture(int w = 64, int h = 48)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * y) % 256));
    return img;
}

inline QString WriteImage(const QString &path, const QImage &img, const char *format)
{
    if (!img.save(path, format))
        qFatal("cannot write the image fixture %s", qPrintable(path));
    return path;
}
