// The built-in icons of document entries, drawn by the program: for entries of new documents without icons
// of their own, and for entries whose own icons cannot be read.
#pragma once

#include "core/db/icon_pair.h"
#include "core/db/kinds.h"

// The built-in icon pairs of new entries: an image, a PDF document; an embedded object's pair is also the
// default icon of an entry whose own icons cannot be read.
const IconPair &BuiltinDocumentIcons(DocumentKind kind);
