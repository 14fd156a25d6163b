// Identifiers written into "in (...)" lists: numbers only, so they go into the statement text, a bounded
// number per statement.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Documents named in one query's "in (...)" list at the most.
inline constexpr qsizetype kIdsInSql = 500;

// "1,2,3" for the identifiers.
inline QString IdList(const QList<int> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts.append(QString::number(id));
    return parts.join(u',');
}
