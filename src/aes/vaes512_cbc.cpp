#include "aes/vaes512_cbc.h"

#include <cstdlib>
#include <cstring>

#include "common/cpu_features.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define SEALWORT_VAES512_TARGET __attribute__((target("aes,avx2,avx512f,vaes")))
// GCC's own AVX-512 intrinsics start from a deliberately undefined vector
// (_mm512_undefined_epi32), which its flow analysis takes for a read of an
// uninitialized one.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace sealwort::aes {

#ifdef SEALWORT_VAES512_TARGET

namespace {

// AES rounds issue two a cycle at any width with a latency of four, so
// twelve registers in flight keep both units busy; 12 blocks of 4 and the
// 15 round keys fit the 32 zmm registers (the previous ciphertext is a
// memory operand of the final xor).
constexpr int kLanes = 12;
constexpr int kBlocksPerLane = 4;
constexpr std::size_t kStride = kLanes * kBlocksPerLane;

// The 64-bit element mask of a lane holding `blocks` (0 to 4) blocks.
inline __mmask8 LaneMask(std::size_t blocks) {
  return static_cast<__mmask8>((1u << (2 * (blocks < 4 ? blocks : 4))) - 1u);
}

// Decrypts the last `rest` blocks (1 to 4 x `lanes`) in one pass of
// `lanes` masked lanes: masked-off elements are neither read nor written,
// and do not fault.  `last` holds the ciphertext block before them in its
// top element pair.  Inlined with a constant `lanes`, so the loops unroll.
inline __attribute__((always_inline)) SEALWORT_VAES512_TARGET void MaskedPass(
    const __m512i k[15], __m512i last, const unsigned char *c, unsigned char *p, std::size_t rest,
    const int lanes) {
  __mmask8 m[kLanes];
  __m512i b[kLanes];
#pragma GCC unroll 16
  for (int l = 0; l < lanes; ++l) {
    const std::size_t before = static_cast<std::size_t>(kBlocksPerLane * l);
    m[l] = LaneMask(rest > before ? rest - before : 0);
    b[l] = _mm512_xor_si512(_mm512_maskz_loadu_epi64(m[l], c + 64 * l), k[0]);
  }
#pragma GCC unroll 13
  for (int r = 1; r < 14; ++r) {
#pragma GCC unroll 16
    for (int l = 0; l < lanes; ++l) b[l] = _mm512_aesdec_epi128(b[l], k[r]);
  }
  const __m512i first = _mm512_alignr_epi64(_mm512_maskz_loadu_epi64(m[0], c), last, 6);
  _mm512_mask_storeu_epi64(p, m[0], _mm512_xor_si512(_mm512_aesdeclast_epi128(b[0], k[14]), first));
#pragma GCC unroll 16
  for (int l = 1; l < lanes; ++l)
    _mm512_mask_storeu_epi64(p + 64 * l, m[l],
                             _mm512_xor_si512(_mm512_aesdeclast_epi128(b[l], k[14]),
                                              _mm512_maskz_loadu_epi64(m[l], c + 64 * l - 16)));
}

}  // namespace

bool Vaes512Available() {
  const CpuFeatures cpu = ReadCpuFeatures();
  return cpu.aes && cpu.avx512f && cpu.vaes && cpu.zmmState;
}

SEALWORT_VAES512_TARGET void DecryptCbcVaes512(const AesNiKey &key, unsigned char *chain,
                                               const unsigned char *in, unsigned char *out,
                                               std::size_t length) {
  const std::size_t blocks = length / 16;
  if (blocks == 0) return;
  const auto *roundKeys = reinterpret_cast<const __m128i *>(key.roundKeys);
  __m512i k[15];
  for (int r = 0; r < 15; ++r) k[r] = _mm512_broadcast_i32x4(_mm_load_si128(roundKeys + r));
  // Elements 6 and 7 (the top block) of `last` are the ciphertext block
  // before the group being decrypted.
  __m512i last = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i *>(chain)));
  std::size_t i = 0;

  for (; i + kStride <= blocks; i += kStride) {
    const unsigned char *c = in + 16 * i;
    unsigned char *p = out + 16 * i;
    __m512i b[kLanes];
#pragma GCC unroll 16
    for (int l = 0; l < kLanes; ++l) b[l] = _mm512_xor_si512(_mm512_loadu_si512(c + 64 * l), k[0]);
#pragma GCC unroll 13
    for (int r = 1; r < 14; ++r) {
#pragma GCC unroll 16
      for (int l = 0; l < kLanes; ++l) b[l] = _mm512_aesdec_epi128(b[l], k[r]);
    }
    // Lane 0's previous blocks: the one before the group, then its own
    // first three; the other lanes' start 16 bytes back in the input.
    const __m512i first = _mm512_alignr_epi64(_mm512_loadu_si512(c), last, 6);
    _mm512_storeu_si512(p, _mm512_xor_si512(_mm512_aesdeclast_epi128(b[0], k[14]), first));
#pragma GCC unroll 16
    for (int l = 1; l < kLanes; ++l)
      _mm512_storeu_si512(p + 64 * l, _mm512_xor_si512(_mm512_aesdeclast_epi128(b[l], k[14]),
                                                       _mm512_loadu_si512(c + 64 * l - 16)));
    last = _mm512_loadu_si512(c + 64 * (kLanes - 1));
  }

  // Under one stride: one masked pass, of as few lanes as cover the rest
  // (two lanes' latency-bound pass costs what eight lanes' does).
  const std::size_t rest = blocks - i;
  const unsigned char *c = in + 16 * i;
  unsigned char *p = out + 16 * i;
  if (rest > 8 * kBlocksPerLane)
    MaskedPass(k, last, c, p, rest, kLanes);
  else if (rest > 0)
    MaskedPass(k, last, c, p, rest, 8);
  std::memcpy(chain, in + 16 * (blocks - 1), 16);
}

#else

// No VAES outside 64-bit x86, and no caller reaches the loop there.
bool Vaes512Available() { return false; }
void DecryptCbcVaes512(const AesNiKey &, unsigned char *, const unsigned char *, unsigned char *,
                       std::size_t) {
  std::abort();
}

#endif

}  // namespace sealwort::aes
