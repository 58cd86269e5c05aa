// The test build's view of the engine's provider contexts: it counts them
// and can make acquisition fail.  The engine calls these in place of the
// platform's own only where SEALWORT_PROVIDER_PROBE is defined, which the
// shipped libraries never are.
#pragma once

#include "platform/platform.h"

namespace sealwort::platform::probe {

// Provider contexts acquired and released in this process so far.
long AcquiredContexts();
long ReleasedContexts();

// Makes the next `count` acquisitions fail with last-error `error`.
void FailAcquisitions(int count, DWORD error);

// platform::CryptAcquireContextA and CryptReleaseContext, counted.
BOOL CryptAcquireContextA(HCRYPTPROV *phProv, const char *szContainer, const char *szProvider,
                          DWORD dwProvType, DWORD dwFlags);
BOOL CryptReleaseContext(HCRYPTPROV hProv, DWORD dwFlags);

}  // namespace sealwort::platform::probe
