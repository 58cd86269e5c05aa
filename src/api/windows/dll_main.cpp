// Sealwort.dll's entry point.  Defining it keeps the linker from taking the
// one in the static Crypto++, which runs the FIPS 140 power-up self test on
// every load: it reads the whole DLL back from disk, generates RSA, DSA and
// EC keys, and leaves the C++ runtime's per-load locks and thread records
// behind at every unload.  Loading initializes nothing here; the first
// message call does (api/library.cpp).
#include "common/windows.h"

namespace __gnu_cxx {
// The static C++ runtime's release of its emergency exception pool, which
// it allocates at load and would otherwise leave behind at every unload.
void __freeres() noexcept;
}  // namespace __gnu_cxx

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // A null `reserved` is FreeLibrary: the process goes on without the DLL.
  // At process exit nothing needs giving back.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) __gnu_cxx::__freeres();
  return TRUE;
}
