// Engine limits: the largest document each engine stores and the folder name width.
#include "core/db/db_limits.h"

#include "core/db/db_link.h"
#include "core/shell/errors.h"

#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QSqlQuery>

#include <climits>

using namespace Qt::StringLiterals;

namespace {

// Room left for the other columns of the row and the statement around the value.
constexpr qint64 kRowMargin = 64 * 1024;
// Qt's SQLite binding passes lengths as int.
constexpr qint64 kSqliteBindMax = INT_MAX;
// PostgreSQL refuses a field or a statement over 1 GB; the driver sends bytea as two hex digits per byte.
constexpr qint64 kPostgresStatementMax = 1024LL * 1024 * 1024 - 1;
// doc_refs.doc_size is a 32-bit INTEGER on the servers.
constexpr qint64 kServerSizeColumnMax = INT_MAX;

QMutex g_mutex;
QHash<QString, qint64> g_limits; // by Qt connection name

// SQLite's length limit: zeroblob(n) fails with "string or blob too big" above it, without allocating.
qint64 SqliteLengthLimit(xDbLink &link)
{
    QSqlDatabase db = link.Db();
    auto fits = [&](qint64 n) {
        QSqlQuery q(db);
        return q.exec(u"select length(zeroblob(%1))"_s.arg(n)) && q.next();
    };
    if (fits(kSqliteBindMax))
        return kSqliteBindMax;
    qint64 lo = 0, hi = kSqliteBindMax; // fits(lo), !fits(hi)
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

qint64 AskLimit(xDbLink &link)
{
    switch (link.engine()) {
    case xDbLink::Engine::SQLite:
        return SqliteLengthLimit(link) - kRowMargin;
    case xDbLink::Engine::PostgreSQL:
        return (kPostgresStatementMax - kRowMargin) / 2;
    case xDbLink::Engine::MySQL: {
        QSqlQuery q(link.Db());
        qint64 packet = 16 * 1024 * 1024;
        if (q.exec(u"select @@max_allowed_packet"_s) && q.next())
            packet = q.value(0).toLongLong();
        return std::min(packet, kServerSizeColumnMax) - kRowMargin;
    }
    case xDbLink::Engine::Other:
        break;
    }
    return kServerSizeColumnMax - kRowMargin;
}

QString EngineName(const xDbLink &link)
{
    switch (link.engine()) {
    case xDbLink::Engine::SQLite:
        return u"the local database (SQLite)"_s;
    case xDbLink::Engine::PostgreSQL:
        return u"PostgreSQL"_s;
    case xDbLink::Engine::MySQL:
        return u"MariaDB/MySQL (its max_allowed_packet)"_s;
    case xDbLink::Engine::Other:
        break;
    }
    return u"this data source"_s;
}

} // namespace

qint64 MaxDocumentBytes(xDbLink &link)
{
    const QString key = link.Db().connectionName();
    {
        QMutexLocker lock(&g_mutex);
        if (auto it = g_limits.constFind(key); it != g_limits.constEnd())
            return *it;
    }
    const qint64 limit = std::max<qint64>(0, AskLimit(link));
    QMutexLocker lock(&g_mutex);
    g_limits.insert(key, limit);
    return limit;
}

void CheckDocumentSize(xDbLink &link, qint64 bytes, const QString &what)
{
    DocumentSizeLimit(link).Check(bytes, what);
}

xDocumentSizeLimit DocumentSizeLimit(xDbLink &link)
{
    return {MaxDocumentBytes(link), EngineName(link)};
}

void xDocumentSizeLimit::Check(qint64 bytes, const QString &what) const
{
    if (bytes > max_bytes)
        throw xError(
            u"%1 is too large to store: it needs %2, and %3 holds documents of at most %4. "
            u"Nothing was stored."_s.arg(what, ByteCountText(bytes), engine, ByteCountText(max_bytes)));
}

qint64 StoredSizeBound(qint64 file_bytes)
{
    return file_bytes + file_bytes / 64 + 64 * 1024;
}

int FolderNameWidth(const xDbLink &link)
{
    return link.IsLocal() ? 50 : 30;
}

void CheckFolderName(const xDbLink &link, const QString &name)
{
    const int width = FolderNameWidth(link);
    const qsizetype length = name.toUcs4().size();
    if (length > width)
        throw xError(
            u"The folder name is too long: it has %1 characters, and this database holds at most %2. "
            u"Choose a shorter name."_s.arg(length)
                .arg(width));
}

QString ByteCountText(qint64 bytes)
{
    QString size;
    if (bytes >= 1000LL * 1000 * 1000)
        size = QString::number(double(bytes) / 1e9, 'f', 2) + u" GB"_s;
    else if (bytes >= 1000 * 1000)
        size = QString::number(double(bytes) / 1e6, 'f', 1) + u" MB"_s;
    else
        return u"%1 bytes"_s.arg(bytes);
    QLocale grouped(QLocale::English);
    return size + u" ("_s + grouped.toString(bytes) + u" bytes)"_s;
}
