// The exception of the text conversions, for a failure that is not the
// lack of memory (std::bad_alloc): a conversion the platform refuses, a
// length past what a platform call takes, a recorded table that does not
// parse.  The exported functions turn it, like every exception, into
// their 0 result.
#pragma once

#include <stdexcept>

namespace sealwort::encoding {

struct ConversionFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace sealwort::encoding
