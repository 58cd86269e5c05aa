/* The library loaded at run time, the same way on Windows and elsewhere,
 * for the host programs. */
#ifndef SEALWORT_TEST_HOST_DYNAMIC_LIBRARY_H
#define SEALWORT_TEST_HOST_DYNAMIC_LIBRARY_H

#ifdef _WIN32
#include <windows.h>
typedef HMODULE Library;
#define LoadTheLibrary(path) LoadLibraryA(path)
#define LibrarySymbol(library, name) ((void *)GetProcAddress(library, name))
#define UnloadTheLibrary(library) FreeLibrary(library)
#else
#include <dlfcn.h>
typedef void *Library;
#define LoadTheLibrary(path) dlopen(path, RTLD_NOW | RTLD_LOCAL)
#define LibrarySymbol(library, name) dlsym(library, name)
#define UnloadTheLibrary(library) dlclose(library)
#endif

#endif
