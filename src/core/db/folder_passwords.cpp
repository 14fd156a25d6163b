// Folder passwords: MD5 digests, setting and changing a folder's password down its sub-tree, and the
// icon states of the tree.
#include "core/db/folder_passwords.h"

#include "core/db/doc_database.h"
#include "core/db/folder_ops.h"
#include "core/shell/errors.h"

#include <QCryptographicHash>
#include <QSet>
#include <QVector>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLockWaitMs = 10000;

void StoreDigest(xDocDatabase &db, int folder_id, const QString &digest)
{
    SetFolderAccess(db, {folder_id}, digest);
}

// Marks the folder as visited, writes the digest to all unvisited children with one
// SetFolderAccess call, then recurses into each child. The shared seen set means each folder is
// written at most once.
void Propagate(xDocDatabase &db, int folder_id, const QString &current, QSet<int> &seen)
{
    seen.insert(folder_id);
    QVector<int> children;
    for (int id : ChildFolderIds(db, folder_id))
        if (!seen.contains(id)) // a parent chain that loops back is followed once
            children.append(id);
    if (children.isEmpty())
        return;
    SetFolderAccess(db, children, current);
    for (int id : children)
        Propagate(db, id, current, seen);
}

} // namespace

// A null text is hashed as zero bytes. The hex digest is ASCII, so reading it as Latin-1 is exact.
CMD5::CMD5(const char *text)
{
    const QByteArray bytes(text, text ? qsizetype(std::strlen(text)) : 0);
    digest_ = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

QString PasswordDigest(const QString &typed)
{
    // The digest depends on the system's 8-bit encoding, so the same typed password can give
    // different digests under different locales.
    const QByteArray bytes = typed.toLocal8Bit();
    return CMD5(bytes.constData()).getMD5Digest();
}

void PropagateFolderPassword(xDocDatabase &db, int folder_id, const QString &current)
{
    QSet<int> seen;
    Propagate(db, folder_id, current, seen);
}

bool SetFolderPassword(xDocDatabase &db, int folder_id, const QString &typed, QString &current)
{
    // Returning before the transaction starts leaves the database and current untouched.
    if (typed.isEmpty())
        return false;
    const QString digest = PasswordDigest(typed);
    xDbTransaction txn(*db.Link(), kLockWaitMs);
    StoreDigest(db, folder_id, digest);
    PropagateFolderPassword(db, folder_id, digest);
    txn.Commit();
    // Assigned only after Commit: if any step throws, the caller's current password stays as it
    // was.
    current = digest;
    return true;
}

xPasswordChange ChangeFolderPassword(xDocDatabase &db, int folder_id, const QString &old_typed,
                                     const QString &new_typed, QString &current)
{
    // Absence of the folder is reported before the old password is checked.
    const std::optional<QString> stored = FolderAccess(db, folder_id);
    if (!stored)
        return xPasswordChange::NoFolder;
    if (PasswordDigest(old_typed) != *stored)
        return xPasswordChange::WrongOld;

    // An empty new password stores an empty digest, which removes the password from the folder and
    // its whole sub-tree.
    const QString digest = new_typed.isEmpty() ? QString() : PasswordDigest(new_typed);
    xDbTransaction txn(*db.Link(), kLockWaitMs);
    StoreDigest(db, folder_id, digest);
    PropagateFolderPassword(db, folder_id, digest);
    txn.Commit();
    // Removing one folder's password does not forget the password other folders show.
    if (!digest.isEmpty())
        current = digest;
    return xPasswordChange::Changed;
}

QHash<int, int> FolderIconStates(xDocDatabase &db, const QString &current)
{
    QHash<int, int> states;
    const QHash<int, QString> digests = FolderAccessDigests(db);
    for (auto it = digests.begin(); it != digests.end(); ++it) {
        const QString &access = it.value();
        // A match with the current password is tested first, so a folder whose digest equals
        // current shows 4. An empty current never gives 4.
        int image = 2;
        if (!current.isEmpty() && access == current)
            image = 4;
        else if (access.trimmed().isEmpty())
            image = 0;
        states.insert(it.key(), image);
    }
    return states;
}
