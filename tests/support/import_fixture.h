// Helpers of the import and clipboard window tests: a new local database with its store and the
// environment the import commands take, disk trees made by the test, and the folders and documents stored.
#pragma once

#include "support/folder_contents.h"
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
        store = std::make_unique<StoreFixture>(
            TestSource{QStringLiteral("sqlite"), DataSourceType::Local, dir, {}});
        env.db = store->db.get();
        env.doc_saver = store->saver.get();
        env.use_compression = compress;
    }

    xDocDatabase &db() const { return *store->db; }
    xDbLink &link() const { return store->link(); }

    QStringList Contents(int folder) const { return FolderContents(link(), folder); }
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
