// PKCS #7 padding of the last block.  Inline: a short decryption's last
// steps, which a call each made longer.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "aes/block.h"

namespace sealwort::aes {

// Completes a last block holding `rest` (0 to 15) plaintext bytes with
// kBlockSize - rest bytes of that value.
inline void FillPadding(unsigned char *block, std::size_t rest) {
  std::memset(block + rest, static_cast<int>(kBlockSize - rest), kBlockSize - rest);
}

// The pad count of a decrypted last block, or 0 when its padding is not
// valid PKCS #7.  Takes the same time whatever the block holds: the whole
// block is inspected whatever the pad count, so the time taken does not
// tell where a padding went wrong.
inline std::size_t PaddingLength(const unsigned char *block) {
  const unsigned char pad = block[kBlockSize - 1];
#if defined(__SSE2__)
  // One compare of the block with its last byte; byte i is in the padding
  // when i + pad, saturated, reaches 16.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
  const __m128i pads = _mm_set1_epi8(static_cast<char>(pad));
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i reach = _mm_adds_epu8(index, pads);
  const __m128i inPadding = _mm_cmpeq_epi8(_mm_max_epu8(reach, _mm_set1_epi8(16)), reach);
  const __m128i wrong = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, pads), inPadding);
  unsigned bad = static_cast<unsigned>(_mm_movemask_epi8(wrong));
  bad |= static_cast<unsigned>(pad == 0) | static_cast<unsigned>(pad > kBlockSize);
#else
  unsigned bad = (pad == 0) | (pad > kBlockSize);
  for (std::size_t i = 1; i <= kBlockSize; ++i) {
    const unsigned inPadding = 0u - static_cast<unsigned>(i <= pad);
    bad |= inPadding & static_cast<unsigned>(block[kBlockSize - i] ^ pad);
  }
#endif
  return bad != 0 ? 0 : pad;
}

// Zeroes the last `pad` (1 to kBlockSize) bytes of a block.
inline void ClearPadding(unsigned char *block, std::size_t pad) {
#if defined(__SSE2__)
  // One masked store, where memset would be a call for at most 16 bytes.
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i inPadding =
      _mm_cmpgt_epi8(index, _mm_set1_epi8(static_cast<char>(kBlockSize - 1 - pad)));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(block), _mm_andnot_si128(inPadding, bytes));
#else
  std::memset(block + kBlockSize - pad, 0, pad);
#endif
}

}  // namespace sealwort::aes
