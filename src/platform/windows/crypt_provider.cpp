// advapi32's provider contexts, counted and with injectable failures for
// provider_probe.h; every other operation is advapi32's own.
#include "platform/platform.h"
#include "platform/probe_state.h"

namespace sealwort::platform {

BOOL CryptAcquireContextA(HCRYPTPROV *phProv, LPCSTR szContainer, LPCSTR szProvider,
                          DWORD dwProvType, DWORD dwFlags) {
  DWORD injected = 0;
  if (probe::TakeAcquireFailure(injected)) {
    ::SetLastError(injected);
    return FALSE;
  }
  if (!::CryptAcquireContextA(phProv, szContainer, szProvider, dwProvType, dwFlags)) return FALSE;
  probe::CountAcquired();
  return TRUE;
}

BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags) {
  if (!::CryptReleaseContext(hProv, dwFlags)) return FALSE;
  probe::CountReleased();
  return TRUE;
}

}  // namespace sealwort::platform
