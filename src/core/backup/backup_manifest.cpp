// The manifest member of a backup cabinet, as JSON.
#include "core/backup/backup_manifest.h"

#include "core/shell/errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QByteArray xBackupManifest::ToJson() const
{
    QJsonObject o;
    o[u"program"_s] = program;
    o[u"program_version"_s] = program_version;
    o[u"format_version"_s] = format_version;
    o[u"created"_s] = created.toString(Qt::ISODate);
    o[u"source"_s] = source;
    o[u"documents"_s] = documents;
    o[u"folders"_s] = folders;
    o[u"database_member"_s] = database_member;
    // The key is written only for a backup in parts, so the JSON of a backup in one piece has no
    // "database_parts".
    if (!database_parts.isEmpty())
        o[u"database_parts"_s] = QJsonArray::fromStringList(database_parts);
    o[u"database_size"_s] = database_size;
    // The 32-byte digest is stored as 64 hex characters. FromJson turns them back into bytes and
    // refuses any other length.
    o[u"database_sha256"_s] = QString::fromLatin1(sha256.toHex());
    // The key is written only when true. FromJson reads a missing key as false, which is what a
    // backup from an earlier version gives.
    if (database_checked)
        o[u"database_checked"_s] = true;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

xBackupManifest xBackupManifest::FromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // This catches both text that does not parse and JSON whose top level is not an object; error
    // explains only the first case.
    if (!doc.isObject())
        throw xError(u"its description (%1) is not readable: %2"_s.arg(kManifestMember, error.errorString()));
    const QJsonObject o = doc.object();
    xBackupManifest m;
    m.program = o.value(u"program"_s).toString();
    m.program_version = o.value(u"program_version"_s).toString();
    // A missing or non-numeric format reads as -1, which the check below refuses. database_size
    // likewise defaults to -1 so that its absence is caught.
    m.format_version = o.value(u"format_version"_s).toInt(-1);
    m.created = QDateTime::fromString(o.value(u"created"_s).toString(), Qt::ISODate);
    m.source = o.value(u"source"_s).toString();
    m.documents = o.value(u"documents"_s).toInteger();
    m.folders = o.value(u"folders"_s).toInteger();
    m.database_member = o.value(u"database_member"_s).toString();
    for (const QJsonValue &part : o.value(u"database_parts"_s).toArray())
        m.database_parts.append(part.toString());
    m.database_size = o.value(u"database_size"_s).toInteger(-1);
    // Hex that does not decode to exactly 32 bytes fails the size check below.
    m.sha256 = QByteArray::fromHex(o.value(u"database_sha256"_s).toString().toLatin1());
    m.database_checked = o.value(u"database_checked"_s).toBool();
    if (m.format_version < 1)
        throw xError(u"its description (%1) has no format version"_s.arg(kManifestMember));
    if (m.format_version > kFormatVersion)
        throw xError(
            u"it was made by a newer version of the program (backup format %1, this program reads up "
            u"to %2)"_s.arg(m.format_version)
                .arg(kFormatVersion));
    // A parts list containing an empty name is refused along with a missing member name, size or
    // digest.
    if (m.sha256.size() != 32 || m.database_size < 0 || m.database_member.isEmpty() ||
        m.database_parts.contains(QString()))
        throw xError(u"its description (%1) lacks the database's size or digest"_s.arg(kManifestMember));
    return m;
}
