// Reading a password line, from a file, an environment variable's bytes or
// the terminal alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/wipe.h"
#include "failure.h"
#include "secret_text.h"

namespace sealwort::cli {

// A password is one line; nothing longer is taken for one.
inline constexpr std::size_t kMaxPasswordBytes = 4096;

// One password line, a byte at a time from `next` (false at the end), up
// to its LF and without it or a CR before it: never more than the limit
// and one byte (for the CR) is held, besides the byte order mark, and a
// longer line is a UsageError that `what` begins ("the password", "the
// first line of FILE").  With `byteOrderMark` a leading UTF-8 byte order
// mark, which Windows editors write, is not part of it.
template <typename Next>
SecretText ReadPasswordLine(Next next, const std::string &what, bool byteOrderMark) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const auto tooLong = [&what] {
    return UsageError(what + " is longer than " + std::to_string(kMaxPasswordBytes) + " bytes");
  };
  const std::size_t held = kMaxPasswordBytes + 1 + (byteOrderMark ? kByteOrderMark.size() : 0);
  SecretText line;
  char c = '\0';
  while (next(c) && c != '\n') {
    if (line.size() == held) throw tooLong();
    line.push_back(c);
  }
  Wipe(&c, sizeof c);  // the last byte read of the password
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (byteOrderMark && line.view().substr(0, kByteOrderMark.size()) == kByteOrderMark)
    line =
        SecretText(line.view().data() + kByteOrderMark.size(), line.size() - kByteOrderMark.size());
  if (line.size() > kMaxPasswordBytes) throw tooLong();
  return line;
}

}  // namespace sealwort::cli
