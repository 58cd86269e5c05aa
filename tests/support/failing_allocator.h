// A test-only replacement of the global allocation functions (and, outside
// sanitizer builds, of malloc and its family, which Crypto++ uses) that can
// make the k-th allocation after arming fail, and counts live blocks so a
// test can see what a call left allocated.
#pragma once

#include <cstddef>

namespace sealwort::test::allocator {

// Counts allocations from now on and fails the k-th one (k >= 1).
void FailAt(long k);
// Stops counting and failing.
void Disarm();
// Allocations counted since the last FailAt.
long Counted();
// Whether the armed failure has happened.
bool Failed();
// Blocks from operator new not yet released.
long LiveBlocks();
// Whether malloc is replaced too (not under ASan or TSan, which own it).
bool CoversMalloc();

}  // namespace sealwort::test::allocator
