/*
 * Checks the Base64 encoder and decoder against fixed vectors, against each other on random bytes,
 * and on arguments they must refuse. The fixed vectors matter because a round trip alone would
 * also pass if both directions shared the same mistake. Successful decodes go through one helper,
 * which sizes the buffer and checks the status and the count.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "message/base64.h"
#include "support/bytes.h"

namespace sealwort::test {
namespace {

// The extra byte keeps `out.data()` non-null for empty text, since the decoder refuses a null
// output. Three bytes per four characters is the upper bound: "Zg==" allows 3 and gives 1.
std::string Decode(const std::string &text) {
  Bytes out(text.size() * 3 / 4 + 1, 0xEE);
  std::int32_t count = -1;
  EXPECT_EQ(message::DecodeBase64(text.data(), static_cast<std::int32_t>(text.size()), out.data(),
                                  &count),
            1);
  EXPECT_LE(count, static_cast<std::int32_t>(text.size() * 3 / 4));
  return std::string(out.begin(), out.begin() + count);
}

TEST(Base64, Rfc4648Vectors) {
  const struct {
    const char *plain, *text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"}};
  for (const auto &c : cases) {
    // Old content shows that the encoder replaces the string and does not append, even for empty
    // input.
    std::string text = "old";
    ASSERT_EQ(message::EncodeBase64(reinterpret_cast<const unsigned char *>(c.plain),
                                    static_cast<std::int32_t>(std::string(c.plain).size()), text),
              1);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(Decode(c.text), c.plain);
  }
}

TEST(Base64, ReadingSkipsForeignCharactersAndKeepsWholeBytesOfPartialGroups) {
  // A '=' in the middle does not end the reading. The explicit length 12 carries the embedded zero
  // and also takes in the literal's terminating one; both are skipped.
  const struct {
    std::string text, plain;
  } cases[] = {
      {"Zm 9v\r\nYm=F=y", "foobar"},
      {std::string("Zm9v\0Ym\x80\xff"
                   "Fy",
                   12),
       "foobar"},
      {"Zg", "f"},       // two characters: one byte
      {"Zm8", "fo"},     // three characters: two bytes
      {"Zm9vY", "foo"},  // a lone character adds nothing
      {"=====", ""},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(Decode(c.text), c.plain) << c.text;
}

// Whole groups are read four characters at a time; one foreign character
// at any place must shift that reading, not the bytes.
TEST(Base64, AForeignCharacterAnywhereInALongTextIsSkipped) {
  std::mt19937 rng(5);
  // 48 bytes make exactly 64 characters without padding, so each inserted '=' is a foreign
  // character too.
  const Bytes bytes = RandomBytes(rng, 48);
  std::string text;
  ASSERT_EQ(message::EncodeBase64(bytes.data(), static_cast<std::int32_t>(bytes.size()), text), 1);
  for (const char foreign : {' ', '=', '\n', '\x80'})
    for (std::size_t at = 0; at <= text.size(); ++at) {
      std::string spaced = text;
      spaced.insert(at, 1, foreign);
      ASSERT_EQ(Decode(spaced), std::string(bytes.begin(), bytes.end()))
          << "at " << at << " foreign " << int(foreign);
    }
}

TEST(Base64, RandomRoundTrips) {
  std::mt19937 rng(11);
  for (int round = 0; round < 500; ++round) {
    // Lengths of 1 to 100 cover all three remainders modulo 3, and so each form of padding.
    const Bytes bytes = RandomBytes(rng, 1 + rng() % 100);
    std::string text;
    ASSERT_EQ(message::EncodeBase64(bytes.data(), static_cast<std::int32_t>(bytes.size()), text),
              1);
    ASSERT_EQ(text.size(), message::Base64Length(bytes.size()));
    ASSERT_EQ(Decode(text), std::string(bytes.begin(), bytes.end()));
  }
}

// Each call has one bad argument, and the old values of `text` and `count` must survive: a refusal
// writes nothing to them.
TEST(Base64, RejectsNullPointersAndNegativeCounts) {
  std::string text = "untouched";
  EXPECT_EQ(message::EncodeBase64(nullptr, 3, text), 0);
  EXPECT_EQ(message::EncodeBase64(reinterpret_cast<const unsigned char *>("abc"), -1, text), 0);
  EXPECT_EQ(text, "untouched");
  unsigned char out[4];
  std::int32_t count = 99;
  EXPECT_EQ(message::DecodeBase64(nullptr, 4, out, &count), 0);
  EXPECT_EQ(message::DecodeBase64("Zm9v", 4, nullptr, &count), 0);
  EXPECT_EQ(message::DecodeBase64("Zm9v", 4, out, nullptr), 0);
  EXPECT_EQ(message::DecodeBase64("Zm9v", -4, out, &count), 0);
  EXPECT_EQ(count, 99);
}

}  // namespace
}  // namespace sealwort::test
