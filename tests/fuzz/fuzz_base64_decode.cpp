// The lenient Base64 reader on arbitrary text.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "message/base64.h"

// Checks the reader against itself on a filtered copy of the text, then against the encoder. A
// broken property ends the run through FUZZ_CHECK.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  const auto length = static_cast<std::int32_t>(size);
  // The extra byte keeps the vector from being empty when the input is.
  std::vector<unsigned char> decoded(size * 3 / 4 + 1);
  // Starts at a value no decoding gives, so a count left unwritten is caught.
  std::int32_t count = -1;
  FUZZ_CHECK(sealwort::message::DecodeBase64(text, length, decoded.data(), &count) == 1);
  FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) <= size * 3 / 4);

  // Only alphabet characters matter: the same text without the others
  // decodes to the same bytes.
  std::string alphabetOnly;
  // '=' is dropped too, so padding does not end the text: "Zg==Zg" must read as "ZgZg", three
  // bytes.
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
        c == '/')
      alphabetOnly += c;
  }
  std::vector<unsigned char> again(alphabetOnly.size() * 3 / 4 + 1);
  std::int32_t againCount = -1;
  FUZZ_CHECK(sealwort::message::DecodeBase64(alphabetOnly.data(),
                                             static_cast<std::int32_t>(alphabetOnly.size()),
                                             again.data(), &againCount) == 1);
  FUZZ_CHECK(againCount == count);
  FUZZ_CHECK(std::equal(decoded.begin(), decoded.begin() + count, again.begin()));
  // Six bits a character, and leftover bits are dropped: 5 characters hold 30 bits, so 3 bytes.
  FUZZ_CHECK(static_cast<std::size_t>(count) == alphabetOnly.size() * 6 / 8);

  // Encoding the bytes and reading them back is the identity.
  if (count > 0) {
    std::string encoded;
    FUZZ_CHECK(sealwort::message::EncodeBase64(decoded.data(), count, encoded) == 1);
    FUZZ_CHECK(encoded.size() ==
               sealwort::message::Base64Length(static_cast<std::uint64_t>(count)));
    // Larger than needed, as padding adds no bytes: 4 bytes encode to 8 characters, two of them
    // '=', and the other six give back 4.
    std::vector<unsigned char> round(encoded.size());
    std::int32_t roundCount = -1;
    FUZZ_CHECK(sealwort::message::DecodeBase64(encoded.data(),
                                               static_cast<std::int32_t>(encoded.size()),
                                               round.data(), &roundCount) == 1);
    FUZZ_CHECK(roundCount == count);
    FUZZ_CHECK(std::equal(decoded.begin(), decoded.begin() + count, round.begin()));
  }
  return 0;
}
