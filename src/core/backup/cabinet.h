// Microsoft Cabinet files read with libmspack (MSZIP, LZX and Quantum, so cabinets of other writers read
// too), a set of cabinets followed from its first cabinet to its last. Reading streams: memory does not
// grow with the size of the members. (Writing: cabinet_writer.h.)
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class xJobControl;

// The cabinets of a set as their headers chain them, from one cabinet on.
struct xCabinetSet
{
    bool readable = false;  // the file is a cabinet
    bool continues = false; // it continues a set that begins with an earlier cabinet
    QStringList files; // its path and the paths of the cabinets that follow it, as far as they are present
    bool complete = false; // the last of files is the last cabinet of the set
    qint64 size = 0;       // bytes of the files
};
// Reads only the headers; a file that is not a cabinet gives readable false. Never throws.
xCabinetSet CabinetSetOf(const QString &path);

class xCabinetReader
{
public:
    struct Member
    {
        QString name;        // the stored name reduced to its file name (no folder parts)
        QString stored_name; // the name as stored
        qint64 size = 0;     // uncompressed bytes
    };

    // Where the cabinet named `name` by the header of the one before it is; empty when it is not there.
    using NextCabinet = std::function<QString(const QString &name)>;

    // Opens the cabinet and the cabinets that follow it in its set (by default looked for beside it under the
    // names their headers give) and reads the members of all of them. Throws xError when a file cannot be
    // read or is not a cabinet, when the cabinet continues an earlier one, or when a cabinet of the set is
    // missing or belongs to another set.
    explicit xCabinetReader(const QString &path, const NextCabinet &next = {});
    ~xCabinetReader();
    xCabinetReader(const xCabinetReader &) = delete;
    xCabinetReader &operator=(const xCabinetReader &) = delete;

    // The cabinet files read, first to last.
    const QStringList &Files() const { return files_; }
    const QList<Member> &Members() const { return members_; }
    // The first member whose reduced name is name (any case), or nullptr.
    const Member *Find(const QString &name) const;

    // Writes the member into folder under its reduced name and returns that file's path (see ExtractJoined).
    QString Extract(const Member &member, const QString &folder, QByteArray *sha256 = nullptr,
                    xJobControl *job = nullptr);
    // Writes the members one after the other into the new file target (a file cut into parts comes back
    // whole), flushed to disk before this returns; with an empty target the members are read and checked
    // without writing anything. *sha256 (when given) receives the digest of all their bytes. Every block's
    // checksum and every member's size is checked. Progress goes to job against the members' total size;
    // job may cancel. Throws xError (xCancelled) naming the cause; a partly written target is removed.
    void ExtractJoined(const QList<const Member *> &members, const QString &target,
                       QByteArray *sha256 = nullptr, xJobControl *job = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QList<Member> members_;
    QStringList files_;
};

// A member name reduced to its file name: everything up to the last "\" or "/" is dropped. Empty for a
// name that would not be a plain file name ("", ".", "..").
QString CabinetMemberFileName(const QString &stored_name);
