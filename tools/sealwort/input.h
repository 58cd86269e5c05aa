// Inputs read with read(2): a file, or standard input for "-" or "".
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sealwort::cli {

// A file's identity, the same through any link.
struct FileId {
  dev_t device;
  ino_t inode;
  bool operator==(const FileId &other) const {
    return device == other.device && inode == other.inode;
  }
};

bool IsStandardStream(const std::string &path);

class Input {
 public:
  // Throws Failure ("cannot read NAME: REASON") when it cannot be opened.
  explicit Input(const std::string &path);
  ~Input();
  Input(const Input &) = delete;
  Input &operator=(const Input &) = delete;

  // "standard input" or the path.
  const std::string &name() const { return name_; }
  bool isStandardInput() const { return fd_ == 0; }
  // What fstat tells: the size of a regular file, the identity of any.
  std::optional<std::uint64_t> size() const { return size_; }
  std::optional<FileId> id() const { return id_; }
  // The permission bits of a regular file.
  std::optional<mode_t> mode() const { return mode_; }

  // Up to `capacity` bytes, 0 only at the end; throws Failure on an error.
  std::size_t Read(unsigned char *buffer, std::size_t capacity);
  // Fills the buffer unless the input ends first.
  std::size_t ReadFull(unsigned char *buffer, std::size_t capacity);

 private:
  std::string name_;
  int fd_ = 0;
  std::optional<std::uint64_t> size_;
  std::optional<FileId> id_;
  std::optional<mode_t> mode_;
};

}  // namespace sealwort::cli
