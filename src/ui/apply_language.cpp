// Applies the language file to a window.
#include "ui/apply_language.h"
