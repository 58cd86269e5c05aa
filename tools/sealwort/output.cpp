#include "output.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "failure.h"
#include "process.h"
#include "write_all.h"

namespace sealwort::cli {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string DirectoryOf(const std::string &path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a symbolic link points, through every link; a dangling link gives
// the path it names, where the file will be made.
std::string Resolve(const std::string &path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (char *real = realpath(path.c_str(), nullptr)) {
    std::string resolved(real);
    std::free(real);
    return resolved;
  }
  char link[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), link, sizeof link - 1);
  if (n <= 0) return path;
  const std::string named(link, static_cast<std::size_t>(n));
  return named[0] == '/' ? named : DirectoryOf(path) + "/" + named;
}

// A name in `directory` for a file that exists only a moment; short, so
// that it fits wherever the destination's own name fits.
std::string TemporaryName(const std::string &directory) {
  static std::mt19937 rng(std::random_device{}());
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = directory + "/.sealwort-";
  for (int i = 0; i < 8; ++i) name += letters[rng() % (sizeof letters - 1)];
  return name;
}

void RefuseIfInput(const struct stat &st, const std::string &name,
                   const std::vector<NamedFile> &inputs) {
  for (const auto &[id, role] : inputs)
    if (id == FileId{st.st_dev, st.st_ino})
      throw UsageError("the output " + name + " is " + role + "; write to another file");
}

}  // namespace

Output::Output(const std::string &path, const std::vector<NamedFile> &inputs, OutputRules rules) {
  buffer_.reserve(kBufferSize);
  struct stat st {};
  if (OpenDescriptorPath(path, inputs)) return;
  if (IsStandardStream(path)) {
    name_ = "standard output";
    if (!WasClosed(1) && fstat(1, &st) == 0 && S_ISREG(st.st_mode))
      RefuseIfInput(st, name_, inputs);
    terminal_ = !WasClosed(1) && isatty(1) == 1;
    return;
  }
  name_ = path;
  target_ = Resolve(path);
  if (stat(target_.c_str(), &st) == 0) {
    RefuseIfInput(st, name_, inputs);
    existing_ = st;
  } else if (errno != ENOENT) {
    ThrowSystemError("cannot write " + name_, errno);
  }
  if (existing_ && !S_ISREG(st.st_mode)) {
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) ThrowSystemError("cannot write " + name_, errno);
    terminal_ = isatty(fd_) == 1;
    return;
  }
  // Replacing needs only the folder's permission, but a file the user may
  // not write is kept, as cp and openssl keep it.
  if (existing_ && !rules.force && access(target_.c_str(), W_OK) != 0)
    throw Failure("cannot write " + name_ + ": " + std::strerror(errno) + " (--force replaces it)");
  replace_ = true;
  directory_ = DirectoryOf(target_);
  const mode_t mask = umask(0);
  umask(mask);
  mode_ = existing_ ? st.st_mode & 07777 : (rules.inputMode.value_or(0666) & 0777 & ~mask);
  quiet_ = rules.quiet;
  Open();
}

// A path that names an open descriptor (/dev/fd/N, /proc/self/fd/N, what
// a shell's >(...) gives) of a pipe, socket or terminal is written as it
// is; one that names a deleted file is refused, since there is no name to
// put a new file under.  False for every other path.
bool Output::OpenDescriptorPath(const std::string &path, const std::vector<NamedFile> &inputs) {
  int fd = -1;
  for (const char *prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.rfind(prefix, 0) != 0) continue;
    // Digits alone: "/dev/fd/x" is a path like any other, not descriptor 0.
    const char *digits = path.c_str() + std::strlen(prefix);
    char *end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    if (end != digits && *end == '\0' && n >= 0 && n <= INT_MAX) fd = static_cast<int>(n);
  }
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;  // opening the path says what is wrong
  if (S_ISREG(st.st_mode)) {
    if (st.st_nlink > 0) return false;  // a named file, replaced as any other
    throw UsageError("the output " + path + " is a file that was deleted; write to a named file");
  }
  RefuseIfInput(st, path, inputs);
  name_ = path;
  fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) ThrowSystemError("cannot write " + name_, errno);
  terminal_ = isatty(fd_) == 1;
  return true;
}

