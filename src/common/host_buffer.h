// A buffer handed to the host, who releases it with Sealwort_FreeBuffer:
// made with new char[], as that function expects.  Its first size() bytes
// are the result; the area may be longer than that.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

namespace sealwort {

class HostBuffer {
 public:
  HostBuffer() = default;
  // `size` bytes whose values are not set.
  explicit HostBuffer(std::size_t size) : data_(new char[size]), size_(size), capacity_(size) {}

  char *data() const { return data_.get(); }
  unsigned char *bytes() const { return reinterpret_cast<unsigned char *>(data_.get()); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

  // Keeps the first bytes; growing may move them to a larger area.
  void resize(std::size_t size) {
    if (size > capacity_) {
      const std::size_t capacity = size > 2 * capacity_ ? size : 2 * capacity_;
      std::unique_ptr<char[]> larger(new char[capacity]);
      if (size_ > 0) std::memcpy(larger.get(), data_.get(), size_);
      data_ = std::move(larger);
      capacity_ = capacity;
    }
    size_ = size;
  }

  // Hands the buffer over: the host owns it from here.
  char *release() {
    size_ = capacity_ = 0;
    return data_.release();
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace sealwort
