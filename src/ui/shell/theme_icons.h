// The program's icons: freedesktop icon names drawn by the user's icon theme, and for every name that theme
// lacks by the Breeze drawings built into the program (src/ui/icons), in a light or a dark set.
#pragma once

#include "core/db/kinds.h"

#include <QIcon>
#include <QString>

class QPalette;

// Makes the built-in sets the fallback of the user's icon theme (and the theme itself where the platform
// names none): the dark set when the application's palette is dark. ThemeIcon calls it once by itself;
// call it again after the application's palette changed between light and dark.
void InstallIconFallbacks();

// A palette whose window is dark (its text lighter than its background).
bool IsDarkPalette(const QPalette &palette);

// The icon of a freedesktop name: the user's theme's drawing, else the built-in one. Disabled and selected
// states are derived by the style, and it is drawn at any size and device pixel ratio from the vector.
QIcon ThemeIcon(const QString &name);

// One icon drawn as `normal` and, in the selected mode, as `selected` (an open folder for the current one).
QIcon SelectedStateIcon(const QIcon &normal, const QIcon &selected);

// The icon name of a document kind (1 embedded document, 2 image, 3 PDF; anything else a plain document).
QString DocumentKindIconName(DocumentKind kind);
