// What a conversion gives.
#pragma once

#include <string_view>
#include <utility>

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

}  // namespace sealwort
