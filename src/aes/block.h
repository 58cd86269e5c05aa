// AES's sizes, as every part of the transform sees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sealwort.h"

namespace sealwort::aes {

inline constexpr std::size_t kBlockSize = 16;
inline constexpr std::size_t kKeyBlockSize = SEALWORT_MAX_KEY_LENGTH;  // always AES-256
inline constexpr std::int32_t kMaxPlaintext = SEALWORT_AES_MAX_PLAINTEXT;

}  // namespace sealwort::aes
