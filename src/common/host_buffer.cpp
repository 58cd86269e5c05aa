#include "common/host_buffer.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef _WIN32
#include "common/windows.h"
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

#if defined(__linux__) || defined(_WIN32)

// Large areas are the library's own mappings, and a fresh mapping faults
// in every page as it is filled.  So the last one released is kept for the
// next area it can hold (from half its size up), as the heap keeps its
// warm blocks: at most one, handed to one result at a time.
#ifdef __linux__
// From here the heap would map fresh pages for the area anyway.
constexpr std::size_t kMappedFrom = std::size_t{32} << 20;
constexpr std::size_t kKeptUpTo = std::size_t{512} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
#else
// Windows maps every large heap block afresh and unmaps it when it is
// freed.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
constexpr std::size_t kKeptUpTo = std::size_t{64} << 20;
#endif

void Unmap(const Header &header) noexcept {
#ifdef __linux__
  munmap(header.mapping, header.mappingLength);
#else
  VirtualFree(header.mapping, 0, MEM_RELEASE);
#endif
}

Header HeaderOf(const char *area) {
  Header header;
  std::memcpy(&header, area - kHeader, kHeader);
  return header;
}

// The bytes an area of a mapping may use, from the area to the mapping's end.
std::size_t Usable(const char *area) {
  const Header header = HeaderOf(area);
  return static_cast<std::size_t>(static_cast<const char *>(header.mapping) + header.mappingLength -
                                  area);
}

struct KeptArea {
  ~KeptArea() {
    if (char *kept = area.exchange(nullptr)) Unmap(HeaderOf(kept));
  }
  std::atomic<char *> area{nullptr};
};
// Released with the library.
KeptArea g_kept;

#ifdef __linux__
// A mapping 2 MiB-aligned, so that where the system gives huge pages on its
// own (THP "always") filling it faults once per 2 MiB instead of once per
// 4 KiB.  It is not advised into huge pages: where the system's policy is
// "madvise" an advised fault waits for the kernel to compact memory when no
// huge page is free, far longer than plain pages take, and the library
// reads no system setting to tell the cases apart.
char *FreshArea(std::size_t size) {
  const std::size_t length = (size + kHeader + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void *mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapping);
  auto *aligned = reinterpret_cast<char *>((start + kHugePage - 1) / kHugePage * kHugePage);
  const Header header{mapping, length};
  std::memcpy(aligned, &header, kHeader);
  return aligned + kHeader;
}
#else
char *FreshArea(std::size_t size) {
  const std::size_t length = size + kHeader;
  void *mapping = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping == nullptr) throw std::bad_alloc();
  const Header header{mapping, length};
  std::memcpy(mapping, &header, kHeader);
  return static_cast<char *>(mapping) + kHeader;
}
#endif

char *MappedArea(std::size_t size) {
  if (char *kept = g_kept.area.exchange(nullptr)) {
    const std::size_t usable = Usable(kept);
    if (usable >= size && usable / 2 <= size) return kept;
    Unmap(HeaderOf(kept));
  }
  return FreshArea(size);
}

void ReleaseMappedArea(char *area, const Header &header) noexcept {
  if (header.mappingLength > kKeptUpTo) {
    Unmap(header);
    return;
  }
  if (char *before = g_kept.area.exchange(area)) Unmap(HeaderOf(before));
}

#endif

}  // namespace

char *AllocateHostArea(std::size_t size) {
  if (size > std::numeric_limits<std::size_t>::max() / 2) throw std::bad_alloc();
#if defined(__linux__) || defined(_WIN32)
  if (size >= kMappedFrom) return MappedArea(size);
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
#if defined(__linux__) || defined(_WIN32)
  if (header.mapping != nullptr) {
    ReleaseMappedArea(area, header);
    return;
  }
#endif
  delete[] base;
}

}  // namespace sealwort
