// The exception of the text conversions (encoding/), for a failure below
// the C boundary that is not the lack of memory (std::bad_alloc): a
// conversion the platform refuses, a length past what a platform call
// takes.  The exported functions turn it, like every exception, into
// their 0 result.
#pragma once

#include <stdexcept>

namespace sealwort {

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sealwort
