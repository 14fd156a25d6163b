// Helpers shared by the database tests: connections to a test source and small queries.
#pragma once

#include "core/db/db_link.h"
#include "core/db/doc_typs_table.h"
#include "core/db/schema.h"
#include "support/test_sources.h"

#include <QSqlQuery>
#include <memory>

// A connection of its own to the source (a second "user" of the same database).
inline std::shared_ptr<xDbLink> PrivateLink(const TestSource &s)
{
    return s.db_type == DataSourceType::Local ? xDbLink::LocalPrivate(s.location)
                                              : xDbLink::Server(s.location);
}

// The connection the program's facades use for this source.
inline std::shared_ptr<xDbLink> SharedLink(const TestSource &s)
{
    return s.db_type == DataSourceType::Local ? xDbLink::Local(s.location) : xDbLink::Server(s.location);
}

// First column of the first row of a query.
inline QVariant QueryValue(xDbLink &link, const QString &sql)
{
    QSqlQuery q = link.Exec(sql);
    return q.next() ? q.value(0) : QVariant();
}

inline QStringList QueryColumn(xDbLink &link, const QString &sql)
{
    QStringList out;
    QSqlQuery q = link.Exec(sql);
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}
