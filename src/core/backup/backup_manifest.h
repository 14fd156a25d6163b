// The manifest member of a backup cabinet: what made it, what it holds and the digest of its database.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Member names inside a backup cabinet.
inline const QString kManifestMember = QStringLiteral("pvx_backup.json");
inline const QString kDatabaseMember = QStringLiteral("pvx.sqlite");

struct xBackupManifest
{
    // Raised when the layout of backups changes; a backup of a newer layout is refused. Layout 2 cuts a
    // database larger than a cabinet folder holds into parts; a backup in one piece stays layout 1, which
    // earlier versions of the program read.
    static constexpr int kFormatVersion = 2;

    QString program = QStringLiteral("Folioquell");
    QString program_version;
    int format_version = kFormatVersion;
    QDateTime created;
    QString source; // where the data came from: "local database" or the server's provider label
    qint64 documents = 0;
    qint64 folders = 0;
    QString database_member = kDatabaseMember; // the database's file name
    QStringList database_parts; // the members holding its bytes in order (layout 2); empty: database_member
    qint64 database_size = 0;
    QByteArray sha256; // digest of the database member's bytes
    // The database passed SQLite's integrity check when the backup was made: a restore whose digest matches
    // has the same bytes and need not check it again (backups of earlier versions are checked).
    bool database_checked = false;

    // The members that hold the database's bytes, in order.
    QStringList DatabaseMembers() const
    {
        return database_parts.isEmpty() ? QStringList{database_member} : database_parts;
    }

    QByteArray ToJson() const;
    // Throws xError when the text is not a manifest of this program or names a newer layout.
    static xBackupManifest FromJson(const QByteArray &json);
};
