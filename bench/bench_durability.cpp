// Benchmark of what durability costs an import: N small documents into a new local database with
// synchronous=NORMAL and a commit per document (the baseline), synchronous=FULL and a commit per document,
// and synchronous=FULL with the import's batched commits (what the program does). Prints figures and
// ratios to the baseline; asserts nothing about speed. The database lies in the current folder (a real
// disk: a RAM file system would make every sync free).
#include "core/db/doc_database.h"
#include "core/db/schema.h"
#include "core/store/doc_create.h"
#include "core/store/doc_saver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    const char *what;
    const char *synchronous;
    bool batched;
};

double Measure(const Run &run, const QStringList &files)
{
    QTemporaryDir dir(QDir::current().filePath(u"bench-durability-XXXXXX"_s));
    CreateDatabase(dir.path(), DataSourceType::Local);
    xDocDatabase db;
    xDbSettings s;
    s.db_path = dir.path();
    db.OpenDatabase(s);
    db.Link()->Exec(u"insert into folders (f_name, f_id, f_parent) values ('Inbox', 1, -1)"_s);
    db.Link()->Exec(u"PRAGMA synchronous="_s + QString::fromLatin1(run.synchronous));
    xOleDocSaver saver(*db.ds_d_cont());
    xDocTarget target{saver, *db.ds_refs(), *db.ds_docs(), false};
    QElapsedTimer t;
    t.start();
    int stored = 0;
    if (run.batched) {
        stored = int(ImportFilesInBatches(target, files, QString(), 1, {}, {}).ids.size());
    } else {
        for (const QString &f : files)
            stored += AddDocumentFromFile(target, f, QString(), 1) > 0;
    }
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("%-44s %6d documents %9.1f ms  %6.2f ms/document\n", run.what, stored, ms, ms / stored);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    QTemporaryDir files_dir(QDir::current().filePath(u"bench-files-XXXXXX"_s));
    QStringList files;
    for (int i = 0; i < n; ++i) {
        const QString path = files_dir.filePath(u"doc%1.pdf"_s.arg(i));
        QPdfWriter w(path);
        QPainter p(&w);
        p.fillRect(QRect(100, 100, 400 + i, 300), Qt::darkBlue);
        p.end();
        files.append(path);
    }
    const double base = Measure({"NORMAL, a commit per document (baseline)", "NORMAL", false}, files);
    const double full = Measure({"FULL, a commit per document", "FULL", false}, files);
    const double batched = Measure({"FULL, batched commits (the program)", "FULL", true}, files);
    std::printf("ratio to the baseline: FULL per document %.2f, FULL batched %.2f\n", full / base,
                batched / base);
    return 0;
}
