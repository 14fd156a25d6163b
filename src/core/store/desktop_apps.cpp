// The desktop application of a MIME type and the commands that open a file with it.
// Applications are started directly from their desktop entries so that their processes can be watched.
#include "core/store/desktop_apps.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QStringList EnvDirs(const char *name, const QString &fallback)
{
    QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        value = fallback;
    QStringList dirs;
    for (const QString &d : value.split(u':', Qt::SkipEmptyParts))
        dirs.append(d);
    return dirs;
}

QString ConfigHome()
{
    const QString v = qEnvironmentVariable("XDG_CONFIG_HOME");
    return v.isEmpty() ? QDir::homePath() + u"/.config"_s : v;
}

QString DataHome()
{
    const QString v = qEnvironmentVariable("XDG_DATA_HOME");
    return v.isEmpty() ? QDir::homePath() + u"/.local/share"_s : v;
}

// Folders holding desktop entries, most important first.
QStringList ApplicationDirs()
{
    QStringList dirs{DataHome() + u"/applications"_s};
    for (const QString &d : EnvDirs("XDG_DATA_DIRS", u"/usr/local/share:/usr/share"_s))
        dirs.append(d + u"/applications"_s);
    return dirs;
}

// The desktop entry file of a desktop file id ("org.gnome.eog.desktop"); "a-b.desktop" may also be
// "a/b.desktop" inside an applications folder.
QString DesktopFileOfId(const QString &id)
{
    for (const QString &dir : ApplicationDirs()) {
        const QString direct = dir + u'/' + id;
        if (QFileInfo(direct).isFile())
            return direct;
        QString nested = id;
        nested.replace(u'-', u'/');
        if (QFileInfo(dir + u'/' + nested).isFile())
            return dir + u'/' + nested;
    }
    return {};
}

// The lines of a group of an ini-like file as key -> value, without QSettings' own interpretation
// (which would take ";" and "," as list separators).
QHash<QString, QString> ReadGroup(const QString &path, const QString &group)
{
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return values;
    bool in_group = false;
    const QString header = u'[' + group + u']';
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            in_group = line == header;
            continue;
        }
        if (!in_group || line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !values.contains(line.left(eq).trimmed()))
            values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return values;
}

bool UsableEntry(const QString &path)
{
    const QHash<QString, QString> e = ReadGroup(path, u"Desktop Entry"_s);
    return !e.value(u"Exec"_s).isEmpty() && e.value(u"Hidden"_s) != u"true"_s;
}

// Splits an Exec= value as desktop entries quote it: blanks separate, double quotes group, and inside
// them a backslash escapes the next character.
QStringList SplitExec(const QString &exec)
{
    QStringList args;
    QString cur;
    bool quoted = false, have = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size()) {
                cur += exec.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == u'"') {
            quoted = true;
            have = true;
        } else if (c == u' ' || c == u'\t') {
            if (have || !cur.isEmpty())
                args.append(cur);
            cur.clear();
            have = false;
        } else {
            cur += c;
        }
    }
    if (have || !cur.isEmpty())
        args.append(cur);
    return args;
}

// A shown, usable desktop entry of an applications folder and the MIME types it lists.
struct xListedEntry
{
    QString file;
    QStringList mime_types;
};

