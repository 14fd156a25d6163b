// Microsoft Cabinet files: written with libgcab (MSZIP, one folder), read with libmspack (MSZIP, LZX and
// Quantum, so cabinets of other writers read too). Both stream: memory does not grow with member sizes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class xJobControl;

struct xCabMember
{
    QString name; // name inside the cabinet (plain file name)
    QString path; // the file whose bytes it holds
};

// The most a cabinet can hold: its sizes and offsets are 32-bit numbers.
inline constexpr qint64 kCabinetLimit = 0xFFFFFFFFLL;

// Writes a new cabinet at path (which must not exist yet) holding the members in order, MSZIP compressed.
// Reports the bytes written against the members' total through job, which may cancel the writing.
// Throws xError (xCancelled) naming the cause; a partly written file is left for the caller to remove.
void WriteCabinet(const QString &path, const QList<xCabMember> &members, xJobControl *job = nullptr);

class xCabinetReader
{
public:
    struct Member
    {
        QString name;        // the stored name reduced to its file name (no folder parts)
        QString stored_name; // the name as stored
        qint64 size = 0;     // uncompressed bytes
    };

    // Opens the cabinet and reads its member list. Throws xError when the file cannot be read or is not a
    // cabinet.
    explicit xCabinetReader(const QString &path);
    ~xCabinetReader();
    xCabinetReader(const xCabinetReader &) = delete;
    xCabinetReader &operator=(const xCabinetReader &) = delete;

    const QList<Member> &Members() const { return members_; }
    // The first member whose reduced name is name (any case), or nullptr.
    const Member *Find(const QString &name) const;

    // Writes the member into folder under its reduced name and returns that file's path; the file is
    // flushed to disk before this returns. *sha256 (when given) receives the digest of the bytes
    // written. Progress goes to job against the member's size. Throws xError (xCancelled) naming the
    // cause; a partly written file is removed.
    QString Extract(const Member &member, const QString &folder, QByteArray *sha256 = nullptr,
                    xJobControl *job = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QList<Member> members_;
    QString path_;
};

// A member name reduced to its file name: everything up to the last "\" or "/" is dropped. Empty for a
// name that would not be a plain file name ("", ".", "..").
QString CabinetMemberFileName(const QString &stored_name);
