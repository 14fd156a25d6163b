// LibreOffice headless conversions: a run-wide private profile, one conversion at a time, limits and
// cancelling.
#include "core/store/office_convert.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Held for the whole of a conversion, from copying the input until its run folder is removed, so
// that two conversions never share the one profile. ConvertWithLibreOffice takes it by polling
// rather than by blocking.
std::mutex g_office_mutex; // one profile, one conversion at a time
// Counts the conversions of this process. Together with the process id it names each run folder:
// the third conversion of process 4321 works in "office4321-3", so processes that share a work_dir
// never collide.
std::atomic_int g_office_serial{0};

// The profile lives as long as the run: LibreOffice's first start with a new profile takes seconds, later
// ones reuse what it set up.
QString ProfileDir()
{
    // Built on the first call and kept in a function-local static until the process exits, when
    // the QTemporaryDir removes the folder. If the folder cannot be made, the path returned is
    // empty.
    static std::unique_ptr<QTemporaryDir> dir = [] {
        auto d =
            std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(u"folioquell-office-XXXXXX"_s));
        return d;
    }();
    return dir->isValid() ? dir->path() : QString();
}

} // namespace

bool LibreOfficeAvailable()
{
    // Looks soffice up on the PATH on every call; nothing is cached.
    return !QStandardPaths::findExecutable(u"soffice"_s).isEmpty();
}

QString OfficeImportFilter(const QString &ext)
{
    static const std::map<QString, QString> filters = {
        {u"doc"_s, u"MS Word 97"_s},
        {u"docx"_s, u"MS Word 2007 XML"_s},
        {u"rtf"_s, u"Rich Text Format"_s},
        {u"odt"_s, u"writer8"_s},
        {u"xls"_s, u"MS Excel 97"_s},
        {u"xlsx"_s, u"Calc MS Excel 2007 XML"_s},
        {u"ods"_s, u"calc8"_s},
        {u"ppt"_s, u"MS PowerPoint 97"_s},
        {u"pptx"_s, u"Impress MS PowerPoint 2007 XML"_s},
        {u"odp"_s, u"impress8"_s},
    };
    // The extension is lower-cased first, so "DOCX" and "docx" give the same filter. An extension
    // missing from the table gives an empty string.
    const auto it = filters.find(ext.toLower());
    return it == filters.end() ? QString() : it->second;
}

xOfficeOutput ConvertWithLibreOffice(const QString &input_file, const QString &ext, const QString &target,
                                     const QString &work_dir, const xOfficeLimits &limits,
                                     const std::function<bool()> &cancelled)
{
    xOfficeOutput result;
    const QString program = QStandardPaths::findExecutable(u"soffice"_s);
    if (program.isEmpty()) {
        result.error = u"LibreOffice is not installed"_s;
        return result;
    }
    // Deferred so that the loop below can try the lock again and again, checking the cancel
    // request between tries.
    std::unique_lock<std::mutex> lock(g_office_mutex, std::defer_lock);
    // Waiting for an older conversion, a request that is no longer wanted gives up.
    while (!lock.try_lock()) {
        if (cancelled && cancelled()) {
            result.error = u"The conversion was cancelled"_s;
            return result;
        }
        // The 50 ms between tries bounds how late a cancel is noticed while an older conversion
        // holds the lock.
        QThread::msleep(50);
    }
    const QString profile = ProfileDir();
    const QString run_dir = QDir(work_dir).filePath(
        u"office%1-%2"_s.arg(QCoreApplication::applicationPid()).arg(++g_office_serial));
    // The out folder receives only what LibreOffice writes, so every file found there afterwards
    // counts as output.
    QDir().mkpath(run_dir + u"/out"_s);
    // A unique, plain input name: the document's own name may hold anything.
    const QString input = QDir(run_dir).filePath(u"input."_s + ext.toLower());
    if (!QFile::copy(input_file, input)) {
        QDir(run_dir).removeRecursively();
        result.error = u"Cannot copy the document for LibreOffice"_s;
        return result;
    }
    QStringList args{u"-env:UserInstallation=file://"_s + profile,
                     u"--headless"_s,
                     u"--norestore"_s,
                     u"--nolockcheck"_s,
                     u"--nologo"_s,
                     u"--nodefault"_s};
    if (const QString filter = OfficeImportFilter(ext); !filter.isEmpty())
        args << (u"--infilter="_s + filter);
    args << u"--convert-to"_s << target << u"--outdir"_s << QDir(run_dir).filePath(u"out"_s) << input;

    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setWorkingDirectory(run_dir);
    const rlim_t mem = rlim_t(limits.memory_bytes);
    // Runs in the child before soffice is executed, so the address-space limit binds LibreOffice
    // alone and not this process. The result of setrlimit is not checked.
    p.setChildProcessModifier([mem] {
        struct rlimit as_limit = {mem, mem};
        setrlimit(RLIMIT_AS, &as_limit);
    });
    p.start();
    bool given_up = false;
    if (!p.waitForStarted(10000)) {
        result.error = u"LibreOffice could not be started"_s;
        given_up = true;
    } else {
        QDeadlineTimer deadline{std::chrono::seconds(limits.seconds)};
        // Waits in 100 ms slices so that the cancel request and the deadline are checked between
        // them. A process that has ended leaves the loop either way.
        while (!p.waitForFinished(100)) {
            if (p.state() == QProcess::NotRunning)
                break;
            const bool stop = cancelled && cancelled();
            if (stop || deadline.hasExpired()) {
                result.error = stop ? u"The conversion was cancelled"_s
                                    : u"LibreOffice took longer than %1 seconds"_s.arg(limits.seconds);
                given_up = true;
                // Killed, then waited for up to 5 s, before its run folder is removed below.
                p.kill();
                p.waitForFinished(5000);
                break;
            }
        }
    }
    // A run that ended on its own is judged only by what it wrote, even if its exit code reports
    // an error. Any file in out is a result, read in name order. An empty folder gives an error,
    // and the message depends on whether the process crashed.
    if (!given_up) {
        QDir out(QDir(run_dir).filePath(u"out"_s));
        for (const QFileInfo &fi : out.entryInfoList(QDir::Files, QDir::Name)) {
            QFile f(fi.filePath());
            if (f.open(QIODevice::ReadOnly))
                result.files.append(f.readAll());
        }
        if (result.files.isEmpty())
            result.error = p.exitStatus() == QProcess::CrashExit
                               ? u"LibreOffice stopped unexpectedly"_s
                               : u"LibreOffice could not convert the document"_s;
    }
    // Reached on every path after the copy succeeds, so work_dir keeps neither the input copy nor
    // the outputs.
    QDir(run_dir).removeRecursively();
    return result;
}