// The shown, usable entries of an applications folder, in the folder's order. A file is read again only
// when its size or time changed, since discovery asks about every class in a row.
QList<xListedEntry> ListedEntries(const QString &dir)
{
    struct Cached
    {
        qint64 size = -1;
        QDateTime modified;
        bool listed = false; // shown, usable, and naming types
        QStringList mime_types;
    };
    static QMutex mutex;
    static QHash<QString, Cached> cache;
    QMutexLocker lock(&mutex);
    QList<xListedEntry> entries;
    QDirIterator it(dir, {u"*.desktop"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QFileInfo info = it.fileInfo();
        Cached &c = cache[file];
        if (c.size != info.size() || c.modified != info.lastModified()) {
            const QHash<QString, QString> e = ReadGroup(file, u"Desktop Entry"_s);
            c.size = info.size();
            c.modified = info.lastModified();
            c.mime_types = e.value(u"MimeType"_s).split(u';', Qt::SkipEmptyParts);
            c.listed = !e.value(u"Exec"_s).isEmpty() && e.value(u"Hidden"_s) != u"true"_s &&
                       e.value(u"NoDisplay"_s) != u"true"_s && !c.mime_types.isEmpty();
        }
        if (c.listed)
            entries.append({file, c.mime_types});
    }
    return entries;
}

QString DesktopEntryForExactType(const QString &mime_type)
{
    QStringList lists{ConfigHome() + u"/mimeapps.list"_s};
    for (const QString &d : EnvDirs("XDG_CONFIG_DIRS", u"/etc/xdg"_s))
        lists.append(d + u"/mimeapps.list"_s);
    for (const QString &d : ApplicationDirs())
        lists.append(d + u"/mimeapps.list"_s);
    for (const QString &group : {u"Default Applications"_s, u"Added Associations"_s}) {
        for (const QString &list : lists) {
            const QString ids = ReadGroup(list, group).value(mime_type);
            for (const QString &id : ids.split(u';', Qt::SkipEmptyParts)) {
                const QString file = DesktopFileOfId(id.trimmed());
                if (!file.isEmpty() && UsableEntry(file))
                    return file;
            }
        }
    }
    // No association: any application that says it handles the type.
    for (const QString &dir : ApplicationDirs()) {
        for (const xListedEntry &entry : ListedEntries(dir)) {
            if (entry.mime_types.contains(mime_type))
                return entry.file;
        }
    }
    return {};
}

} // namespace

QString DesktopEntryForMimeType(const QString &mime_type)
{
    if (mime_type.isEmpty())
        return {};
    if (QString entry = DesktopEntryForExactType(mime_type); !entry.isEmpty())
        return entry;
    // Applications may list the type under another of its names (text/rtf for application/rtf).
    const QMimeType type = QMimeDatabase().mimeTypeForName(mime_type);
    if (!type.isValid())
        return {};
    QStringList names = type.aliases();
    names.prepend(type.name());
    for (const QString &name : names) {
        if (name.compare(mime_type, Qt::CaseInsensitive) == 0)
            continue;
        if (QString entry = DesktopEntryForExactType(name); !entry.isEmpty())
            return entry;
    }
    return {};
}

QStringList DesktopEntryCommand(const QString &desktop_file, const QString &file)
{
    const QHash<QString, QString> e = ReadGroup(desktop_file, u"Desktop Entry"_s);
    const QStringList parts = SplitExec(e.value(u"Exec"_s));
    QStringList argv;
    bool placed = false;
    for (const QString &p : parts) {
        if (p == u"%f"_s || p == u"%F"_s || p == u"%u"_s || p == u"%U"_s) {
            if (!placed)
                argv.append(file);
            placed = true;
            continue;
        }
        if (p == u"%i"_s || p == u"%c"_s || p == u"%k"_s)
            continue;
        QString a;
        for (qsizetype i = 0; i < p.size(); ++i) {
            if (p.at(i) == u'%' && i + 1 < p.size()) {
                const QChar code = p.at(++i);
                if (code == u'%')
                    a += u'%';
                else if (code == u'f' || code == u'F' || code == u'u' || code == u'U') {
                    a += file;
                    placed = true;
                }
                // Other field codes are deprecated or say nothing about a file: dropped.
            } else {
                a += p.at(i);
            }
        }
        argv.append(a);
    }
    if (argv.isEmpty())
        return {};
    if (!placed)
        argv.append(file);
    return argv;
}

QStringList EditorCommand(const QString &command, const QString &file)
{
    QStringList argv = QProcess::splitCommand(command);
    if (argv.isEmpty())
        return {};
    argv.append(file);
    return argv;
}

QStringList DesktopOpener(const QString &file)
{
    const QString xdg = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (!xdg.isEmpty())
        return {xdg, file};
    const QString gio = QStandardPaths::findExecutable(u"gio"_s);
    if (!gio.isEmpty())
        return {gio, u"open"_s, file};
    return {};
}
