#include "aes/decrypt_paths.h"

#include <atomic>

#include "aes/vaes_cbc.h"

namespace sealwort::aes {

// The 32-bit build keeps the AES-NI loop: with 8 vector registers a wider
// one has no room for its blocks in flight.
const CbcDecryptPath kCbcDecryptPaths[] = {
#if defined(__x86_64__)
    {"VAES-256", Vaes256Available, DecryptCbcVaes256},
#endif
    {"AES-NI", AesNiAvailable, DecryptCbcAesNi},
};
const std::size_t kCbcDecryptPathCount = sizeof kCbcDecryptPaths / sizeof kCbcDecryptPaths[0];

namespace {

// Set once by the first decryption (threads that race to it choose the
// same), or by a test.  An atomic, not a function-local static: the DLL
// takes no lock of the C++ runtime's for it.
std::atomic<CbcDecryptLoop> g_loop{nullptr};

CbcDecryptLoop Choose() {
  for (std::size_t i = 0; i < kCbcDecryptPathCount; ++i)
    if (kCbcDecryptPaths[i].available()) return kCbcDecryptPaths[i].run;
  return DecryptCbcAesNi;
}

}  // namespace

CbcDecryptLoop CurrentCbcDecrypt() {
  CbcDecryptLoop loop = g_loop.load(std::memory_order_relaxed);
  if (loop == nullptr) {
    loop = Choose();
    g_loop.store(loop, std::memory_order_relaxed);
  }
  return loop;
}

void UseCbcDecryptPath(const CbcDecryptPath *path) {
  g_loop.store(path != nullptr ? path->run : nullptr, std::memory_order_relaxed);
}

}  // namespace sealwort::aes
