// The platform layers' side of provider_probe.h.
#pragma once

#include "platform/platform.h"

namespace sealwort::platform::probe {

// True, with the error to report, when an injected failure is pending.
bool TakeAcquireFailure(DWORD &error);
void CountAcquired();
void CountReleased();

}  // namespace sealwort::platform::probe
