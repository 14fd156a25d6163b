// Closes the circle, and reaches up into the windows.
#include "core/alpha/one.h"
#include "ui/gamma/three.h"
