// What every exported function does at the C boundary: run its work, and
// turn any exception into the failure result, so that none reaches the host.
#pragma once

namespace sealwort {

template <typename Work>
int ContainFailures(Work work) noexcept {
  try {
    return work() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace sealwort
