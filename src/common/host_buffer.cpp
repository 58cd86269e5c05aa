#include "common/host_buffer.h"

#include <cstdint>
#include <limits>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace sealwort {

namespace {

// Before each area: how it was made, for its release.  16 bytes, so the
// area keeps the alignment of what new char[] gives.
struct alignas(16) Header {
  void *mapping;  // null for the heap
  std::size_t mappingLength;
};
constexpr std::size_t kHeader = sizeof(Header);

#ifdef __linux__
// A fresh area past this size is mapped on its own, 2 MiB-aligned and
// advised into transparent huge pages: one fault per 2 MiB instead of one
// per 4 KiB.  Below it the heap's areas are reused warm.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kMapThreshold = std::size_t{32} << 20;
#endif

}  // namespace

char *AllocateHostArea(std::size_t size) {
  if (size > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
#ifdef __linux__
  if (size >= kMapThreshold) {
    const std::size_t length = (size + kHeader + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
    void *mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    auto *aligned = reinterpret_cast<char *>((start + kHugePage - 1) / kHugePage * kHugePage);
    // Without huge pages (a kernel that refuses the advice) the area is
    // ordinary memory.
    madvise(aligned, length - static_cast<std::size_t>(aligned - static_cast<char *>(mapping)),
            MADV_HUGEPAGE);
    const Header header{mapping, length};
    std::memcpy(aligned, &header, kHeader);
    return aligned + kHeader;
  }
#endif
  char *base = new char[size + kHeader];
  const Header header{nullptr, 0};
  std::memcpy(base, &header, kHeader);
  return base + kHeader;
}

void ReleaseHostArea(char *area) noexcept {
  if (area == nullptr) return;
  char *base = area - kHeader;
  Header header;
  std::memcpy(&header, base, kHeader);
#ifdef __linux__
  if (header.mapping != nullptr) {
    munmap(header.mapping, header.mappingLength);
    return;
  }
#endif
  delete[] base;
}

}  // namespace sealwort
