// A private XDG environment for tests: data and config folders of the test's own, so that only the desktop
// applications a test installs there (and no application of the machine) handle MIME types.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class XdgApps
{
public:
    XdgApps()
    {
        QDir().mkpath(Applications());
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_DIRS", dir_.filePath(QStringLiteral("none")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", dir_.filePath(QStringLiteral("none")).toUtf8());
    }

    QString Applications() const { return dir_.filePath(QStringLiteral("data/applications")); }

    // Installs the desktop entry id.desktop handling the types; returns its path.
    QString Add(const QString &id, const QStringList &mime_types,
                const QString &exec = QStringLiteral("true %f"), const QString &extra = QString()) const
    {
        const QString path = Applications() + QLatin1Char('/') + id + QStringLiteral(".desktop");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        f.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3;\n%4")
                    .arg(id, exec, mime_types.join(QLatin1Char(';')), extra)
                    .toUtf8());
        return path;
    }
    void Remove(const QString &id) const
    {
        QFile::remove(Applications() + QLatin1Char('/') + id + QStringLiteral(".desktop"));
    }
    QString Path(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};
