#include "common/host_buffer.h"

#include <cstdint>
#include <limits>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef _WIN32
#include <atomic>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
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

#ifdef _WIN32
// Windows maps every large heap block afresh and unmaps it when it is
// freed, so a host that decrypts 16 MiB at a time faults in every page of
// every result.  Areas from here up are the library's own mappings, and
// the last one released is kept for the next area it can hold, as glibc's
// heap keeps such areas on Linux: at most one, and never more than twice
// the size asked for.
constexpr std::size_t kKeptFrom = std::size_t{1} << 20;
constexpr std::size_t kKeptUpTo = std::size_t{64} << 20;

struct KeptArea {
  ~KeptArea() {
    if (void *mapping = area.exchange(nullptr)) VirtualFree(mapping, 0, MEM_RELEASE);
  }
  std::atomic<void *> area{nullptr};
};
// Released with the DLL.
KeptArea g_kept;

char *MappedArea(std::size_t size) {
  const std::size_t length = size + kHeader;
  void *mapping = g_kept.area.exchange(nullptr);
  if (mapping != nullptr) {
    Header kept;
    std::memcpy(&kept, mapping, kHeader);
    if (kept.mappingLength < length || kept.mappingLength / 2 > length) {
      VirtualFree(mapping, 0, MEM_RELEASE);
      mapping = nullptr;
    }
  }
  if (mapping == nullptr) {
    mapping = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping == nullptr) throw std::bad_alloc();
    const Header header{mapping, length};
    std::memcpy(mapping, &header, kHeader);
  }
  return static_cast<char *>(mapping) + kHeader;
}

void ReleaseMappedArea(const Header &header) noexcept {
  void *mapping = header.mapping;
  if (header.mappingLength <= kKeptUpTo) mapping = g_kept.area.exchange(mapping);
  if (mapping != nullptr) VirtualFree(mapping, 0, MEM_RELEASE);
}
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
#ifdef _WIN32
  if (size >= kKeptFrom) return MappedArea(size);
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
#ifdef _WIN32
  if (header.mapping != nullptr) {
    ReleaseMappedArea(header);
    return;
  }
#endif
  delete[] base;
}

}  // namespace sealwort
