// Diagnostic log "pvx.log": a switch and a file opened at the first logged line.
#include "core/shell/log.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

std::atomic_bool g_enabled{false};

QMutex &LogMutex()
{
    static QMutex m;
    return m;
}

// Kept open until the process ends.
QFile *&LogFile()
{
    static QFile *file = nullptr;
    return file;
}

} // namespace

void LogLine(const QString &text)
{
    if (!g_enabled.load())
        return;
    QMutexLocker lock(&LogMutex());
    QFile *&file = LogFile();
    if (!file) {
        file = new QFile(QStringLiteral("pvx.log"));
        if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            delete file;
            file = nullptr;
            return;
        }
    }
    QByteArray line = text.toLocal8Bit();
    line.append('\n');
    file->write(line);
    file->flush();
}

void SetLogEnabled(bool on)
{
    g_enabled.store(on);
}

bool LogEnabled()
{
    return g_enabled.load();
}

void InitLogFromEnvironment()
{
    if (qEnvironmentVariable("FOLIOQUELL_LOG") == QLatin1String("1"))
        SetLogEnabled(true);
}
