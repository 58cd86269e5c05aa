// A buffer handed to the host, who releases it with Sealwort_FreeBuffer.
// Its first size() bytes are the result; the area may be longer than that.
// Large areas cost few page faults to fill (host_buffer.cpp): the last one
// released is kept for the next that fits, and Linux maps fresh ones
// 2 MiB-aligned.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

namespace sealwort {

// An area of `size` bytes for a host buffer (std::bad_alloc if there is
// none), and its release, which takes null too.
char *AllocateHostArea(std::size_t size);
void ReleaseHostArea(char *area) noexcept;

class HostBuffer {
 public:
  HostBuffer() = default;
  // `size` bytes whose values are not set.
  explicit HostBuffer(std::size_t size) : data_(AllocateHostArea(size)), size_(size), capacity_(size) {}
  // A moved-from buffer costs no call.
  ~HostBuffer() {
    if (data_ != nullptr) ReleaseHostArea(data_);
  }
  HostBuffer(HostBuffer &&other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  HostBuffer &operator=(HostBuffer &&other) noexcept {
    if (this != &other) {
      ReleaseHostArea(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  HostBuffer(const HostBuffer &) = delete;
  HostBuffer &operator=(const HostBuffer &) = delete;

  char *data() const { return data_; }
  unsigned char *bytes() const { return reinterpret_cast<unsigned char *>(data_); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }

  // Keeps the first bytes; growing may move them to a larger area.
  void resize(std::size_t size) {
    if (size > capacity_) {
      const std::size_t capacity = size > 2 * capacity_ ? size : 2 * capacity_;
      char *larger = AllocateHostArea(capacity);
      if (size_ > 0) std::memcpy(larger, data_, size_);
      ReleaseHostArea(data_);
      data_ = larger;
      capacity_ = capacity;
    }
    size_ = size;
  }

  // A zero byte after the first size() bytes, which size() does not count:
  // text for the host ends with one.
  void terminate() {
    resize(size_ + 1);
    data_[--size_] = '\0';
  }

  // Hands the buffer over: the host owns it from here.
  char *release() {
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  char *data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace sealwort
