// Helpers of the import and clipboard window tests: a new local database with its store and the
// environment the import commands take, disk trees made by the test, and the folders and documents stored.
#pragma once

#include "support/store_test_util.h"
#include "ui/import/import_commands.h"

#include <QDir>
#include <QImage>
#include <memory>

struct ImportFixture
{
    std::unique_ptr<StoreFixture> store;
    xImportEnv env;

    explicit ImportFixture(const QString &dir, bool compress = false)
    {
        QDir().mkpath(dir);
        store = std::make_unique<StoreFixture>(TestSource{QStringLiteral("sqlite"), 1, dir, {}});
        env.db = store->db.get();
        env.doc_saver = store->saver.get();
        env.use_compression = compress;
    }

    xDocDatabase &db() const { return *store->db; }
    xDbLink &link() const { return store->link(); }

    // "name/" for a folder, then its sub-folders and documents indented, below folder.
    QStringList Contents(int folder, const QString &prefix = {}) const
    {
        QStringList out;
        QSqlQuery f = link().Exec(
            QStringLiteral("select f_id, f_name from folders where f_parent=? order by f_id"), {folder});
        QList<QPair<int, QString>> subs;
        while (f.next())
            subs.append({f.value(0).toInt(), f.value(1).toString()});
        for (const auto &[id, name] : subs) {
            out.append(prefix + name + QLatin1Char('/'));
            out += Contents(id, prefix + QStringLiteral("  "));
        }
        QSqlQuery d = link().Exec(QStringLiteral("select d.doc_name from doc_refs d, referenc r where "
                                                 "r.folder_id=? and r.doc_id=d.doc_id order by d.doc_id"),
                                  {folder});
        while (d.next())
            out.append(prefix + d.value(0).toString());
        return out;
    }
};

// Files below base (relative paths; "x/" a folder); a ".jpg" holds no picture, a ".png" a real one.
inline QString MakeDiskTree(const QString &base, const QStringList &files)
{
    for (const QString &f : files) {
        const QString path = base + QLatin1Char('/') + f;
        QDir().mkpath(f.endsWith(QLatin1Char('/')) ? path : QFileInfo(path).path());
        if (f.endsWith(QLatin1Char('/')))
            continue;
        if (f.endsWith(QLatin1String(".png")))
            WriteImage(path, TestPicture(), "PNG");
        else
            WriteFile(path,
                      f.endsWith(QLatin1String(".jpg")) ? QByteArray("not a picture") : f.toUtf8() + '\n');
    }
    return base;
}
