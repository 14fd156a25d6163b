// Rows appended to the tables of a document database in bulk, as a conversion writes them: the columns a
// table has, and one prepared statement per table with every value bound and converted to its column's type.
#pragma once

#include "core/db/catalog.h"

#include <QMetaType>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

class xDbLink;

class xRowAppender
{
public:
    // columns: names of the table's columns, as TableColumns gives them. Throws xError.
    xRowAppender(xDbLink &link, const QString &table, const QStringList &columns);
    // One row, the values in the order of the columns. Throws xError naming the table.
    void Append(const QVariantList &values);

private:
    xDbLink &link_;
    QString table_;
    QVector<QMetaType::Type> types_; // the column types values are converted to (unknown: as given)
    QSqlQuery insert_;
};

// Deletes every row of the seven tables and of the derived tables the database has (DerivedTables: texts,
// icons to draw), which belong to the rows replaced. Throws xError.
void EmptyDocumentTables(xDbLink &link);

// Makes sure the counter named cntr_name issues no value below at_least: a smaller value is raised, a
// missing row added. Returns whether anything was changed. Throws xError.
bool RaiseCounter(xDbLink &link, const QString &cntr_name, qint64 at_least);
