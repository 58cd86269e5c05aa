// The PKCS #7 check of a decrypted last block, against its definition: for
// every value of the last byte, the padding intact and each of its other
// bytes (and the byte just before it) changed.  And the clearing of a pad,
// which leaves no byte of it in a decrypted result's area.
#include <gtest/gtest.h>

#include <cstddef>

#include "aes/padding.h"

namespace sealwort::test {
namespace {

// The definition: a last byte p of 1 to 16, and the last p bytes all p.
std::size_t Defined(const unsigned char *block) {
  const unsigned pad = block[15];
  if (pad == 0 || pad > 16) return 0;
  for (unsigned i = 16 - pad; i < 16; ++i)
    if (block[i] != pad) return 0;
  return pad;
}

TEST(AesPadding, AgreesWithTheDefinitionForEveryLastByteAndDamage) {
  int valid = 0;
  for (unsigned last = 0; last < 256; ++last) {
    for (int damaged = -1; damaged < 15; ++damaged) {
      for (int filler : {0x00, 0x41, 0xff}) {
        unsigned char block[16];
        for (unsigned i = 0; i < 16; ++i)
          block[i] = (last >= 1 && last <= 16 && i >= 16 - last)
                         ? static_cast<unsigned char>(last)
                         : static_cast<unsigned char>(filler);
        block[15] = static_cast<unsigned char>(last);
        if (damaged >= 0) block[damaged] ^= 0x01;
        const std::size_t expected = Defined(block);
        valid += expected != 0;
        ASSERT_EQ(aes::PaddingLength(block), expected)
            << "last byte " << last << ", byte " << damaged << " changed, filler " << int{filler};
      }
    }
  }
  // Every count 1 to 16 passes undamaged and with damage outside its pad.
  EXPECT_GT(valid, 16 * 3);
}

// Every count: its bytes and no others zero, whatever the block held.
TEST(AesPadding, ClearingZeroesThePadAndNothingElse) {
  for (std::size_t pad = 1; pad <= 16; ++pad) {
    for (unsigned filler : {0x01u, 0x80u, 0xffu}) {
      unsigned char block[18];
      for (unsigned i = 0; i < 18; ++i) block[i] = static_cast<unsigned char>(filler ^ i);
      aes::ClearPadding(block + 1, pad);
      for (unsigned i = 0; i < 18; ++i) {
        const bool inPad = i >= 17 - pad && i < 17;
        ASSERT_EQ(block[i], inPad ? 0u : (filler ^ i))
            << "pad " << pad << ", byte " << i - 1 << ", filler " << filler;
      }
    }
  }
}

}  // namespace
}  // namespace sealwort::test
