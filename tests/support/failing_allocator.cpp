/*
 * Routes C++ allocation, and malloc's family where that is replaced, through one gate that can
 * refuse a chosen allocation. A test calls FailAt, runs the code under test, calls Disarm and then
 * reads the counters. ShouldFail counts requests while armed; Born and Died track live blocks from
 * operator new whether armed or not. The state is global and atomic, so allocations on other
 * threads are counted too.
 */
#include "support/failing_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SEALWORT_REPLACE_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SEALWORT_REPLACE_MALLOC 0
#endif
#endif
#ifndef SEALWORT_REPLACE_MALLOC
#define SEALWORT_REPLACE_MALLOC 1
#endif

namespace sealwort::test::allocator {

namespace {
std::atomic<bool> g_armed{false};
std::atomic<long> g_failAt{0};
std::atomic<long> g_counted{0};
std::atomic<bool> g_failed{false};
// FailAt does not reset this one, so a leak shows as a difference between two readings.
std::atomic<long> g_live{0};
}  // namespace

void FailAt(long k) {
  g_counted = 0;
  g_failed = false;
  g_failAt = k;
  // Armed last, once the count and the target are set; otherwise an allocation on another thread
  // could be measured against old values.
  g_armed = true;
}
// Leaves the counts in place to be read afterwards.
void Disarm() { g_armed = false; }
long Counted() { return g_counted; }
bool Failed() { return g_failed; }
long LiveBlocks() { return g_live; }
bool CoversMalloc() { return SEALWORT_REPLACE_MALLOC != 0; }

// True when this allocation is to fail.
bool ShouldFail() {
  if (!g_armed.load(std::memory_order_relaxed)) return false;
  // Equality makes the failure happen once: with k = 3 the first two requests pass, the third
  // fails and the fourth passes, armed or not. Code that handles the failure can therefore
  // allocate again.
  if (++g_counted != g_failAt) return false;
  g_failed = true;
  return true;
}

void Born(void *p) {
  // A failed allocation makes no block, and deleting null ends none.
  if (p != nullptr) ++g_live;
}
void Died(void *p) {
  if (p != nullptr) --g_live;
}

}  // namespace sealwort::test::allocator

using namespace sealwort::test;

#if SEALWORT_REPLACE_MALLOC
// malloc and its family fail on request but are not counted as live: the C
// library keeps caches of its own (iconv's converter modules, the loader's
// records of them) that it fills and drops at will.  Leaks of malloc'ed
// blocks are the sanitizer build's to find.
extern "C" {
// glibc's own entry points; calling malloc from its replacement would recurse.
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);

void *malloc(std::size_t size) {
  if (allocator::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size) {
  if (allocator::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_calloc(n, size);
}
void *realloc(void *old, std::size_t size) {
  // A size of 0 may be a request to free, so it is neither counted nor failed. On an injected
  // failure the old block stays valid, as realloc promises.
  if (size != 0 && allocator::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_realloc(old, size);
}
void *memalign(std::size_t alignment, std::size_t size) {
  if (allocator::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_memalign(alignment, size);
}
// This and posix_memalign go through memalign, which asks ShouldFail, so each request counts once.
void *aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void **out, std::size_t alignment, std::size_t size) {
  void *p = memalign(alignment, size);
  // The error is the return value here, and *out is left alone.
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}  // extern "C"

// The C library's own allocator, so one armed failure is not counted twice.
extern "C" void *__libc_malloc(std::size_t);
static void *RawAllocate(std::size_t size) { return __libc_malloc(size); }
#else
static void *RawAllocate(std::size_t size) { return std::malloc(size); }
#endif

static void *Allocate(std::size_t size) {
  if (allocator::ShouldFail()) return nullptr;
  // operator new must return a non-null pointer even for size 0, so one byte is asked for.
  void *p = RawAllocate(size == 0 ? 1 : size);
  allocator::Born(p);
  return p;
}
static void Release(void *p) {
  allocator::Died(p);
  // free itself is not replaced; it takes blocks from either RawAllocate.
  std::free(p);
}

void *operator new(std::size_t size) {
  void *p = Allocate(size);
  // The throwing form turns null into an exception; the nothrow forms below hand the null back.
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
// Each form of delete ends in Release, matching the forms of new that end in Allocate, so the live
// count balances whichever pair is used.
void operator delete(void *p) noexcept { Release(p); }
void operator delete[](void *p) noexcept { Release(p); }
void operator delete(void *p, std::size_t) noexcept { Release(p); }
void operator delete[](void *p, std::size_t) noexcept { Release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { Release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { Release(p); }
