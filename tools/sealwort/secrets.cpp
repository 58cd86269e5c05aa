#include "secrets.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "failure.h"
#include "files.h"

namespace sealwort::cli {

namespace {

constexpr std::size_t kMaxKeyBytes = 32;

std::string FromEnvironment(const std::string &name) {
  const char *value = std::getenv(name.c_str());
  if (value == nullptr) throw Failure("environment variable " + name + " is not set");
  return value;
}

std::string AskTerminal() {
  FILE *tty = std::fopen("/dev/tty", "r+");
  if (tty == nullptr) throw Failure("--ask-password needs a terminal");
  const int fd = fileno(tty);
  termios saved{};
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    tcsetattr(fd, TCSANOW, &quiet);
  }
  std::fputs("Password: ", tty);
  std::fflush(tty);
  std::string line;
  for (int c; (c = std::fgetc(tty)) != EOF && c != '\n';) line += static_cast<char>(c);
  if (isTerminal) tcsetattr(fd, TCSANOW, &saved);
  std::fputs("\n", tty);
  std::fclose(tty);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string ReadPassword(const SecretSource &source) {
  std::string password;
  if (!source.file.empty())
    password = ReadFirstLine(source.file);
  else if (!source.env.empty())
    password = FromEnvironment(source.env);
  else if (source.ask)
    password = AskTerminal();
  else
    return "";
  if (password.empty()) throw Failure("the password is empty");
  return password;
}

std::string DecodeHex(const std::string &hex, const std::string &what) {
  auto digit = [&](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw UsageError(what + " must be hex digits");
  };
  if (hex.size() % 2 != 0) throw UsageError(what + " must have an even number of hex digits");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  return bytes;
}

std::string ReadKey(const SecretSource &source) {
  std::string key;
  if (source.hexGiven)
    key = DecodeHex(source.hex, "--key-hex");
  else if (!source.env.empty())
    key = DecodeHex(FromEnvironment(source.env), "--key-env " + source.env);
  else if (!source.file.empty())
    key = ReadAll(source.file);
  else
    throw UsageError("a key is needed: --key-hex, --key-file or --key-env");
  if (key.size() > kMaxKeyBytes)
    throw UsageError("the key has " + std::to_string(key.size()) +
                     " bytes; at most 32 are allowed");
  return key;
}

}  // namespace sealwort::cli
