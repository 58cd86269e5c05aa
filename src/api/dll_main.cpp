// Sealwort.dll's entry point.  Defining it keeps the linker from taking the
// one in the static Crypto++, which runs the FIPS 140 power-up self test on
// every load: it reads the whole DLL back from disk, generates RSA, DSA and
// EC keys, and leaves the C++ runtime's per-load locks and thread records
// behind at every unload.  Loading initializes nothing here; the first
// message call does (api/library.cpp).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