// An unnamed file in the destination's folder (O_TMPFILE), so that no name
// exists before Commit even if the process is killed; where the filesystem
// refuses that, a named one that a signal removes.  Either is 0600 until
// it is complete.
void Output::Open() {
  fd_ = open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd_ >= 0) return;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
    ThrowSystemError("cannot create a file in " + directory_, errno);
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    tempPath_ = TemporaryName(directory_);
    RemoveOnSignal(tempPath_.c_str());
    fd_ = open(tempPath_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const int error = errno;
    RemoveOnSignal(nullptr);
    tempPath_.clear();
    ThrowSystemError("cannot create a file in " + directory_, error);
  }
}

Output::~Output() {
  if (committed_) return;
  if (!replace_) {
    // What was written before a failure stays, as the user saw it go.
    try {
      Flush();
    } catch (const Failure &) {
    }
    if (fd_ > 2) close(fd_);
    return;
  }
  close(fd_);
  if (!tempPath_.empty()) {
    unlink(tempPath_.c_str());
    RemoveOnSignal(nullptr);
  }
}

void Output::WriteOut(const char *data, std::size_t length) {
  if (WasClosed(fd_)) ThrowSystemError("cannot write " + name_, EBADF);
  if (const int error = WriteAll(fd_, data, length))
    ThrowSystemError("cannot write " + name_, error);
}

void Output::Write(const void *data, std::size_t length) {
  const char *bytes = static_cast<const char *>(data);
  if (buffer_.size() + length > kBufferSize) Flush();
  if (length >= kBufferSize)
    WriteOut(bytes, length);
  else
    buffer_.insert(buffer_.end(), bytes, bytes + length);
}

void Output::Flush() {
  if (buffer_.empty()) return;
  // What failed to be written is not tried again; the room is kept for a
  // flush after every line.
  try {
    WriteOut(buffer_.data(), buffer_.size());
  } catch (...) {
    buffer_.clear();
    throw;
  }
  buffer_.clear();
}

void Output::PutInPlace() {
  if (!tempPath_.empty()) {
    if (rename(tempPath_.c_str(), target_.c_str()) != 0)
      ThrowSystemError("cannot write " + name_, errno);
    RemoveOnSignal(nullptr);
    tempPath_.clear();
    return;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (!existing_) {
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno != EEXIST) ThrowSystemError("cannot write " + name_, errno);
  }
  // An existing file is replaced by a rename, from a name that exists only
  // between the link and the rename.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryName(directory_);
    RemoveOnSignal(name.c_str());
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int error = errno;
      RemoveOnSignal(nullptr);
      if (error == EEXIST) continue;
      ThrowSystemError("cannot write " + name_, error);
    }
    const bool renamed = rename(name.c_str(), target_.c_str()) == 0;
    const int error = errno;
    if (!renamed) unlink(name.c_str());
    RemoveOnSignal(nullptr);
    if (!renamed) ThrowSystemError("cannot write " + name_, error);
    return;
  }
  ThrowSystemError("cannot create a file in " + directory_, EEXIST);
}

void Output::Commit() {
  Flush();
  if (replace_) {
    // Keeping the owner and group needs the right to give them; without it
    // the file is the caller's, as any editor's replacement would be.
    if (existing_ && (existing_->st_uid != geteuid() || existing_->st_gid != getegid()))
      (void)!fchown(fd_, existing_->st_uid, existing_->st_gid);
    if (fsync(fd_) != 0) ThrowSystemError("cannot write " + name_, errno);
    PutInPlace();
    // The mode comes last: a SIGKILL before this leaves a 0600 file, in
    // place or under its temporary name, never one others may read.
    if (fchmod(fd_, mode_) != 0) ThrowSystemError("cannot write " + name_, errno);
  }
  if (fd_ > 2) {
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) ThrowSystemError("cannot write " + name_, errno);
  }
  committed_ = true;
  if (replace_) {
    // The file is complete and in place; only a failing disk makes the
    // folder's sync a failure.  A folder the user may not read (a drop box)
    // or a filesystem that syncs no folders is only said.
    const int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = dir >= 0 && fsync(dir) == 0;
    const int error = errno;
    if (dir >= 0) close(dir);
    if (synced) return;
    if (error == EIO) ThrowSystemError("cannot sync " + directory_, error);
    if (!quiet_)
      Warn(name_ + " is complete, but its folder " + directory_ +
           " could not be synced: " + std::strerror(error));
  }
}

}  // namespace sealwort::cli
