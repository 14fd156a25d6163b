// Empty documents for new objects: the program writes minimal OpenDocument, OOXML and RTF documents itself
// (libzip and a few small XML texts); the legacy binary forms are converted once by LibreOffice and cached.
#pragma once

#include "core/store/doc_classes.h"

#include <QByteArray>
#include <QString>

// The bytes of a new, empty document of the kind. The legacy kinds (Doc, Xls, Ppt) are read from the cache,
// converted by LibreOffice from the OpenDocument one the first time (which takes a few seconds). Throws
// xError for xTemplateKind::None, when an archive cannot be written, and when LibreOffice is missing or
// does not convert.
QByteArray EmptyDocument(xTemplateKind kind);

// Whether EmptyDocument can deliver the kind now: always for the kinds written here; for the legacy kinds
// when a converted copy is cached or LibreOffice is installed.
bool TemplateAvailable(xTemplateKind kind);
// Whether the kind is made by LibreOffice (the first request may take seconds).
bool TemplateIsConverted(xTemplateKind kind);

// The folder of the converted templates (in the user's cache folder).
QString TemplateCacheDir();
