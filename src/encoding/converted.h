// What a conversion gives.
#pragma once

#include <cstring>
#include <string_view>
#include <utility>

#include "common/host_buffer.h"
#include "encoding/utf8.h"
#include "encoding/utf8_validate.h"

namespace sealwort::encoding {

// What a counted conversion gives: bytes of its own, or a view of the
// source where the source is its own conversion (valid UTF-8 in a UTF-8
// locale), so that such text is not copied.
class Converted {
 public:
  static Converted Owning(HostBuffer bytes) { return Converted(std::move(bytes)); }
  static Converted Borrowing(std::string_view source) { return Converted(source); }

  std::string_view view() const {
    return owns_ ? std::string_view(bytes_.data(), bytes_.size()) : source_;
  }
  bool owns() const { return owns_; }
  // The bytes of its own, given up; only where owns().
  HostBuffer take() { return std::move(bytes_); }

 private:
  explicit Converted(HostBuffer bytes) : bytes_(std::move(bytes)), owns_(true) {}
  explicit Converted(std::string_view source) : source_(source) {}

  HostBuffer bytes_;
  std::string_view source_;
  bool owns_ = false;
};

// UTF-8 as it is where it is well-formed, else a well-formed copy with
// each maximal ill-formed subpart replaced by U+FFFD: what any conversion
// of UTF-8 reads, on every platform.
inline Converted WellFormedUtf8(const char *source, std::size_t count) {
  const auto *s = reinterpret_cast<const unsigned char *>(source);
  const std::size_t bad = utf8::FirstInvalidFast(s, count);
  if (bad == count) return Converted::Borrowing(std::string_view(source, count));
  HostBuffer out(count + 16);  // room for the common case, a few substitutions
  std::size_t used = 0;
  utf8::Repair(s, count, bad, [&](const unsigned char *piece, std::size_t n) {
    out.resize(used + n);
    std::memcpy(out.data() + used, piece, n);
    used += n;
  });
  out.resize(used);
  return Converted::Owning(std::move(out));
}

}  // namespace sealwort::encoding
