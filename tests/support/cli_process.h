// Runs folioquell-cli as a process for the command-line tests, with HOME and the XDG folders inside a
// temporary home so that no real user's settings or data are touched.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct CliResult
{
    int status = -1; // -1: did not finish, or crashed
    QString out;
    QString err;
};

// The environment of a folioquell-cli child: its home and XDG folders inside home.
inline QProcessEnvironment CliEnvironment(const QTemporaryDir &home)
{
    using namespace Qt::StringLiterals;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    return env;
}

inline CliResult RunCliProcess(const QTemporaryDir &home, const QStringList &args)
{
    using namespace Qt::StringLiterals;
    QProcess p;
    p.setProcessEnvironment(CliEnvironment(home));
    p.start(qEnvironmentVariable("FOLIOQUELL_BINARY_DIR") + u"/bin/folioquell-cli"_s, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
