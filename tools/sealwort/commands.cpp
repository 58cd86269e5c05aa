/*
 * Runs one command to its end: the secret is read before the input, the input goes through the
 * library's C calls, and the result goes out. Messages are handled one at a time, either the given
 * text or each line of standard input. The AES path instead holds the whole input and result in
 * memory and writes only after the cipher has succeeded. Failures leave as exceptions.
 */
#include "commands.h"

#include <cstdint>
#include <iostream>
#include <limits>

#include "base64_text.h"
#include "failure.h"
#include "files.h"
#include "sealwort.h"

namespace sealwort::cli {

namespace {

// One message through the library; the result buffer is released here.
std::string Transform(const MessageOptions &options, const std::string &password,
                      const std::string &message) {
  char *result = nullptr;
  int ok = 0;
  const char *text = message.c_str();
  // An empty password counts as none and selects the calls that take no password.
  if (password.empty()) {
    if (!options.decrypt)
      ok = options.utf8 ? Sealwort_EncryptMessageWithUTF8(text, &result)
                        : Sealwort_EncryptMessage(text, &result);
    else
      ok = options.utf8 ? Sealwort_DecryptMessageWithUTF8(text, &result)
                        : Sealwort_DecryptMessage(text, &result);
  } else {
    const char *pw = password.c_str();
    if (!options.decrypt)
      ok = options.utf8 ? Sealwort_EncryptMessageWithPasswordAndUTF8(pw, text, &result)
                        : Sealwort_EncryptMessageWithPassword(pw, text, &result);
    else
      ok = options.utf8 ? Sealwort_DecryptMessageWithPasswordAndUTF8(pw, text, &result)
                        : Sealwort_DecryptMessageWithPassword(pw, text, &result);
  }
  if (!ok) throw Failure(options.decrypt ? "decryption failed" : "encryption failed");
  // Copied before the library's buffer goes back to it; the result is looked at only after
  // success.
  std::string out(result);
  Sealwort_FreeBuffer(result);
  return out;
}

}  // namespace

void RunMessage(const MessageOptions &options) {
  const std::string password = ReadPassword(options.password);
  if (options.hasText) {
    if (options.text.empty()) throw UsageError("the text is empty");
    std::cout << Transform(options, password, options.text) << '\n';
    return;
  }
  // One line out per line in; an empty line stays empty.
  std::string line;
  for (long number = 1; std::getline(std::cin, line); ++number) {
    // Input with CRLF line ends: the '\r' is not part of the message, and a line of only '\r'
    // counts as empty.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first failing line ends the run and is named by its number, counted from 1; the results
    // of the lines before it already went to std::cout.
    try {
      std::cout << (line.empty() ? line : Transform(options, password, line)) << '\n';
    } catch (const Failure &failure) {
      throw Failure("line " + std::to_string(number) + ": " + failure.what());
    }
  }
  std::cout.flush();
}

void RunAes(const AesOptions &options) {
  RequireDistinct(options.input, options.output);
  const std::string key = ReadKey(options.key);
  std::string data = ReadAll(options.input);
  // Decoded before the size check, so the limit applies to the ciphertext and not to its longer
  // text.
  if (options.decrypt && options.base64) data = FromBase64(data);
  // The C calls take int32_t lengths: 2147483647 bytes is the most that the casts below keep
  // positive.
  if (data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw Failure("the input is too large (2 GiB at most)");

  using Function = int (*)(const unsigned char *, int32_t, const unsigned char *, int32_t,
                           unsigned char **, int32_t *);
  const Function function =
      options.decrypt ? (options.utf8 ? Sealwort_AES_DecryptWithUTF8 : Sealwort_AES_Decrypt)
                      : (options.utf8 ? Sealwort_AES_EncryptWithUTF8 : Sealwort_AES_Encrypt);
  unsigned char *out = nullptr;
  int32_t length = 0;
  if (!function(reinterpret_cast<const unsigned char *>(data.data()),
                static_cast<int32_t>(data.size()),
                reinterpret_cast<const unsigned char *>(key.data()),
                static_cast<int32_t>(key.size()), &out, &length))
    throw Failure(options.decrypt ? "decryption failed: wrong key or damaged ciphertext"
                                  : "encryption failed: the input is too large or memory ran out");
  // Built with the length because the bytes may contain NULs.
  std::string result(reinterpret_cast<const char *>(out), static_cast<std::size_t>(length));
  Sealwort_FreeBuffer(out);
  if (!options.decrypt && options.base64) result = ToBase64(result) + "\n";
  WriteAll(options.output, result);
}

}  // namespace sealwort::cli
