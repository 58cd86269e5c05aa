// Conversions between the local code page and UTF-8 (text_backend.h says
// which code page and how content is substituted).  They throw
// std::bad_alloc when memory runs out and sealwort::Failure when the
// platform cannot convert the local character set at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/host_buffer.h"

namespace sealwort {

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

// String forms: `source` up to its first zero byte; null is empty.
std::string ToUtf8(const char *source);
std::string FromUtf8(const char *source);

// Counted forms: exactly `count` bytes, zero bytes included; no terminator
// is added.
Converted ToUtf8Bytes(const char *source, std::size_t count);
Converted FromUtf8Bytes(const char *source, std::size_t count);

}  // namespace sealwort
