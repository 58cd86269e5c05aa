/*
 * Moves whole files and standard streams to and from strings, and reports failures by throwing.
 * Output to a path goes to a temporary file in the same directory, which is written, synced and
 * closed before a rename puts it in place; on failure it is removed and the old file stays.
 */
#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "failure.h"

namespace sealwort::cli {

namespace {

bool IsStdio(const std::string &path) { return path.empty() || path == "-"; }

std::string Reason() { return std::strerror(errno); }

}  // namespace

std::string ReadAll(const std::string &path) {
  if (IsStdio(path)) {
    std::ostringstream data;
    data << std::cin.rdbuf();
    return data.str();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot read " + path + ": " + Reason());
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure("cannot read " + path + ": " + Reason());
  return data;
}

std::string ReadFirstLine(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Failure("cannot read " + path + ": " + Reason());
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void WriteAll(const std::string &path, const std::string &data) {
  if (IsStdio(path)) {
    std::cout.write(data.data(), static_cast<std::streamsize>(data.size()));
    std::cout.flush();
    if (!std::cout) throw Failure("cannot write to standard output");
    return;
  }
  std::vector<char> temp(path.begin(), path.end());
  const char suffix[] = ".sealwort-XXXXXX";
  // sizeof counts the closing NUL, which mkstemp needs. It replaces the six X in place, so
  // "out.bin" becomes "out.bin.sealwort-" and six other characters.
  temp.insert(temp.end(), suffix, suffix + sizeof suffix);
  const int fd = mkstemp(temp.data());
  if (fd < 0) throw Failure("cannot create a file beside " + path + ": " + Reason());
  const std::string tempPath(temp.data());
  const char *p = data.data();
  std::size_t left = data.size();
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = write(fd, p, left);
    // write may be interrupted or take only part of the data; the loop then goes on from where it
    // stopped.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      p += n;
      left -= static_cast<std::size_t>(n);
    }
  }
  const std::string reason = Reason();
  ok = ok && fsync(fd) == 0;
  // close stands first so that it runs even after a failed write.
  ok = (close(fd) == 0) && ok;
  if (!ok || std::rename(tempPath.c_str(), path.c_str()) != 0) {
    const std::string why = ok ? Reason() : reason;
    unlink(tempPath.c_str());
    throw Failure("cannot write " + path + ": " + why);
  }
}

void RequireDistinct(const std::string &input, const std::string &output) {
  if (IsStdio(input) || IsStdio(output)) return;
  struct stat a {
  }, b{};
  // Device and inode also match through links and other spellings of a path. An output that does
  // not exist yet makes stat fail and passes.
  if (stat(input.c_str(), &a) == 0 && stat(output.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
      a.st_ino == b.st_ino)
    throw UsageError("input and output are the same file: " + output);
}

}  // namespace sealwort::cli
