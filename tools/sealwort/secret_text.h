// Bytes of a password or key, and of anything made from one: always on the
// heap, never in a std::string's inline buffer, and wiped whenever storage
// is released (growth included), so no copy outlives its use.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "common/wipe.h"

namespace sealwort::cli {

template <typename T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U> &) {}
  T *allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T *p, std::size_t n) {
    Wipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const WipingAllocator<U> &) const {
    return true;
  }
  template <typename U>
  bool operator!=(const WipingAllocator<U> &) const {
    return false;
  }
};

class SecretText {
 public:
  SecretText() { bytes_.push_back('\0'); }
  SecretText(const char *data, std::size_t size) : SecretText() { append(data, size); }

  const char *c_str() const { return bytes_.data(); }
  const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(c_str()); }
  std::size_t size() const { return bytes_.size() - 1; }
  bool empty() const { return size() == 0; }
  char back() const { return bytes_[size() - 1]; }
  std::string_view view() const { return {c_str(), size()}; }

  void push_back(char c) { bytes_.insert(bytes_.end() - 1, c); }
  void append(const char *data, std::size_t size) {
    bytes_.insert(bytes_.end() - 1, data, data + size);
  }
  void pop_back() { bytes_.erase(bytes_.end() - 2); }
  bool operator==(const SecretText &other) const { return view() == other.view(); }
  bool operator!=(const SecretText &other) const { return !(*this == other); }

 private:
  std::vector<char, WipingAllocator<char>> bytes_;  // the text, then a zero
};

}  // namespace sealwort::cli
