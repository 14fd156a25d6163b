// The manifest member of a backup cabinet: what made it, what it holds and the digest of its database.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Member names inside a backup cabinet.
inline const QString kManifestMember = QStringLiteral("pvx_backup.json");
inline const QString kDatabaseMember = QStringLiteral("pvx.sqlite");

struct xBackupManifest
{
    // Raised when the layout of backups changes; a backup of a newer layout is refused.
    static constexpr int kFormatVersion = 1;

    QString program = QStringLiteral("Folioquell");
    QString program_version;
    int format_version = kFormatVersion;
    QDateTime created;
    QString source; // where the data came from: "local database" or the server's provider label
    qint64 documents = 0;
    qint64 folders = 0;
    QString database_member = kDatabaseMember;
    qint64 database_size = 0;
    QByteArray sha256; // digest of the database member's bytes

    QByteArray ToJson() const;
    // Throws xError when the text is not a manifest of this program or names a newer layout.
    static xBackupManifest FromJson(const QByteArray &json);
};
