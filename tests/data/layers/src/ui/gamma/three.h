// A window that reaches up into the programs.
#include "app/cli/cli.h"
