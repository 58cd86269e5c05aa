// What this x86 CPU and its system give the vector code: CPUID's feature
// bits and the register state the system saves on a switch (XCR0), read
// the same way by every part that picks a loop by them.  Elsewhere every
// answer is no.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace sealwort {

struct CpuFeatures {
  bool aes = false;       // AES-NI (leaf 1)
  bool avx2 = false;      // leaf 7
  bool avx512f = false;   // leaf 7
  bool vaes = false;      // leaf 7
  bool ymmState = false;  // XCR0 bits 1 and 2: the xmm and ymm registers
  bool zmmState = false;  // XCR0 bits 5 to 7 as well: the opmask and zmm registers
};

inline CpuFeatures ReadCpuFeatures() {
  CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned int a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  f.aes = (c & (1u << 25)) != 0;
  if ((c & (1u << 27)) != 0) {  // OSXSAVE: the system lets xgetbv run
    unsigned int xcr0 = 0, high = 0;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    f.ymmState = (xcr0 & 0x6) == 0x6;
    f.zmmState = (xcr0 & 0xe6) == 0xe6;
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    f.avx2 = (b & (1u << 5)) != 0;
    f.avx512f = (b & (1u << 16)) != 0;
    f.vaes = (c & (1u << 9)) != 0;
  }
#endif
  return f;
}

}  // namespace sealwort
