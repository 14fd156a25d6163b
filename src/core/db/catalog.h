// What a database holds, as its engine reports it: whether a table exists, a table's columns and its
// number of rows. Table names are the program's own constants, written into the statements as they are.
#pragma once

#include <QString>
#include <QStringList>

class xDbLink;

// Whether the table exists (its name compared without regard to case).
bool TableExists(xDbLink &link, const QString &table);
// The columns of the table in their order (empty when the table does not exist).
QStringList TableColumns(xDbLink &link, const QString &table);
// The number of rows of the table.
qint64 TableRowCount(xDbLink &link, const QString &table);
