// Quick documents: the fastdocs rows (a caption, the class's ProgID and its small icon in the Windows icon
// file format) that the menus offer for one-click creation, and the changes the Options dialog makes.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class xDocDatabase;

// The width of fastdocs.name; longer captions are cut to it.
inline constexpr int kQuickDocNameWidth = 40;

struct xQuickDoc
{
    QString name;
    QString progid;
    QByteArray icon; // .ico bytes; may be empty or unreadable
};

// Every row, in the table's order. Throws xError.
QList<xQuickDoc> LoadQuickDocumentRows(xDocDatabase &db);

// Appends a row; false (nothing written) when a row already has that name. Throws xError.
bool AddQuickDocument(xDocDatabase &db, const xQuickDoc &doc);
// Gives the row named old_name the new name; false (nothing written) when another row has that name or
// no row has the old one. Throws xError.
bool RenameQuickDocument(xDocDatabase &db, const QString &old_name, const QString &new_name);
// Deletes the row with that name (none: nothing happens). Throws xError.
void DeleteQuickDocument(xDocDatabase &db, const QString &name);
// The ProgID of the row with that name (exact match); empty when there is none. Throws xError.
QString QuickDocumentClass(xDocDatabase &db, const QString &name);
