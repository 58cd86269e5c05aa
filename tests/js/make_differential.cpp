// Writes 100,000 random cases of the library's UTF-8 forms, as this build's
// native library answers them in a UTF-8 locale, for the JavaScript
// package's strings to be held to.  One case per line, tab-separated, hex
// fields, CLASS saying what kind of input it is ("bom": one that starts
// with U+FEFF):
//   text CLASS PASSWORD MESSAGE CIPHERTEXT   EncryptMessageWithPasswordAndUTF8
//   repair CLASS PASSWORD BYTES CIPHERTEXT TEXT
//                      BYTES encrypted as they are; TEXT: what
//                      DecryptMessageWithPasswordAndUTF8 gives of them
//   noisy CLASS PASSWORD CIPHERTEXT TEXT VERDICT
//                      a ciphertext with characters outside Base64 added;
//                      TEXT: its decryption; VERDICT: ok or refused, the
//                      message check's
//   aes CLASS KEY TEXT CIPHERTEXT        AES_EncryptWithUTF8
//   usage: make_differential OUT [SEED]
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "message/message_check.h"
#include "random_text.h"
#include "sealwort.h"
#include "support/bytes.h"

namespace {

using sealwort::test::Hex;
using sealwort::test::Text;
using sealwort::test::Utf8;

constexpr char kBom[] = "\xEF\xBB\xBF";

[[noreturn]] void Fail(const std::string &what) {
  std::cerr << "make_differential: " << what << "\n";
  std::exit(1);
}

std::string HexOf(const std::string &text) {
  return Hex(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}

// The text a message function gives, which fails only when memory runs out.
template <typename Call>
std::string Result(const char *what, Call call) {
  char *out = nullptr;
  if (!call(&out)) Fail(std::string("cannot ") + what);
  std::string text = out;
  Sealwort_FreeBuffer(out);
  return text;
}

std::string EncryptUtf8(const std::string &password, const std::string &message) {
  return Result("encrypt a message", [&](char **out) {
    return Sealwort_EncryptMessageWithPasswordAndUTF8(password.c_str(), message.c_str(), out);
  });
}

std::string EncryptBytes(const std::string &password, const std::string &message) {
  return Result("encrypt bytes", [&](char **out) {
    return Sealwort_EncryptMessageWithPassword(password.c_str(), message.c_str(), out);
  });
}

std::string DecryptUtf8(const std::string &password, const std::string &ciphertext) {
  return Result("decrypt a message", [&](char **out) {
    return Sealwort_DecryptMessageWithPasswordAndUTF8(password.c_str(), ciphertext.c_str(), out);
  });
}

// Whether the message check passes `ciphertext` under `password`.
bool Checks(const std::string &password, const std::string &ciphertext) {
  const std::string plain = Result("decrypt bytes", [&](char **out) {
    return Sealwort_DecryptMessageWithPassword(password.c_str(), ciphertext.c_str(), out);
  });
  return sealwort::message::EndsAtTerminator(ciphertext, plain.size());
}

std::string AesEncryptUtf8(const std::string &key, const std::string &text) {
  unsigned char *out = nullptr;
  int32_t length = 0;
  if (!Sealwort_AES_EncryptWithUTF8(reinterpret_cast<const unsigned char *>(text.data()),
                                    static_cast<int32_t>(text.size()),
                                    reinterpret_cast<const unsigned char *>(key.data()),
                                    static_cast<int32_t>(key.size()), &out, &length))
    Fail("cannot encrypt AES text");
  std::string cipher(reinterpret_cast<char *>(out), static_cast<std::size_t>(length));
  Sealwort_FreeBuffer(out);
  return cipher;
}

// `ciphertext` with whitespace, punctuation and UTF-8 characters put in
// between its characters, each of them whole.
std::string Noisy(std::mt19937 &random, const std::string &ciphertext) {
  static const char *const kNoise[] = {" ", "\t",       "\n",           "\r\n", "!",
                                       "-", "\xC3\xA9", "\xE2\x82\xAC", kBom,   "\xF0\x9F\x98\x80"};
  std::string noisy;
  for (std::size_t i = 0; i <= ciphertext.size(); ++i) {
    if (random() % 8 == 0) noisy += kNoise[random() % std::size(kNoise)];
    if (i < ciphertext.size()) noisy += ciphertext[i];
  }
  return noisy;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: make_differential OUT [SEED]\n";
    return 2;
  }
  // The UTF-8 forms convert to and from the locale's code page.
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) Fail("no C.UTF-8 locale");
  std::mt19937 random(argc == 3 ? static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10))
                                : 20270102u);
  std::ofstream out(argv[1]);
  if (!out) Fail(std::string("cannot write ") + argv[1]);
  std::uniform_int_distribution<std::size_t> shortLength(1, 40), aesLength(0, 700);

  for (int i = 0; i < 40000; ++i) {
    const bool bom = i % 4 == 0;
    std::string password = Utf8(random, shortLength(random));
    if (bom && i % 8 == 0) password = kBom + password;
    const std::string message = (bom ? kBom : "") + Utf8(random, shortLength(random));
    out << "text\t" << (bom ? "bom" : "plain") << '\t' << HexOf(password) << '\t' << HexOf(message)
        << '\t' << HexOf(EncryptUtf8(password, message)) << '\n';
  }
  for (int i = 0; i < 30000; ++i) {
    const bool bom = i % 5 == 0;
    const std::string password = Utf8(random, shortLength(random));
    const std::string bytes = (bom ? kBom : "") + Text(random, shortLength(random));
    const std::string cipher = EncryptBytes(password, bytes);
    out << "repair\t" << (bom ? "bom" : "bytes") << '\t' << HexOf(password) << '\t' << HexOf(bytes)
        << '\t' << HexOf(cipher) << '\t' << HexOf(DecryptUtf8(password, cipher)) << '\n';
  }
  for (int i = 0; i < 10000; ++i) {
    const bool bom = i % 4 == 0;
    const std::string password = Utf8(random, shortLength(random));
    const std::string message = (bom ? kBom : "") + Utf8(random, shortLength(random));
    const std::string noisy = Noisy(random, EncryptUtf8(password, message));
    out << "noisy\t" << (bom ? "bom" : "plain") << '\t' << HexOf(password) << '\t' << HexOf(noisy)
        << '\t' << HexOf(DecryptUtf8(password, noisy)) << '\t'
        << (Checks(password, noisy) ? "ok" : "refused") << '\n';
  }
  for (int i = 0; i < 20000; ++i) {
    const bool bom = i % 4 == 0;
    const std::string key = Text(random, random() % 33);
    std::string text = Utf8(random, aesLength(random) / (i % 10 == 0 ? 1 : 10));
    if (bom) text = kBom + text;
    out << "aes\t" << (bom ? "bom" : "plain") << '\t' << HexOf(key) << '\t' << HexOf(text) << '\t'
        << HexOf(AesEncryptUtf8(key, text)) << '\n';
  }
  out.close();
  if (!out) Fail(std::string("cannot write ") + argv[1]);
  return 0;
}
