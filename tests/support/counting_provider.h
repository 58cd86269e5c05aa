// A provider double for the tests of the parts behind the interface: the
// platform's own provider, its contexts counted and its acquisitions open
// to injected failures, plugged into the engine through provider::Use.
#pragma once

#include "common/status.h"

namespace sealwort::test {

// From now on the engine acquires its contexts through the double.
void CountProviderCalls();

// Contexts acquired and released through the double so far.
long AcquiredContexts();
long ReleasedContexts();

// Makes the next `count` acquisitions fail with `error`.
void FailAcquisitions(int count, Status error);

}  // namespace sealwort::test
