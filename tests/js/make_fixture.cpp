// Writes the cases the JavaScript package is held to, made by this build's
// native library: random messages and passwords, AES data and keys, and
// text in each Windows code page of the library's tables, with what the
// library makes of them.  One case per line, tab-separated, hex fields:
//   message MESSAGE PASSWORD CIPHERTEXT   (PASSWORD empty: the default)
//   aes DATA KEY CIPHERTEXT
//   aes_damaged CIPHERTEXT KEY PLAINTEXT  (PLAINTEXT "refused": the
//                                         padding does not check)
//   encode PAGE TEXT CIPHERTEXT BACK      TEXT (UTF-8) in PAGE, encrypted
//                                         under "password"; BACK: its
//                                         decryption read in PAGE
//   decode PAGE BYTES CIPHERTEXT TEXT     BYTES encrypted under "password";
//                                         TEXT: BYTES read in PAGE
//   usage: make_fixture OUT [SEED]
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "encoding/posix/windows_codepages.h"
#include "random_text.h"
#include "sealwort.h"
#include "support/bytes.h"

namespace {

using sealwort::test::Bytes;
using sealwort::test::Hex;
using sealwort::test::Text;
using sealwort::test::Utf8;

constexpr unsigned kPages[] = {874,  932,  936,  949,  950,  1250, 1251,
                               1252, 1253, 1254, 1255, 1256, 1257, 1258};

[[noreturn]] void Fail(const std::string &what) {
  std::cerr << "make_fixture: " << what << "\n";
  std::exit(1);
}

std::string HexOf(const std::string &text) {
  return Hex(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

std::string Encrypt(const std::string &password, const std::string &message) {
  char *out = nullptr;
  const int done = password.empty() ? Sealwort_EncryptMessage(message.c_str(), &out)
                                    : Sealwort_EncryptMessageWithPassword(password.c_str(),
                                                                          message.c_str(), &out);
  if (!done) Fail("cannot encrypt a message");
  std::string text = out;
  Sealwort_FreeBuffer(out);
  return text;
}

std::string View(const sealwort::encoding::Converted &converted) {
  return std::string(converted.view());
}

Bytes AesEncrypt(const Bytes &data, const Bytes &key) {
  unsigned char *cipher = nullptr;
  int32_t length = 0;
  if (!Sealwort_AES_Encrypt(data.data(), static_cast<int32_t>(data.size()), key.data(),
                            static_cast<int32_t>(key.size()), &cipher, &length))
    Fail("cannot encrypt AES data");
  Bytes bytes(cipher, cipher + length);
  Sealwort_FreeBuffer(cipher);
  return bytes;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_fixture OUT [SEED]\n";
    return 2;
  }
  std::mt19937 random(argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10))
                                : 20261225u);
  std::ofstream out(argv[1]);
  if (!out) Fail(std::string("cannot write ") + argv[1]);
  std::uniform_int_distribution<std::size_t> shortLength(1, 64), anyLength(1, 4096);

  for (int i = 0; i < 1000; ++i) {
    const std::string message = Text(random, i % 10 == 0 ? anyLength(random) : shortLength(random));
    const std::string password = i % 3 == 0 ? std::string() : Text(random, shortLength(random));
    out << "message\t" << HexOf(message) << '\t' << HexOf(password) << '\t'
        << HexOf(Encrypt(password, message)) << '\n';
  }
  // Lengths of every kind, then the ones around 512 bytes, where the
  // package may change ciphers.
  for (int i = 0; i < 240; ++i) {
    const std::size_t length = i >= 200      ? 480 + static_cast<std::size_t>(i - 200) * 2
                               : i % 10 == 0 ? anyLength(random)
                                             : shortLength(random) - 1;
    Bytes data(length), key(static_cast<std::size_t>(i % 33));
    for (auto &b : data) b = static_cast<unsigned char>(random());
    for (auto &b : key) b = static_cast<unsigned char>(random());
    const Bytes cipher = AesEncrypt(data, key);
    out << "aes\t" << Hex(data) << '\t' << Hex(key) << '\t' << Hex(cipher) << '\n';
    // A bit flipped in one of the last two blocks: what the padding check
    // makes of it.
    Bytes damaged = cipher;
    const std::size_t tail = std::min<std::size_t>(damaged.size(), 32);
    damaged[damaged.size() - 1 - random() % tail] ^= static_cast<unsigned char>(1u << random() % 8);
    unsigned char *plain = nullptr;
    int32_t plainLength = 0;
    const bool opened =
        Sealwort_AES_Decrypt(damaged.data(), static_cast<int32_t>(damaged.size()), key.data(),
                             static_cast<int32_t>(key.size()), &plain, &plainLength) != 0;
    out << "aes_damaged\t" << Hex(damaged) << '\t' << Hex(key) << '\t'
        << (opened ? Hex(plain, static_cast<std::size_t>(plainLength)) : "refused") << '\n';
    Sealwort_FreeBuffer(plain);
  }
  for (const unsigned number : kPages) {
    const sealwort::encoding::WindowsCodePage *page =
        sealwort::encoding::WindowsCodePageNumbered(number);
    if (page == nullptr) Fail("no table for code page " + std::to_string(number));
    for (int i = 0; i < 20; ++i) {
      const std::string text = Utf8(random, shortLength(random));
      const std::string local =
          View(sealwort::encoding::FromWellFormedUtf8(*page, text.data(), text.size()));
      const std::string back = View(sealwort::encoding::ToUtf8(*page, local.data(), local.size()));
      out << "encode\t" << number << '\t' << HexOf(text) << '\t'
          << HexOf(Encrypt("password", local)) << '\t' << HexOf(back) << '\n';
      const std::string bytes = Text(random, shortLength(random));
      out << "decode\t" << number << '\t' << HexOf(bytes) << '\t'
          << HexOf(Encrypt("password", bytes)) << '\t'
          << HexOf(View(sealwort::encoding::ToUtf8(*page, bytes.data(), bytes.size()))) << '\n';
    }
  }
  out.close();
  if (!out) Fail(std::string("cannot write ") + argv[1]);
  return 0;
}
