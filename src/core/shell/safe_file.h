// Writing a file so that a failure never leaves it half written: a temporary file beside the target,
// every write checked, synced, then renamed over the target.
#pragma once

#include <QByteArray>
#include <QString>

// Writes a file piece by piece; the target appears (replacing what was there) only at Commit. Any failed
// write, sync or rename throws xError naming the file and the system's reason ("No space left on
// device"), and the target stays as it was. Destroyed without Commit, it removes its temporary file.
// (QFile and QSaveFile report a short write on a full disk as success, so they are not used here.)
class xSafeFileWriter
{
public:
    explicit xSafeFileWriter(const QString &path);
    ~xSafeFileWriter();
    xSafeFileWriter(const xSafeFileWriter &) = delete;
    xSafeFileWriter &operator=(const xSafeFileWriter &) = delete;

    void Write(const char *data, qint64 size);
    void Write(const QByteArray &bytes) { Write(bytes.constData(), bytes.size()); }
    void Commit();

private:
    [[noreturn]] void Fail(int err);

    QString path_;
    QByteArray temp_; // encoded name of the temporary file
    int fd_ = -1;
};

// The whole file at once, as xSafeFileWriter writes it.
void WriteFileSafely(const QString &path, const QByteArray &bytes);
