#include "secrets.h"

#include <cstdlib>
#include <cstring>

#include "failure.h"
#include "terminal.h"

namespace sealwort::cli {

namespace {

std::string FromEnvironment(const std::string &name, const char *option) {
  if (name.empty()) throw UsageError(std::string(option) + " needs a variable name");
  const char *value = std::getenv(name.c_str());
  if (value == nullptr) throw UsageError("environment variable " + name + " is not set");
  if (*value == '\0') throw UsageError("environment variable " + name + " is empty");
  return value;
}

// A secret's file, refusing standard input when the data comes from there
// (through "-", /dev/stdin or any other name for it).
void RequireFileName(const std::string &path, const char *option) {
  if (path.empty()) throw UsageError(std::string(option) + " needs a file name");
}

void RefuseTheData(const Input &file, const char *option, bool stdinTaken) {
  if (!stdinTaken) return;
  if (file.isStandardInput())
    throw UsageError(std::string(option) + " - and the data cannot both be standard input");
  const Input data("-");
  if (file.id() && data.id() && *file.id() == *data.id())
    throw UsageError(std::string(option) + " " + file.name() +
                     " is standard input, which carries the data");
}

std::string ReadFirstLine(Input &in) {
  std::string line;
  unsigned char c = 0;
  while (in.Read(&c, 1) == 1 && c != '\n') {
    if (line.size() == kMaxPasswordBytes)
      throw UsageError("the first line of " + in.name() + " is longer than " +
                       std::to_string(kMaxPasswordBytes) + " bytes");
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace

Secret ReadPassword(const SecretSource &source, bool stdinTaken, bool confirm) {
  Secret secret;
  if (source.file) {
    RequireFileName(*source.file, "--password-file");
    Input in(*source.file);
    RefuseTheData(in, "--password-file", stdinTaken);
    secret.value = ReadFirstLine(in);
    secret.file = in.id();
    secret.fileName = in.name();
    if (secret.value.empty()) throw UsageError("the first line of " + in.name() + " is empty");
  } else if (source.env) {
    secret.value = FromEnvironment(*source.env, "--password-env");
  } else if (source.ask) {
    secret.value = AskPassword(confirm);
  } else {
    return secret;
  }
  if (secret.value.find('\0') != std::string::npos)
    throw UsageError("the password holds a NUL byte, which a password cannot carry");
  return secret;
}

std::string DecodeHex(const std::string &hex, const std::string &what) {
  if (hex.size() >= 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X'))
    throw UsageError(what + " starts with 0x; give the hex digits alone");
  for (const char c : hex) {
    if (std::strchr(" \t\n\r:", c) != nullptr && c != '\0')
      throw UsageError(what + " holds a separator; write the hex digits together");
    if (!IsHexDigit(c))
      throw UsageError(what + " holds '" + std::string(1, c) + "', which is not a hex digit");
  }
  if (hex.size() % 2 != 0)
    throw UsageError(what + " has an odd number of hex digits (" + std::to_string(hex.size()) +
                     "); each byte takes two");
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1]));
  return bytes;
}

Secret ReadKey(const SecretSource &source, bool stdinTaken) {
  Secret secret;
  if (source.hex) {
    secret.value = DecodeHex(*source.hex, "--key-hex");
  } else if (source.env) {
    secret.value = DecodeHex(FromEnvironment(*source.env, "--key-env"), "--key-env " + *source.env);
  } else if (source.file) {
    RequireFileName(*source.file, "--key-file");
    Input in(*source.file);
    RefuseTheData(in, "--key-file", stdinTaken);
    // One byte past the longest key is enough to refuse it, and ends at
    // once on an endless file.
    unsigned char bytes[kMaxKeyBytes + 1];
    const std::size_t n = in.ReadFull(bytes, sizeof bytes);
    secret.value.assign(reinterpret_cast<const char *>(bytes), n);
    secret.file = in.id();
    secret.fileName = in.name();
    if (n == 0) throw UsageError("the key file " + in.name() + " is empty");
    if (n > kMaxKeyBytes)
      throw UsageError("the key file " + in.name() + " is longer than " +
                       std::to_string(kMaxKeyBytes) + " bytes");
    const std::string &v = secret.value;
    if (n >= 2 && v.back() == '\n' && v.find_first_not_of("0123456789abcdefABCDEF") == v.size() - 1)
      throw UsageError("the key file " + in.name() +
                       " holds hex text, not raw key bytes; pass hex with --key-env or --key-hex");
  } else {
    throw UsageError("a key is needed: --key-hex, --key-file or --key-env");
  }
  if (secret.value.size() > kMaxKeyBytes)
    throw UsageError("the key has " + std::to_string(secret.value.size()) + " bytes; at most " +
                     std::to_string(kMaxKeyBytes) + " are allowed");
  return secret;
}

}  // namespace sealwort::cli
