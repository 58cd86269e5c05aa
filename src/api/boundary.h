// What every exported function does at the C boundary: run its work, and
// turn its status, or any exception, into the function's 1 or 0, so that no
// exception reaches the host.
#pragma once

#include "common/status.h"

// Marks the definition of every exported function.  The 32-bit Windows ABI
// promises a callee only a 4-byte aligned stack, and MSVC, .NET and Delphi
// hosts give no more; the code behind the entry (ours and Crypto++'s) keeps
// aligned SSE data on the stack, so each entry realigns it to 16 once.
#if defined(_WIN32) && defined(__i386__)
#define SEALWORT_ENTRY __attribute__((force_align_arg_pointer))
#else
#define SEALWORT_ENTRY
#endif

namespace sealwort::api {

// What an exported function does, and whether it converts text between
// the local code page and UTF-8 around the cipher.
enum class Direction { Encrypt, Decrypt };
enum class Text { AsIs, Utf8 };

// `work` returns a Status: kOk is 1, any failure 0.  It is taken by
// reference: a lambda's captures are not copied.
template <typename Work>
int ContainFailures(Work &&work) noexcept {
  try {
    return work() == kOk ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace sealwort::api
