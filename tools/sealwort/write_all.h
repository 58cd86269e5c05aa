// The command's one write loop: every byte, through short writes and EINTR.
#pragma once

#include <cstddef>

namespace sealwort::cli {

// 0 once all `length` bytes of `data` are written to `fd`, else the errno
// of the write that failed (EIO for one that wrote nothing).
int WriteAll(int fd, const char *data, std::size_t length);

}  // namespace sealwort::cli
