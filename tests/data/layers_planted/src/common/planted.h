// Planted: an include that points up the stack.
#include "api/library.h"
