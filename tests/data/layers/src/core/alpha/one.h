// A core subsystem that includes another, which includes it back.
#include "core/beta/two.h"
