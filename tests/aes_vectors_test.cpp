// The AES transform against NIST's AES-256-CBC known answers (CAVP: GFSbox,
// KeySbox, VarKey, VarTxt, MMT), as shipped by Debian's
// python3-cryptography-vectors.  The vectors carry no padding, so the
// padded ciphertext must begin with theirs and end with one block of
// padding, and their ciphertext plus that block must decrypt to theirs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "aes/aes_transform.h"
#include "support/aes_paths.h"
#include "support/bytes.h"

namespace sealwort::test {
namespace {

#ifndef SEALWORT_AES_VECTOR_DIR
#error "the build defines SEALWORT_AES_VECTOR_DIR, NIST's AES-CBC vector folder"
#endif
const char kVectorDir[] = SEALWORT_AES_VECTOR_DIR;

// `name` is built from file, section and COUNT, and serves only to tell a failing vector in the
// trace.
struct Vector {
  std::string name;
  Bytes key, iv, plain, cipher;
};

// Reads `FIELD = value` lines into `current` and keeps a vector once all four values are
// non-empty, so PLAINTEXT and CIPHERTEXT may come in either order. A file that cannot be opened
// gives an empty result, which the caller must check.
std::vector<Vector> Load(const std::string &file) {
  std::ifstream in(std::string(kVectorDir) + "/" + file);
  std::vector<Vector> vectors;
  Vector current;
  std::string line, section;
  while (std::getline(in, line)) {
    // getline strips only the line feed; a carriage return left behind would end up in the hex
    // value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind('[', 0) == 0) section = line;
    const auto eq = line.find(" = ");
    if (eq == std::string::npos) continue;
    // The separator is three characters long: in "KEY = 00ff" eq is 3, and the value starts at 6.
    const std::string field = line.substr(0, eq), value = line.substr(eq + 3);
    if (field == "COUNT")
      current = Vector{file + " " + section + " " + value, {}, {}, {}, {}};
    else if (field == "KEY")
      current.key = FromHex(value);
    else if (field == "IV")
      current.iv = FromHex(value);
    else if (field == "PLAINTEXT")
      current.plain = FromHex(value);
    else if (field == "CIPHERTEXT")
      current.cipher = FromHex(value);
    if (!current.key.empty() && !current.iv.empty() && !current.plain.empty() &&
        !current.cipher.empty()) {
      vectors.push_back(current);
      // Emptied so that another field line before the next COUNT cannot add the same vector twice.
      current = Vector{};
    }
  }
  return vectors;
}

TEST(AesKnownAnswers, NistCbcVectors) {
  ASSERT_TRUE(std::filesystem::is_directory(kVectorDir))
      << kVectorDir << " is missing: run scripts/setup.sh (python3-cryptography-vectors)";
  std::vector<Vector> vectors;
  for (const char *file : {"CBCGFSbox256.rsp", "CBCKeySbox256.rsp", "CBCVarKey256.rsp",
                           "CBCVarTxt256.rsp", "CBCMMT256.rsp"}) {
    const std::vector<Vector> loaded = Load(file);
    // Checked per file, since the total below could hide one that was missing or not understood.
    ASSERT_FALSE(loaded.empty()) << file;
    vectors.insert(vectors.end(), loaded.begin(), loaded.end());
  }
  ASSERT_GT(vectors.size(), 500u);
  OnEveryAesPath([&vectors] {
    for (const Vector &v : vectors) {
      SCOPED_TRACE(v.name);
      ASSERT_EQ(v.key.size(), 32u);
      const CryptoPP::SecByteBlock key(v.key.data(), v.key.size());
      unsigned char iv[aes::kBlockSize];
      std::copy(v.iv.begin(), v.iv.end(), iv);

      const HostBuffer encrypted = aes::Encrypt(v.plain.data(), v.plain.size(), key, iv);
      // The plaintexts are whole blocks, so padding adds one full block: 16 bytes encrypt to 32.
      ASSERT_EQ(encrypted.size(), v.cipher.size() + aes::kBlockSize);
      const Bytes produced(encrypted.bytes(), encrypted.bytes() + encrypted.size());
      EXPECT_EQ(Hex(Bytes(produced.begin(),
                          produced.begin() + static_cast<std::ptrdiff_t>(v.cipher.size()))),
                Hex(v.cipher));

      // The padding block is chained to the ciphertext block before it, so it has to come from
      // this key, IV and plaintext. Everything ahead of it is NIST's own ciphertext, not the
      // output just produced.
      Bytes padded = v.cipher;
      padded.insert(padded.end(), produced.end() - aes::kBlockSize, produced.end());
      // A refused ciphertext makes value() throw, which fails the test.
      const HostBuffer decrypted = aes::Decrypt(padded.data(), padded.size(), key, iv).value();
      EXPECT_EQ(Hex(decrypted.bytes(), decrypted.size()), Hex(v.plain));
    }
  });
  std::printf("[ vectors  ] %zu NIST AES-256-CBC known answers\n", vectors.size());
}

}  // namespace
}  // namespace sealwort::test
