// The libraries the program runs on, with their versions, as the About box names them.
#pragma once

#include <QList>
#include <QString>

struct xLibraryVersion
{
    QString name;
    QString version; // as the library reports it at run time where it can, else the version built against
};

// Qt first, then the libraries of the document store, the database, search, scanning and backups.
QList<xLibraryVersion> LibraryVersions();
