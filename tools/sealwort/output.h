// Outputs: standard output for "-" or "", else a file.  A regular file (or
// the regular file a symbolic link names) is replaced atomically only by
// Commit, keeping its mode, owner and group; nothing of a run that fails or
// is killed is left behind.  Anything else (a device, a FIFO, a socket) is
// written directly, never replaced.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "input.h"

namespace sealwort::cli {

// An input the output must not be, and what to call it in the error.
using NamedFile = std::pair<FileId, std::string>;

// How a file output is made.
struct OutputRules {
  // An existing file the user may not write is replaced all the same.
  bool force = false;
  // The permission bits of the input a new file is made from (as zstd -d
  // keeps them), within the umask; without one, 0666 within the umask.
  std::optional<mode_t> inputMode;
  bool quiet = false;  // no warnings
};

class Output {
 public:
  // Throws UsageError when the destination is one of `inputs`, Failure
  // when it cannot be created or is a file the user may not write.
  Output(const std::string &path, const std::vector<NamedFile> &inputs, OutputRules rules = {});
  ~Output();
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  const std::string &name() const { return name_; }
  bool isTerminal() const { return terminal_; }

  // Buffered; throws Failure ("cannot write NAME: REASON").
  void Write(const void *data, std::size_t length);
  void Write(const std::string &text) { Write(text.data(), text.size()); }
  // Writes out what is buffered.
  void Flush();
  // Flushes, gives the file its mode, syncs it and puts it in place; the
  // output is complete only once this returns.  Until then the file is
  // the user's alone (0600).
  void Commit();

 private:
  void WriteOut(const char *data, std::size_t length);
  bool OpenDescriptorPath(const std::string &path, const std::vector<NamedFile> &inputs);
  void Open();
  void PutInPlace();

  std::string name_;
  std::string target_;     // the file to replace, links resolved
  std::string directory_;  // its folder
  std::string tempPath_;   // a named temporary file, where O_TMPFILE is refused
  int fd_ = 1;
  bool replace_ = false;                 // a regular file, put in place by Commit
  mode_t mode_ = 0;                      // the mode Commit gives it
  std::optional<struct stat> existing_;  // the file it replaces
  bool quiet_ = false;
  bool terminal_ = false;
  bool committed_ = false;
  std::vector<char> buffer_;
};

}  // namespace sealwort::cli
