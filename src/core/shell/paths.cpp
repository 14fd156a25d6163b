// Well-known folders of the program.
#include "core/shell/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString ProgramDir()
{
    return QCoreApplication::applicationDirPath();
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
