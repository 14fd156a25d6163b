// Edits left by runs that ended: the working folders of ended runs, their edit records, the write-back.
#include "core/store/left_edits.h"

#include "core/db/connection.h"
#include "core/db/record_lock.h"
#include "core/shell/paths.h"
#include "core/shell/safe_file.h"
#include "core/store/doc_edit.h"
#include "core/store/doc_saver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

using namespace Qt::StringLiterals;

QString EditRecordDatabase(const xOleDocSaver &saver)
{
    const auto link = saver.content_set().Connection();
    return link ? MaskPasswords(link->Location()) : QString();
}

namespace {

QHash<QString, QString> ReadRecord(const QString &path)
{
    QHash<QString, QString> values;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

// The boot this process runs in: a process id seen again after a reboot is another process.
QString BootId()
{
    QFile f(u"/proc/sys/kernel/random/boot_id"_s);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

// Removes the folder of ended runs once no edit record is left in it.
void RemoveFolderWithoutEdits(const QString &folder)
{
    QDir dir(folder);
    if (dir.entryList({u"*.edit"_s}, QDir::Files | QDir::Hidden).isEmpty())
        dir.removeRecursively();
}

} // namespace

void WriteOwnerRecord(const QString &folder)
{
    const qint64 pid = QCoreApplication::applicationPid();
    WriteFileSafely(QDir(folder).filePath(u".owner"_s), "pid=" + QByteArray::number(pid) +
                                                            "\nstart=" + ProcessStartTime(pid).toUtf8() +
                                                            "\nboot=" + BootId().toUtf8() + "\n");
}

bool OwnerRunning(const QString &folder)
{
    const QHash<QString, QString> owner = ReadRecord(QDir(folder).filePath(u".owner"_s));
    const qint64 pid = owner.value(u"pid"_s).toLongLong();
    if (pid <= 0 || ProcessStartTime(pid) != owner.value(u"start"_s))
        return false;
    // Records written before the boot was noted have none.
    const QString boot = owner.value(u"boot"_s);
    return boot.isEmpty() || boot == BootId();
}

QList<xLeftEdit> SweepWorkingFolders()
{
    QList<xLeftEdit> left;
    QStringList folders;
    // The edits of this version, one folder each; the working folders of runs (and of earlier versions,
    // which kept edits there) in the temporary folder.
    if (const QString edits = EditsFolder(); !edits.isEmpty()) {
        const QDir dir(edits);
        for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders.append(dir.filePath(name));
    }
    const QDir temp(QDir::tempPath());
    for (const QString &name : temp.entryList({u"folioquell-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders.append(temp.filePath(name));
    for (const QString &folder : folders) {
        // A folder without an owner record cannot be told from a running program's: left alone.
        if (!QFileInfo::exists(QDir(folder).filePath(u".owner"_s)) || !QFileInfo(folder).isWritable())
            continue;
        if (OwnerRunning(folder))
            continue; // its program is still running
        const QStringList records = QDir(folder).entryList({u"*.edit"_s}, QDir::Files | QDir::Hidden);
        for (const QString &record_name : records) {
            const QString record = QDir(folder).filePath(record_name);
            const QHash<QString, QString> r = ReadRecord(record);
            xLeftEdit e;
            e.folder = folder;
            e.work_file = record.left(record.size() - 5);
            e.caption = r.value(u"caption"_s);
            e.database = r.value(u"database"_s);
            e.doc_id = r.value(u"doc_id"_s).toInt();
            e.work_time = r.value(u"work_time"_s).toLongLong();
            if (e.doc_id > 0 && QFileInfo::exists(e.work_file) && FileTimeStamp(e.work_file) != e.work_time) {
                left.append(e);
            } else {
                // Nothing was saved into it: nothing to offer.
                QFile::remove(e.work_file);
                QFile::remove(record);
            }
        }
        RemoveFolderWithoutEdits(folder);
    }
    return left;
}

bool WriteBackLeftEdit(xOleDocSaver &saver, const xLeftEdit &edit)
{
    xExternalEdit resumed(saver);
    if (!resumed.Resume(edit.doc_id, edit.work_file, edit.work_time)) {
        DiscardLeftEdit(edit); // the document is gone
        return false;
    }
    const bool updated = resumed.Finish(true);
    QFile::remove(edit.work_file + u".edit"_s);
    RemoveFolderWithoutEdits(edit.folder);
    return updated;
}

void DiscardLeftEdit(const xLeftEdit &edit)
{
    QFile::remove(edit.work_file);
    QFile::remove(edit.work_file + u".edit"_s);
    RemoveFolderWithoutEdits(edit.folder);
}
