// What every exported function does at the C boundary: run its work, and
// turn any exception into the failure result, so that none reaches the host.
#pragma once

// Marks the definition of every exported function.  The 32-bit Windows ABI
// promises a callee only a 4-byte aligned stack, and MSVC, .NET and Delphi
// hosts give no more; the code behind the entry (ours and Crypto++'s) keeps
// aligned SSE data on the stack, so each entry realigns it to 16 once.
#if defined(_WIN32) && defined(__i386__)
#define SEALWORT_ENTRY __attribute__((force_align_arg_pointer))
#else
#define SEALWORT_ENTRY
#endif

namespace sealwort {

// What an exported function does, and whether it converts text between
// the local code page and UTF-8 around the cipher.
enum class Direction { Encrypt, Decrypt };
enum class Text { AsIs, Utf8 };

template <typename Work>
int ContainFailures(Work work) noexcept {
  try {
    return work() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace sealwort
