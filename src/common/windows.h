// windows.h as every Windows file of the library takes it: without the
// parts WIN32_LEAN_AND_MEAN leaves out.  Included on Windows only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
