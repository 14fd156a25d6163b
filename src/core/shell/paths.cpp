// Well-known folders of the program.
#include "core/shell/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramDir()
{
    return QCoreApplication::applicationDirPath();
}

QString FindManualPage(const QString &page)
{
    const QString rel = QString::fromLatin1(kManualFolder) + u'/' + page;
    const QString beside = ProgramDir() + u'/' + rel;
    if (QFileInfo::exists(beside))
        return beside;
    return QStandardPaths::locate(QStandardPaths::AppDataLocation, rel);
}

QString UserDataDir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

void InitApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Marlquent"));
    QCoreApplication::setApplicationName(QStringLiteral("Folioquell"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FOLIOQUELL_VERSION));
}
