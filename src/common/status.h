// Status of the engine's operations: 0 is success, anything else a failure
// (E_INVALIDARG, E_FAIL or a provider's last-error value of either sign).
#pragma once

#include <cstdint>

namespace sealwort {

using Status = std::int32_t;

inline constexpr Status kOk = 0;
inline constexpr Status kInvalidArg = static_cast<Status>(0x80070057u);  // E_INVALIDARG
inline constexpr Status kFail = static_cast<Status>(0x80004005u);        // E_FAIL

}  // namespace sealwort
