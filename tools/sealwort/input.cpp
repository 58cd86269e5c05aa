/*
 * Reads bytes from a descriptor that is either opened here or standard input. The constructor also
 * records what fstat reports, so the size, identity and permissions are known before the first
 * read. Read returns what a single system call gives, and ReadFull repeats it. Errors are thrown
 * with the input's name.
 */
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "failure.h"
#include "process.h"

namespace sealwort::cli {

bool IsStandardStream(const std::string &path) { return path.empty() || path == "-"; }

Input::Input(const std::string &path) {
  if (IsStandardStream(path)) {
    name_ = "standard input";
    fd_ = 0;
  } else {
    name_ = path;
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowSystemError("cannot read " + name_, errno);
  }
  struct stat st {};
  if (!WasClosed(fd_) && fstat(fd_, &st) == 0) {
    id_ = FileId{st.st_dev, st.st_ino};
    if (S_ISREG(st.st_mode)) {
      size_ = static_cast<std::uint64_t>(st.st_size);
      mode_ = st.st_mode & 0777;
    }
  }
}

Input::~Input() {
  // Standard input is not this object's to close.
  if (fd_ != 0) close(fd_);
}

std::size_t Input::Read(unsigned char *buffer, std::size_t capacity) {
  if (WasClosed(fd_)) ThrowSystemError("cannot read " + name_, EBADF);
  for (;;) {
    const ssize_t n = read(fd_, buffer, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) ThrowSystemError("cannot read " + name_, errno);
  }
}

std::size_t Input::ReadFull(unsigned char *buffer, std::size_t capacity) {
  std::size_t done = 0;
  while (done < capacity) {
    // A pipe may hand over less than asked for before its end; only 0 means the end.
    const std::size_t n = Read(buffer + done, capacity - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace sealwort::cli
