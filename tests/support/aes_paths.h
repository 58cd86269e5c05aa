// Runs a test body on every CBC path of this CPU (VAES-512, VAES-256,
// AES-NI, the portable code), with one line for each it lacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "aes/cbc_paths.h"

namespace sealwort::test {

// One line, once per process, for a path this CPU lacks.
inline void ReportMissingPath(const char *name) {
  static std::set<std::string> reported;
  if (reported.insert(name).second)
    std::printf("[ SKIPPED  ] %s: this CPU does not run it\n", name);
}

template <typename Body>
void OnEveryAesPath(Body body) {
  for (std::size_t i = 0; i < aes::kCbcPathCount; ++i) {
    const aes::CbcPath &path = aes::kCbcPaths[i];
    if (!aes::CbcPathAvailable(path)) {
      ReportMissingPath(path.name);
      continue;
    }
    aes::UseCbcPath(&path);
    SCOPED_TRACE(path.name);
    body();
  }
  aes::UseCbcPath(nullptr);
}

}  // namespace sealwort::test
