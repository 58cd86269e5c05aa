/*
 * Repeats write on what is left of the buffer, advancing by the count each call reports.
 */
#include "write_all.h"

#include <unistd.h>

#include <cerrno>

namespace sealwort::cli {

int WriteAll(int fd, const char *data, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, and retrying it might never end.
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace sealwort::cli
