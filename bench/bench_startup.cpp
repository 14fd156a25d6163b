// Benchmark of the desktop program's start on a database of 10,000 documents and on one of 100,000 that
// holds the same folder: the main window made, shown and its first activation done (the database opened,
// the tree loaded, the last folder selected) until the list of that folder's 10,000 documents has been
// painted with its icons, in the view the settings name. Prints figures; asserts nothing about speed.
#include "bench_util.h"

#include "bench_files.h"
#include "core/shell/reg_vals.h"
#include "ui/docs/doc_list_model.h"
#include "ui/docs/doc_list_view.h"
#include "ui/main/app_windows.h"
#include "ui/main/doc_list_pane.h"
#include "ui/main/main_form.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using bench::out;

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Starts the window on the database in dir with folder 1 selected last time; prints when the window was
// painted and when the list of the folder was.
void Start(const QString &dir, int view_style, const char *label)
{
    xRegValues settings;
    settings.Load();
    WriteDataSourceType(settings, DataSourceType::Local);
    settings.Set(u"db_path"_s, dir);
    settings.Set(u"sel_folder"_s, 1);
    settings.Set(u"ViewStyle"_s, view_style);
    settings.Set(u"win_left"_s, 0);
    settings.Set(u"win_top"_s, 0);
    settings.Set(u"win_right"_s, 1024);
    settings.Set(u"win_bot"_s, 768);

    const double cpu0 = ProcessCpuMs();
    QElapsedTimer t;
    t.start();
    auto form = std::make_unique<Tmain_form>(settings);
    form->AdoptWindows(std::make_unique<AppWindows>());
    DocListView *view = form->docs().docs_view;
    PaintCounter window_paints, list_paints;
    form->installEventFilter(&window_paints);
    view->icons()->viewport()->installEventFilter(&list_paints);
    view->details()->viewport()->installEventFilter(&list_paints);
    form->show();
    qint64 window_ms = -1, list_ms = -1;
    int list_paints_at_fill = -1;
    while (t.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (window_ms < 0 && window_paints.paints > 0)
            window_ms = t.elapsed();
        const int rows = view->model()->rowCount();
        if (rows >= 10000 && list_paints_at_fill < 0)
            list_paints_at_fill = list_paints.paints;
        if (list_paints_at_fill >= 0 && list_paints.paints > list_paints_at_fill) {
            list_ms = t.elapsed();
            break;
        }
    }
    const double cpu = ProcessCpuMs() - cpu0;
    out() << "  " << label << ": window painted after " << window_ms << " ms, list of "
          << view->model()->rowCount() << " painted after " << list_ms << " ms ("
          << QString::number(cpu, 'f', 0) << " ms cpu)\n";
    out().flush();
    form->close();
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer since_start;
    since_start.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", work.filePath(u"config"_s).toLocal8Bit());
    qputenv("XDG_DATA_HOME", work.filePath(u"data"_s).toLocal8Bit());
    QApplication app(argc, argv);
    out() << "QApplication made " << since_start.elapsed() << " ms after the process started\n";

    for (const int total : {10000, 100000}) {
        const QString dir = work.filePath(u"db%1"_s.arg(total));
        bench::MakeDocumentDatabase(dir, total, 10000);
        out() << "Database of " << total << " documents, folder 1 holds 10,000:\n";
        // The first start on a database made before the listing index upgrades it once.
        Start(dir, 0, "first start, large icons");
        Start(dir, 0, "start, large icons      ");
        Start(dir, 3, "start, details          ");
        QDir(dir).removeRecursively();
    }
    return 0;
}
