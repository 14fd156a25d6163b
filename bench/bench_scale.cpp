// Benchmark of what a command costs as the database grows: folioquell-cli "ls" of a folder of 10,000
// documents and "info", whole processes (wall and processor time, peak memory), in a database of 10,000
// documents and in one of 100,000 that holds the same folder, beside SQLite's own time for the listing's
// rows. Several builds of the command line can be compared in the same run (--cli PATH, repeatable).
// Prints figures; asserts nothing about speed.
#include "bench_files.h"
#include "bench_util.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Qt::StringLiterals;
using bench::out;

namespace {

QString Figures(const bench::xRun &r)
{
    return u"%1 ms wall, %2 ms cpu, %3 MiB peak%4"_s.arg(r.wall_ms, 7, 'f', 1)
        .arg(r.cpu_ms, 7, 'f', 1)
        .arg(r.peak_mib, 6, 'f', 1)
        .arg(r.exit_code == 0 ? QString() : u" (exit %1)"_s.arg(r.exit_code));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList clis;
    int best = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--cli"_s && i + 1 < args.size())
            clis.append(args[++i]);
        else if (args[i] == u"--best"_s && i + 1 < args.size())
            best = std::max(1, args[++i].toInt());
    }
    if (clis.isEmpty())
        clis.append(QCoreApplication::applicationDirPath() + u"/../bin/folioquell-cli"_s);

    QTemporaryDir work;
    // The programs read settings and data folders of their own, never the user's.
    qputenv("XDG_CONFIG_HOME", work.filePath(u"config"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", work.filePath(u"data"_s).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    struct Size
    {
        const char *label;
        int total;
    };
    for (const Size size :
         {Size{"10,000-document database", 10000}, Size{"100,000-document database", 100000}}) {
        const QString master = work.filePath(u"master%1"_s.arg(size.total));
        QElapsedTimer t;
        t.start();
        bench::MakeDocumentDatabase(master, size.total, 10000);
        out() << "\n" << size.label << " (folder 1 holds 10,000), made in " << t.elapsed() << " ms\n";
        int rows = 0;
        const double sqlite_ms = bench::SqliteListingMs(master, 1, &rows);
        out() << "  SQLite's own time for the folder's " << rows
              << " listing rows: " << QString::number(sqlite_ms, 'f', 1) << " ms\n";
        for (int c = 0; c < clis.size(); ++c) {
            // A fresh copy for every build: a newer one upgrades the database when it first opens it.
            const QString dir = work.filePath(u"db%1_%2"_s.arg(size.total).arg(c));
            QProcess::execute(u"cp"_s, {u"-r"_s, master, dir});
            const QString cli = clis[c];
            out() << "  " << cli << '\n';
            const bench::xRun first = bench::RunChild(cli, {u"--local"_s, dir, u"info"_s});
            out() << "    first info (opens it once) " << Figures(first) << '\n';
            const bench::xRun ls = bench::BestOf(best, cli, {u"--local"_s, dir, u"ls"_s, u"1"_s});
            out() << "    ls 1                       " << Figures(ls) << "  ("
                  << QString::number(ls.wall_ms / sqlite_ms, 'f', 1) << "x SQLite's listing time)\n";
            const bench::xRun info = bench::BestOf(best, cli, {u"--local"_s, dir, u"info"_s});
            out() << "    info                       " << Figures(info) << '\n';
            const bench::xRun version = bench::BestOf(best, cli, {u"--version"_s});
            out() << "    --version (process start)  " << Figures(version) << '\n';
            out().flush();
        }
        QDir(master).removeRecursively();
    }
    return 0;
}
