// Folder passwords: the MD5 digest of a typed password, setting and changing a folder's password with
// its whole sub-tree, and the icon state every folder shows for the current password.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class xDocDatabase;

// MD5 (RFC 1321) of a zero-terminated text, as 32 lower-case hexadecimal characters.
class CMD5
{
public:
    explicit CMD5(const char *text);
    QString getMD5Digest() const { return digest_; }

private:
    QString digest_;
};

// The digest of a password as typed (its bytes in the system's 8-bit encoding).
QString PasswordDigest(const QString &typed);

// Stores the digest of the typed password in the folder and every folder below it, and makes it the
// current password. An empty password changes nothing and returns false. One transaction.
bool SetFolderPassword(xDocDatabase &db, int folder_id, const QString &typed, QString &current);

enum class xPasswordChange
{
    NoFolder, // no row for the folder: nothing changed
    WrongOld, // the old password does not match: nothing changed
    Changed
};

// Checks the old password against the folder's digest, then stores the new one (an empty new password
// removes it) in the folder and its sub-tree. The current password becomes the new digest, except that
// removing a password keeps the current one. One transaction.
xPasswordChange ChangeFolderPassword(xDocDatabase &db, int folder_id, const QString &old_typed,
                                     const QString &new_typed, QString &current);

// Gives every folder below folder_id (at any depth) the digest `current` (empty removes it).
void PropagateFolderPassword(xDocDatabase &db, int folder_id, const QString &current);

// The icon of every folder for the current password: 4 when its digest equals a non-empty current one,
// 0 without a digest (blanks ignored), 2 otherwise. The selected-state icon is one more.
QHash<int, int> FolderIconStates(xDocDatabase &db, const QString &current);
