// The AVX2 UTF-8 check against the scalar one it stands in for: every
// sequence of 1 to 3 bytes and every 4-byte one from a lead of 0xF0 up
// (its other bytes from every continuation and a spread of the rest),
// each inside a block and across the boundary of two, in ASCII around it;
// then random texts of every kind of sequence, with random damage.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encoding/utf8.h"
#include "encoding/utf8_validate.h"

namespace sealwort::test {
namespace {

namespace utf8 = encoding::utf8;

#ifdef SEALWORT_AVX2_TARGET
class Utf8Validate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!utf8::Avx2ValidatorAvailable()) GTEST_SKIP() << "this CPU has no AVX2";
  }
};

// The sequence placed at each of two offsets (inside the first block, and
// across the first two) in 96 bytes of ASCII: both checks' answers agree.
bool Agrees(const unsigned char *sequence, std::size_t length, std::string &where) {
  unsigned char text[96];
  for (std::size_t at : {std::size_t{5}, std::size_t{30}}) {
    std::memset(text, 'a', sizeof text);
    std::memcpy(text + at, sequence, length);
    const std::size_t expected = utf8::FirstInvalid(text, sizeof text);
    const std::size_t got = utf8::FirstInvalidAvx2(text, sizeof text);
    if (got != expected) {
      where = "at " + std::to_string(at) + ": " + std::to_string(got) + " for " +
              std::to_string(expected);
      return false;
    }
  }
  return true;
}

std::string Hex(const unsigned char *s, std::size_t n) {
  std::string out;
  char digits[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(digits, sizeof digits, "%02X ", s[i]);
    out += digits;
  }
  return out;
}

TEST_F(Utf8Validate, EverySequenceOfOneToThreeBytes) {
  std::string where;
  unsigned char s[3];
  for (unsigned a = 0; a < 256; ++a) {
    s[0] = static_cast<unsigned char>(a);
    ASSERT_TRUE(Agrees(s, 1, where)) << Hex(s, 1) << where;
    for (unsigned b = 0; b < 256; ++b) {
      s[1] = static_cast<unsigned char>(b);
      ASSERT_TRUE(Agrees(s, 2, where)) << Hex(s, 2) << where;
      if (a < 0xC0) continue;  // a third byte after these changes nothing new
      for (unsigned c = 0; c < 256; ++c) {
        s[2] = static_cast<unsigned char>(c);
        ASSERT_TRUE(Agrees(s, 3, where)) << Hex(s, 3) << where;
      }
    }
  }
}

TEST_F(Utf8Validate, EveryFourByteSequenceFromALead) {
  std::vector<unsigned> others;
  for (unsigned v = 0x80; v <= 0xBF; ++v) others.push_back(v);
  for (unsigned v : {0x00u, 0x41u, 0x7Fu, 0xC2u, 0xDFu, 0xE0u, 0xEDu, 0xF0u, 0xF4u, 0xFFu})
    others.push_back(v);
  std::string where;
  unsigned char s[4];
  for (unsigned a = 0xF0; a < 256; ++a)
    for (unsigned b : others)
      for (unsigned c : others)
        for (unsigned d : others) {
          s[0] = static_cast<unsigned char>(a);
          s[1] = static_cast<unsigned char>(b);
          s[2] = static_cast<unsigned char>(c);
          s[3] = static_cast<unsigned char>(d);
          ASSERT_TRUE(Agrees(s, 4, where)) << Hex(s, 4) << where;
        }
}

// A text of `count` characters drawn from every length of sequence.
std::vector<unsigned char> RandomText(std::mt19937 &rng, std::size_t count) {
  static const char *const kPieces[] = {"a",
                                        "Z",
                                        "\xC3\xA9",
                                        "\xDF\xBF",
                                        "\xE2\x82\xAC",
                                        "\xE0\xA0\x80",
                                        "\xED\x9F\xBF",
                                        "\xEF\xBF\xBD",
                                        "\xF0\x90\x80\x80",
                                        "\xF4\x8F\xBF\xBF",
                                        "\xF3\xA0\x81\x81"};
  std::vector<unsigned char> text;
  const std::size_t asciiRun = rng() % 3 == 0 ? 40 : 0;  // some texts with long ASCII runs
  for (std::size_t i = 0; i < count; ++i) {
    const char *piece = kPieces[rng() % (sizeof kPieces / sizeof kPieces[0])];
    if (asciiRun > 0 && rng() % 2 == 0) text.insert(text.end(), asciiRun, 'x');
    text.insert(text.end(), piece, piece + std::strlen(piece));
  }
  return text;
}

TEST_F(Utf8Validate, RandomTextsWholeAndDamaged) {
  std::mt19937 rng(20270102);
  for (int round = 0; round < 3000; ++round) {
    std::vector<unsigned char> text = RandomText(rng, rng() % 2000);
    ASSERT_EQ(utf8::FirstInvalidAvx2(text.data(), text.size()), text.size());
    if (text.empty()) continue;
    const int damage = 1 + static_cast<int>(rng() % 3);
    for (int d = 0; d < damage; ++d) {
      const std::size_t at = rng() % text.size();
      switch (rng() % 3) {
        case 0:
          text[at] = static_cast<unsigned char>(rng());
          break;
        case 1:
          text.erase(text.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        default:
          text.resize(at);
          break;
      }
      if (text.empty()) break;
    }
    ASSERT_EQ(utf8::FirstInvalidAvx2(text.data(), text.size()),
              utf8::FirstInvalid(text.data(), text.size()))
        << "round " << round;
  }
}

#else
TEST(Utf8Validate, NeedsX86) { GTEST_SKIP() << "no AVX2 check outside x86"; }
#endif

}  // namespace
}  // namespace sealwort::test
