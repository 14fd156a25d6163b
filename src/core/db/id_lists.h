// Identifiers given to "in (...)" lists as bound values, a bounded number per statement (engines limit
// the number of parameters and the depth of an expression).
#pragma once

#include <QList>
#include <QString>
#include <QVariantHash>
#include <QVariantList>

// Documents named in one statement's "in (...)" list at the most, where a statement names many.
inline constexpr qsizetype kIdsInSql = 500;

// "?, ?, ?" for n values.
inline QString Placeholders(qsizetype n)
{
    QString marks;
    marks.reserve(n * 3);
    for (qsizetype i = 0; i < n; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return marks;
}

// Calls fn(placeholders, values) for each run of at most per_statement identifiers, in order.
template <typename Fn> void ForEachIdChunk(const QList<int> &ids, qsizetype per_statement, Fn &&fn)
{
    for (qsizetype from = 0; from < ids.size(); from += per_statement) {
        const QList<int> chunk = ids.mid(from, per_statement);
        QVariantList values;
        values.reserve(chunk.size());
        for (int id : chunk)
            values.append(id);
        fn(Placeholders(chunk.size()), values);
    }
}

// The same for a record set, whose parameters are named: fn(":id0, :id1, ...", their values by name).
template <typename Fn> void ForEachNamedIdChunk(const QList<int> &ids, qsizetype per_statement, Fn &&fn)
{
    for (qsizetype from = 0; from < ids.size(); from += per_statement) {
        const QList<int> chunk = ids.mid(from, per_statement);
        QString marks;
        QVariantHash values;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            const QString name = QStringLiteral("id") + QString::number(i);
            marks += (i == 0 ? QStringLiteral(":") : QStringLiteral(", :")) + name;
            values.insert(name, chunk.at(i));
        }
        fn(marks, values);
    }
}
