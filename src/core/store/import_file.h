// A file about to be imported: checked before it is read (what it is, whether it can be read, its size),
// and reachable even when its name is not valid UTF-8.
#pragma once

#include <QString>

class xImportFile
{
public:
    // Throws xError naming the cause when the file cannot be imported: it does not exist, is a folder, a
    // named pipe, a socket or a device, sits behind a symbolic link loop, or cannot be read. A name that
    // is not valid UTF-8 (given as text holding U+FFFD) is found by its bytes in its folder and reached
    // through a link in work_dir named after it (its bytes read as Latin-1).
    xImportFile(const QString &path, const QString &work_dir);
    ~xImportFile();
    xImportFile(const xImportFile &) = delete;
    xImportFile &operator=(const xImportFile &) = delete;

    // A path the program can open; its file name carries the document's name and extension.
    QString Path() const { return path_; }
    qint64 Size() const { return size_; }

private:
    QString path_;
    QString link_; // the link made for a name that is not UTF-8, removed at the end
    qint64 size_ = 0;
};
