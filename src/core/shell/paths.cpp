// Well-known folders of the program.
#include "core/shell/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramDir()
{
    return QCoreApplication::applicationDirPath();
}

QString FindManualPage(const QString &page)
{
    // The same relative path is tried in both places, e.g. page "index.html" gives
    // "help/index.html".
    const QString rel = QString::fromLatin1(kManualFolder) + u'/' + page;
    const QString beside = ProgramDir() + u'/' + rel;
    // A copy beside the program is preferred over an installed one.
    if (QFileInfo::exists(beside))
        return beside;
    // locate returns an empty string when none of the data folders holds the page.
    return QStandardPaths::locate(QStandardPaths::AppDataLocation, rel);
}

QString UserDataDir()
{
    // The folder is derived from the names set by InitApplicationIdentity, so that must run first;
    // a failed mkpath is not reported and the path is returned anyway.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

QString EditsFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules allow only absolute
    // paths there.
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString dir = state + QStringLiteral("/Folioquell/edits");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(dir))
        return {};
    // Owner only: the working files are the user's documents.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}

void InitApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Marlquent"));
    QCoreApplication::setApplicationName(QStringLiteral("Folioquell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FOLIOQUELL_VERSION));
}
