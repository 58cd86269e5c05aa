#include "secrets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/wipe.h"
#include "failure.h"
#include "password_line.h"
#include "terminal.h"

namespace sealwort::cli {

namespace {

// The variable's value stays in the environment, where it was given.
std::string_view FromEnvironment(const std::string &name, const char *option) {
  if (name.empty()) throw UsageError(std::string(option) + " needs a variable name");
  const char *value = std::getenv(name.c_str());
  if (value == nullptr) throw UsageError("environment variable " + name + " is not set");
  if (*value == '\0') throw UsageError("environment variable " + name + " is empty");
  return value;
}

// An empty file name is a mistake, never "no secret".
void RequireFileName(const std::string &path, const char *option) {
  if (path.empty()) throw UsageError(std::string(option) + " needs a file name");
}

// A secret's file may not be standard input when the data comes from there
// (through "-", /dev/stdin or any other name for it).
void RefuseTheData(const Input &file, const char *option, bool stdinTaken) {
  if (!stdinTaken) return;
  if (file.isStandardInput())
    throw UsageError(std::string(option) + " - and the data cannot both be standard input");
  const Input data("-");
  if (file.id() && data.id() && *file.id() == *data.id())
    throw UsageError(std::string(option) + " " + file.name() +
                     " is standard input, which carries the data");
}

// A secret's file that the group or others may read, as ssh warns of a key.
void WarnIfReadableByOthers(const Input &file, const char *what, bool quiet) {
  if (quiet || !file.mode() || (*file.mode() & 077) == 0) return;
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(*file.mode() & 07777));
  Warn(std::string(what) + " " + file.name() + " can be read by other users (mode " + mode +
       "); chmod 600 it");
}

// The first line, without its LF or CRLF, its byte order mark or more
// than the limit.
SecretText ReadFirstLine(Input &in) {
  return ReadPasswordLine(
      [&in](char &c) {
        unsigned char byte = 0;
        if (in.Read(&byte, 1) != 1) return false;
        c = static_cast<char>(byte);
        return true;
      },
      "the first line of " + in.name(), true);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

// A key file must hold the raw key.  Hex digits alone (with or without a
// line break) are a key written as text, as `openssl rand -hex` makes it;
// a random key is never all hex digits.  A line of printable text (`echo
// secret > key`) is refused too: its line break would silently be part of
// the key.
void RefuseText(std::string_view bytes, const std::string &name) {
  const char *const hint =
      "; --key-format hex reads the file as hex digits, --key-format raw takes its bytes as "
      "they are";
  std::string_view body = bytes;
  const bool lineBreak = !body.empty() && body.back() == '\n';
  if (lineBreak) body.remove_suffix(1);
  if (lineBreak && !body.empty() && body.back() == '\r') body.remove_suffix(1);
  const bool hex = !body.empty() && std::all_of(body.begin(), body.end(), IsHexDigit);
  if (hex) throw UsageError("the key file " + name + " holds hex text, not raw key bytes" + hint);
  const bool printable = std::all_of(body.begin(), body.end(),
                                     [](char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; });
  if (lineBreak && printable)
    throw UsageError("the key file " + name + " holds a line of text, not raw key bytes" + hint);
}

}  // namespace

Secret ReadPassword(const SecretSource &source, bool stdinTaken, bool confirm) {
  Secret secret;
  if (source.file) {
    RequireFileName(*source.file, "--password-file");
    Input in(*source.file);
    RefuseTheData(in, "--password-file", stdinTaken);
    WarnIfReadableByOthers(in, "the password file", source.quiet);
    secret.value = in.isStandardInput() && IsTerminal(0) ? ReadTerminalLine(0) : ReadFirstLine(in);
    secret.file = in.id();
    secret.fileName = in.name();
    if (secret.value.empty()) throw UsageError("the first line of " + in.name() + " is empty");
  } else if (source.env) {
    const std::string_view value = FromEnvironment(*source.env, "--password-env");
    secret.value = SecretText(value.data(), value.size());
  } else if (source.ask) {
    secret.value = AskPassword(confirm);
  } else {
    return secret;
  }
  if (secret.value.view().find('\0') != std::string_view::npos)
    throw UsageError("the password holds a NUL byte, which a password cannot carry");
  return secret;
}

SecretText DecodeHex(std::string_view hex, const std::string &what) {
  if (hex.size() >= 2 && hex[0] == '0' && (hex[1] == 'x' || hex[1] == 'X'))
    throw UsageError(what + " starts with 0x; give the hex digits alone");
  for (std::size_t i = 0; i < hex.size(); ++i) {
    const char c = hex[i];
    if (std::strchr(" \t\n\r:", c) != nullptr && c != '\0')
      throw UsageError(what + " holds a separator; write the hex digits together");
    // Where, never what: the digits are the secret.
    if (!IsHexDigit(c))
      throw UsageError(what + " holds a character that is not a hex digit, at position " +
                       std::to_string(i + 1));
  }
  if (hex.size() % 2 != 0)
    throw UsageError(what + " has an odd number of hex digits (" + std::to_string(hex.size()) +
                     "); each byte takes two");
  SecretText bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])));
  return bytes;
}

Secret ReadKey(const SecretSource &source, bool stdinTaken) {
  Secret secret;
  std::string from;  // where the key came from, for a refusal
  if (source.hex) {
    from = "--key-hex";
    secret.value = DecodeHex(*source.hex, "--key-hex");
  } else if (source.env) {
    from = "--key-env " + *source.env;
    secret.value = DecodeHex(FromEnvironment(*source.env, "--key-env"), from);
  } else if (source.file) {
    RequireFileName(*source.file, "--key-file");
    Input in(*source.file);
    RefuseTheData(in, "--key-file", stdinTaken);
    WarnIfReadableByOthers(in, "the key file", source.quiet);
    // Room for a key written as hex text with a CRLF, the usual mistake,
    // and a byte more; an endless file ends there at once.
    unsigned char bytes[2 * kMaxKeyBytes + 3];
    const std::size_t n = in.ReadFull(bytes, sizeof bytes);
    secret.value = SecretText(reinterpret_cast<const char *>(bytes), n);
    Wipe(bytes, sizeof bytes);
    secret.file = in.id();
    secret.fileName = in.name();
    from = "the key file " + in.name();
    if (n == 0) throw UsageError(from + " is empty");
    if (source.format == KeyFormat::Hex) {
      std::string_view digits = secret.value.view();
      if (!digits.empty() && digits.back() == '\n') digits.remove_suffix(1);
      if (!digits.empty() && digits.back() == '\r') digits.remove_suffix(1);
      secret.value = DecodeHex(digits, "the key file " + in.name());
    } else if (source.format == KeyFormat::Checked) {
      RefuseText(secret.value.view(), in.name());
    }
    // An endless file is cut where it was read: its length is not known.
    if (n == sizeof bytes)
      throw UsageError("the key file " + in.name() + " is longer than " +
                       std::to_string(kMaxKeyBytes) + " bytes");
  } else {
    throw UsageError("a key is needed: --key-hex, --key-file or --key-env");
  }
  if (secret.value.size() > kMaxKeyBytes)
    throw UsageError(from + ": key is " + std::to_string(secret.value.size()) +
                     " bytes; the longest is " + std::to_string(kMaxKeyBytes));
  return secret;
}

}  // namespace sealwort::cli
