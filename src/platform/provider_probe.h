// Observation and fault injection for the provider contexts, so tests can
// check that contexts are acquired once and released once, and can make
// acquisition fail.  Not part of the public interface.
#pragma once

#include "platform/platform.h"

namespace sealwort::platform::probe {

// Provider contexts acquired and released in this process so far.
long AcquiredContexts();
long ReleasedContexts();

// Makes the next `count` acquisitions fail with last-error `error`.
void FailAcquisitions(int count, DWORD error);

}  // namespace sealwort::platform::probe
