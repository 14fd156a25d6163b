// Which document classes a new document can be made of on this machine: the class table's entries whose
// empty document can be had and whose MIME type an installed desktop application handles.
#pragma once

#include "core/store/doc_classes.h"

#include <QList>

// Whether an installed application (an XDG desktop entry, or a mimeapps.list association) handles the
// class's MIME type (DesktopEntryForMimeType).
bool ClassHasApplication(const xDocClass &cls);

// Whether a new document of the class can be made and then edited here: it has a template that can be
// had now (TemplateAvailable) and an application.
bool ClassInsertable(const xDocClass &cls);

// The insertable classes in the class table's order. Reads the desktop entries afresh on every call, so
// an application installed meanwhile is found.
QList<const xDocClass *> FindInsertableClasses();
