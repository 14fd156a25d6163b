// Empty documents for new objects: the program writes minimal OpenDocument and OOXML packages itself
// (libzip and a few small XML texts), so a new document needs no template files on disk.
#pragma once

#include "core/store/doc_classes.h"

#include <QByteArray>

// The bytes of a new, empty document of the kind. Throws xError for xTemplateKind::None or when the
// archive cannot be written.
QByteArray EmptyDocument(xTemplateKind kind);
