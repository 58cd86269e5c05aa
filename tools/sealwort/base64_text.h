// Base64 (RFC 4648) of AES ciphertexts for the --base64 option, a piece at
// a time.  Written in lines of 64 characters, as `openssl enc -a` writes
// and reads them.  Reading ignores whitespace wherever it stands and
// refuses anything else that is not Base64: a character outside the
// alphabet, '=' anywhere but at the end, a count of characters that is not
// a multiple of four.
#pragma once

#include <cstdint>
#include <string>

namespace sealwort::cli {

class Base64Writer {
 public:
  // Appends the text of `length` more bytes to `out`.
  void Update(const unsigned char *data, std::size_t length, std::string &out);
  // Appends the last group, padded, and the line break that ends the text.
  void Final(std::string &out);

 private:
  void Put(char c, std::string &out);
  void PutGroup(const unsigned char *bytes, std::string &out);
  unsigned char held_[3];
  std::size_t heldLength_ = 0;
  std::size_t column_ = 0;
};

class Base64Reader {
 public:
  // Appends the bytes of `length` more characters to `out`; throws Failure
  // on text that is not Base64.
  void Update(const char *text, std::size_t length, std::string &out);
  void Final();

 private:
  std::uint32_t group_ = 0;
  int count_ = 0;       // characters of the group so far
  int padding_ = 0;     // '=' in the group so far
  bool ended_ = false;  // a padded group was read: only whitespace may follow
  std::uint64_t offset_ = 0;
};

}  // namespace sealwort::cli
