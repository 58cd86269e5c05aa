// Sealwort against OpenSSL doing the same jobs on the same buffers, in one
// run.  AES: allocate the result, encrypt or decrypt, free.  Messages: the
// library's calls beside a floor that does the same cipher work (two MD5
// values and key schedules, three RC4 passes, Base64, reversals) with
// OpenSSL's primitives and no allocation.  With repetitions, each case also
// reports its fastest run ("_min"), the figure least moved by other work on
// a shared machine.  `--peak-memory` instead measures the peak memory of one
// AES encryption and decryption of 256 MiB; `--large-results [MIB]` times
// 20 decryptions of 256 MiB in a row against OpenSSL's, after fragmenting
// MIB MiB of memory.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>
#include <iconv.h>
#include <locale.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rc4.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sealwort.h"
#include "sealwort_build_config.h"

namespace {

const unsigned char kKey[] = "0123456789abcdef0123456789abcdef";
constexpr int32_t kKeyLength = 32;

std::vector<unsigned char> Buffer(std::size_t size) {
  std::vector<unsigned char> data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  return data;
}

std::vector<unsigned char> SealwortCiphertext(const std::vector<unsigned char> &plain) {
  unsigned char *out = nullptr;
  int32_t length = 0;
  if (!Sealwort_AES_Encrypt(plain.data(), static_cast<int32_t>(plain.size()), kKey, kKeyLength,
                            &out, &length))
    throw std::runtime_error("the benchmark's ciphertext could not be made");
  std::vector<unsigned char> cipher(out, out + length);
  Sealwort_FreeBuffer(out);
  return cipher;
}

// --- AES -------------------------------------------------------------------

// One AES job per iteration on a buffer of the benchmark's size, plaintext
// or (for decryption) its ciphertext: `job` makes a new result buffer that
// `release` frees, so allocation and release are timed as a caller sees them.
template <typename Job, typename Release>
void AesLoop(benchmark::State &state, bool decrypt, Job job, Release release) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const auto input = decrypt ? SealwortCiphertext(Buffer(size)) : Buffer(size);
  for (auto _ : state) {
    unsigned char *out = nullptr;
    if (!job(decrypt, input, &out)) state.SkipWithError("the AES call failed");
    benchmark::DoNotOptimize(out);
    release(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

bool SealwortAes(bool decrypt, const std::vector<unsigned char> &in, unsigned char **out) {
  int32_t length = 0;
  const auto function = decrypt ? Sealwort_AES_Decrypt : Sealwort_AES_Encrypt;
  return function(in.data(), static_cast<int32_t>(in.size()), kKey, kKeyLength, out, &length) == 1;
}

// OpenSSL 3's cipher, fetched once as a program that cares for speed does
// (EVP_aes_256_cbc() fetches it anew inside every EVP_CipherInit_ex).
const EVP_CIPHER *Aes256Cbc() {
  static EVP_CIPHER *const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  return cipher;
}

// The same job with EVP: a fresh context keyed per call, the result buffer
// allocated per call.
bool OpenSslAes(bool decrypt, const std::vector<unsigned char> &in, unsigned char **out) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  *out = static_cast<unsigned char *>(std::malloc(in.size() + 16));
  int n = 0, tail = 0;
  const bool ok = *out != nullptr &&
                  EVP_CipherInit_ex(ctx, Aes256Cbc(), nullptr, kKey, sealwort::config::kAesIv,
                                    decrypt ? 0 : 1) == 1 &&
                  EVP_CipherUpdate(ctx, *out, &n, in.data(), static_cast<int>(in.size())) == 1 &&
                  EVP_CipherFinal_ex(ctx, *out + n, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// The same job with Crypto++ used as well as it can be: the cipher keyed
// once outside the loop, CBC_Mode<AES> encrypting whole blocks then the
// padded last one, and decryption through AdvancedProcessBlocks with
// BT_AllowParallel in one forward pass, then the padding checked.
bool CryptoppAes(bool decrypt, const std::vector<unsigned char> &in, unsigned char **out) {
  static CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption encryption(kKey, kKeyLength,
                                                                  sealwort::config::kAesIv);
  static CryptoPP::AES::Decryption decryption(kKey, kKeyLength);
  const std::size_t whole = in.size() / 16 * 16;
  *out = static_cast<unsigned char *>(std::malloc(in.size() + 16));
  if (*out == nullptr) return false;
  if (!decrypt) {
    encryption.Resynchronize(sealwort::config::kAesIv);
    encryption.ProcessData(*out, in.data(), whole);
    unsigned char last[16];
    const std::size_t rest = in.size() - whole;
    std::memcpy(last, in.data() + whole, rest);
    std::memset(last + rest, static_cast<int>(16 - rest), 16 - rest);
    encryption.ProcessData(*out + whole, last, 16);
    return true;
  }
  if (whole == 0) return false;
  decryption.ProcessAndXorBlock(in.data(), sealwort::config::kAesIv, *out);
  if (whole > 16)
    decryption.AdvancedProcessBlocks(in.data() + 16, in.data(), *out + 16, whole - 16,
                                     CryptoPP::BlockTransformation::BT_AllowParallel);
  const unsigned char pad = (*out)[whole - 1];
  return pad >= 1 && pad <= 16;
}

void SealwortAesEncrypt(benchmark::State &state) {
  AesLoop(state, false, SealwortAes, Sealwort_FreeBuffer);
}
void SealwortAesDecrypt(benchmark::State &state) {
  AesLoop(state, true, SealwortAes, Sealwort_FreeBuffer);
}
void OpenSslAesEncrypt(benchmark::State &state) { AesLoop(state, false, OpenSslAes, std::free); }
void OpenSslAesDecrypt(benchmark::State &state) { AesLoop(state, true, OpenSslAes, std::free); }
void CryptoppAesEncrypt(benchmark::State &state) { AesLoop(state, false, CryptoppAes, std::free); }
void CryptoppAesDecrypt(benchmark::State &state) { AesLoop(state, true, CryptoppAes, std::free); }

// --- Messages ----------------------------------------------------------------

std::string Message(std::size_t size) {
  std::string text(size, 'm');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

void SealwortEncryptMessage(benchmark::State &state) {
  const std::string message = Message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    char *out = nullptr;
    if (!Sealwort_EncryptMessageWithPassword("benchmark password", message.c_str(), &out))
      state.SkipWithError("encryption failed");
    benchmark::DoNotOptimize(out);
    Sealwort_FreeBuffer(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void SealwortDecryptMessage(benchmark::State &state) {
  const std::string message = Message(static_cast<std::size_t>(state.range(0)));
  char *text = nullptr;
  if (!Sealwort_EncryptMessageWithPassword("benchmark password", message.c_str(), &text)) {
    state.SkipWithError("encryption failed");
    return;
  }
  const std::string ciphertext(text);
  Sealwort_FreeBuffer(text);
  for (auto _ : state) {
    char *out = nullptr;
    if (!Sealwort_DecryptMessageWithPassword("benchmark password", ciphertext.c_str(), &out))
      state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(out);
    Sealwort_FreeBuffer(out);
  }
  state.SetItemsProcessed(state.iterations());
}

// A key of the message format: RC4 under 5 bytes of MD5(password) and 11
// zero bytes.
RC4_KEY FloorKey(const char *password) {
  unsigned char digest[MD5_DIGEST_LENGTH];
  MD5(reinterpret_cast<const unsigned char *>(password), std::strlen(password), digest);
  unsigned char key[16] = {};
  std::memcpy(key, digest, 5);
  RC4_KEY rc4;
  RC4_set_key(&rc4, 16, key);
  return rc4;
}

// One encryption pass into `text`: the keystream from its start over the
// message and its terminator, then Base64.
int FloorEncrypt(RC4_KEY key, const char *message, std::size_t length, unsigned char *work,
                 char *text) {
  RC4(&key, length + 1, reinterpret_cast<const unsigned char *>(message), work);
  return EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text), work,
                         static_cast<int>(length + 1));
}

// One decryption pass into `work`: Base64, then the keystream.
int FloorDecrypt(RC4_KEY key, const std::string &text, unsigned char *work) {
  const int n = EVP_DecodeBlock(work, reinterpret_cast<const unsigned char *>(text.data()),
                                static_cast<int>(text.size()));
  if (n > 0) RC4(&key, static_cast<std::size_t>(n), work, work);
  return n;
}

using MessageKey = std::array<char, 17>;

// The message key of `password`: the middle 16 characters of the reversed
// text of a pass over the reversed text of a pass over the password, both
// under the password's key.  `work`, `s1` and `s2` have room for four times
// the password's length.
MessageKey FloorMessageKey(const char *password, unsigned char *work, char *s1, char *s2) {
  const RC4_KEY key = FloorKey(password);
  const int n1 = FloorEncrypt(key, password, std::strlen(password), work, s1);
  std::reverse(s1, s1 + n1);
  s1[n1] = 0;
  const int n2 = FloorEncrypt(key, s1, static_cast<std::size_t>(n1), work, s2);
  std::reverse(s2, s2 + n2);
  const int start = n2 > 16 ? (n2 - 16) / 2 : 0;
  MessageKey messageKey = {};
  std::memcpy(messageKey.data(), s2 + start, static_cast<std::size_t>(std::min(16, n2)));
  return messageKey;
}

void FloorMessage(benchmark::State &state, bool decrypt) {
  const std::string message = Message(static_cast<std::size_t>(state.range(0)));
  const char *password = "benchmark password";
  std::vector<unsigned char> work(message.size() * 2 + 64);
  std::vector<char> s1(64 + message.size() * 2), s2(64 + message.size() * 2),
      out(message.size() * 2 + 64);
  const MessageKey fixedKey = FloorMessageKey(password, work.data(), s1.data(), s2.data());
  const int textLength = FloorEncrypt(FloorKey(fixedKey.data()), message.c_str(), message.size(),
                                      work.data(), out.data());
  const std::string ciphertext(out.data(), static_cast<std::size_t>(textLength));
  for (auto _ : state) {
    const MessageKey messageKey = FloorMessageKey(password, work.data(), s1.data(), s2.data());
    const RC4_KEY key = FloorKey(messageKey.data());
    if (decrypt)
      benchmark::DoNotOptimize(FloorDecrypt(key, ciphertext, work.data()));
    else
      benchmark::DoNotOptimize(
          FloorEncrypt(key, message.c_str(), message.size(), work.data(), out.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void FloorEncryptMessage(benchmark::State &state) { FloorMessage(state, false); }
void FloorDecryptMessage(benchmark::State &state) { FloorMessage(state, true); }

// The password-less functions against a floor of their one cipher pass:
// the default passphrase's message key and its RC4 key schedule are
// constants, made beforehand.
void SealwortEncryptMessageDefault(benchmark::State &state) {
  const std::string message = Message(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    char *out = nullptr;
    if (!Sealwort_EncryptMessage(message.c_str(), &out)) state.SkipWithError("encryption failed");
    benchmark::DoNotOptimize(out);
    Sealwort_FreeBuffer(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void FloorEncryptMessageDefault(benchmark::State &state) {
  const std::string message = Message(static_cast<std::size_t>(state.range(0)));
  std::vector<unsigned char> work(message.size() * 2 + 256);
  std::vector<char> out(message.size() * 2 + 256), s1(256), s2(256);
  const MessageKey messageKey = FloorMessageKey(sealwort::config::DefaultPassphrase().c_str(),
                                                work.data(), s1.data(), s2.data());
  const RC4_KEY key = FloorKey(messageKey.data());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        FloorEncrypt(key, message.c_str(), message.size(), work.data(), out.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

// --- The UTF-8 AES forms -------------------------------------------------------

// Whole words of text, at most `size` bytes, in Latin-1 or UTF-8, with
// room left for a padding block.
std::vector<unsigned char> TextInput(bool utf8, std::size_t size) {
  const std::string word = utf8 ? "Gr\xC3\xBC\xC3\x9F"
                                  "e, caf\xC3\xA9 "
                                : "Gr\xFC\xDF"
                                  "e, caf\xE9 ";
  std::vector<unsigned char> text;
  text.reserve(size + 16);
  while (text.size() + word.size() <= size) text.insert(text.end(), word.begin(), word.end());
  return text;
}

// Encrypts `data` in place with OpenSSL, growing it by the padding within
// its capacity: no second area, so no larger transient peak.
void EncryptInPlace(std::vector<unsigned char> &data) {
  const std::size_t length = data.size();
  data.resize(length + 16);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int n = 0, tail = 0;
  EVP_EncryptInit_ex(ctx, Aes256Cbc(), nullptr, kKey, sealwort::config::kAesIv);
  EVP_EncryptUpdate(ctx, data.data(), &n, data.data(), static_cast<int>(length));
  EVP_EncryptFinal_ex(ctx, data.data() + n, &tail);
  EVP_CIPHER_CTX_free(ctx);
  data.resize(static_cast<std::size_t>(n + tail));
}

// Whole words of text of about argument 1 bytes in the locale of argument
// 0: Latin-1 (0) or UTF-8 (1).
struct LocaleText {
  explicit LocaleText(benchmark::State &state) {
    const bool utf8 = state.range(0) == 1;
    charset = utf8 ? "UTF-8" : "ISO-8859-1";
    locale = newlocale(LC_ALL_MASK, utf8 ? "en_US.UTF-8" : "en_US.ISO-8859-1", nullptr);
    if (locale == nullptr) {
      state.SkipWithError("locale missing: run scripts/setup.sh");
      return;
    }
    previous = uselocale(locale);
    const std::vector<unsigned char> words =
        TextInput(utf8, static_cast<std::size_t>(state.range(1)));
    text.assign(words.begin(), words.end());
  }
  ~LocaleText() {
    if (locale == nullptr) return;
    uselocale(previous);
    freelocale(locale);
  }
  const char *charset = nullptr;
  locale_t locale = nullptr, previous = nullptr;
  std::string text;
};

void AesText(benchmark::State &state, bool utf8Form) {
  LocaleText local(state);
  if (local.locale == nullptr) return;
  const auto function = utf8Form ? Sealwort_AES_EncryptWithUTF8 : Sealwort_AES_Encrypt;
  const auto *data = reinterpret_cast<const unsigned char *>(local.text.data());
  for (auto _ : state) {
    unsigned char *out = nullptr;
    int32_t length = 0;
    if (!function(data, static_cast<int32_t>(local.text.size()), kKey, kKeyLength, &out, &length))
      state.SkipWithError("encryption failed");
    benchmark::DoNotOptimize(out);
    Sealwort_FreeBuffer(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(local.text.size()));
}

void SealwortAesEncryptPlainText(benchmark::State &state) { AesText(state, false); }
void SealwortAesEncryptWithUtf8(benchmark::State &state) { AesText(state, true); }

// Decryption of the same text's UTF-8 form: the plain form, and the UTF-8
// form, which converts the plaintext back to the locale's charset.
void AesDecryptText(benchmark::State &state, bool utf8Form) {
  LocaleText local(state);
  if (local.locale == nullptr) return;
  unsigned char *cipher = nullptr;
  int32_t cipherLength = 0;
  if (!Sealwort_AES_EncryptWithUTF8(reinterpret_cast<const unsigned char *>(local.text.data()),
                                    static_cast<int32_t>(local.text.size()), kKey, kKeyLength,
                                    &cipher, &cipherLength)) {
    state.SkipWithError("encryption failed");
    return;
  }
  const auto function = utf8Form ? Sealwort_AES_DecryptWithUTF8 : Sealwort_AES_Decrypt;
  for (auto _ : state) {
    unsigned char *out = nullptr;
    int32_t length = 0;
    if (!function(cipher, cipherLength, kKey, kKeyLength, &out, &length))
      state.SkipWithError("decryption failed");
    benchmark::DoNotOptimize(out);
    Sealwort_FreeBuffer(out);
  }
  Sealwort_FreeBuffer(cipher);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(local.text.size()));
}

void SealwortAesDecryptPlainText(benchmark::State &state) { AesDecryptText(state, false); }
void SealwortAesDecryptWithUtf8(benchmark::State &state) { AesDecryptText(state, true); }

// One bare iconv pass from the locale's charset to UTF-8 over the same
// text, into a buffer made beforehand: what a conversion costs at least.
void BareIconv(benchmark::State &state, bool toUtf8) {
  LocaleText local(state);
  if (local.locale == nullptr) return;
  if (!toUtf8) {
    // The text's UTF-8 form, which the pass takes back to the charset.
    const iconv_t there = iconv_open("UTF-8", local.charset);
    std::string utf8(local.text.size() * 2 + 16, '\0');
    char *in = local.text.data(), *to = utf8.data();
    std::size_t inLeft = local.text.size(), toLeft = utf8.size();
    iconv(there, &in, &inLeft, &to, &toLeft);
    utf8.resize(utf8.size() - toLeft);
    iconv_close(there);
    local.text = utf8;
  }
  const iconv_t cd =
      toUtf8 ? iconv_open("UTF-8", local.charset) : iconv_open(local.charset, "UTF-8");
  std::vector<char> out(local.text.size() * 2 + 16);
  for (auto _ : state) {
    char *in = local.text.data();
    std::size_t inLeft = local.text.size();
    char *to = out.data();
    std::size_t toLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &to, &toLeft));
    benchmark::ClobberMemory();
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(local.text.size()));
}
void BareIconvToUtf8(benchmark::State &state) { BareIconv(state, true); }
void BareIconvFromUtf8(benchmark::State &state) { BareIconv(state, false); }

// --- Peak memory ------------------------------------------------------------

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The input: the buffer itself, or its ciphertext.
std::vector<unsigned char> PeakInput(bool decrypt, std::size_t size) {
  if (!decrypt) return Buffer(size);
  std::vector<unsigned char> data;
  data.reserve(size + 16);
  for (std::size_t i = 0; i < size; ++i) data.push_back(static_cast<unsigned char>(i * 131 + 7));
  EncryptInPlace(data);
  return data;
}

// How far one call of `function` on `input` raises the process's peak
// memory, in KiB, measured in a child process of its own (under `locale`)
// so that nothing else has raised it before.
using AesCall = int (*)(const unsigned char *, int32_t, const unsigned char *, int32_t,
                        unsigned char **, int32_t *);
template <typename MakeInput>
long PeakGrowthKiB(AesCall function, MakeInput makeInput, const char *locale) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (std::setlocale(LC_ALL, locale) == nullptr) _exit(1);
    const std::vector<unsigned char> input = makeInput();
    unsigned char *out = nullptr;
    int32_t length = 0;
    // A small call first, so that paging in the libraries' code is not
    // counted as the call's memory.
    if (function(input.data() + input.size() - 16, 16, kKey, kKeyLength, &out, &length))
      Sealwort_FreeBuffer(out);
    out = nullptr;
    const long before = PeakKiB();
    const int ok =
        function(input.data(), static_cast<int32_t>(input.size()), kKey, kKeyLength, &out, &length);
    long growth = ok ? PeakKiB() - before : -1;
    Sealwort_FreeBuffer(out);
    if (write(pipeFds[1], &growth, sizeof growth) != sizeof growth) _exit(1);
    _exit(0);
  }
  close(pipeFds[1]);
  long growth = -1;
  if (read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeFds[0]);
  waitpid(child, nullptr, 0);
  return growth;
}

// The ciphertext of such a text's UTF-8 form.
std::vector<unsigned char> TextCiphertext(std::size_t size) {
  std::vector<unsigned char> data = TextInput(true, size);
  EncryptInPlace(data);
  return data;
}

int ReportPeakMemory() {
  constexpr std::size_t kSize = 256u << 20;
  const struct {
    const char *name, *budget, *locale;
    AesCall function;
    std::function<std::vector<unsigned char>()> input;
  } cases[] = {
      {"encrypt", "the output", "C", Sealwort_AES_Encrypt, [] { return PeakInput(false, kSize); }},
      {"decrypt", "one ciphertext-sized buffer", "C", Sealwort_AES_Decrypt,
       [] { return PeakInput(true, kSize); }},
      {"encrypt, UTF-8 form, Latin-1", "2 x the input", "en_US.ISO-8859-1",
       Sealwort_AES_EncryptWithUTF8, [] { return TextInput(false, kSize); }},
      {"encrypt, UTF-8 form, UTF-8", "2 x the input", "en_US.UTF-8", Sealwort_AES_EncryptWithUTF8,
       [] { return TextInput(true, kSize); }},
      {"decrypt, UTF-8 form, Latin-1", "2 x the input", "en_US.ISO-8859-1",
       Sealwort_AES_DecryptWithUTF8, [] { return TextCiphertext(kSize); }},
      {"decrypt, UTF-8 form, UTF-8", "2 x the input", "en_US.UTF-8", Sealwort_AES_DecryptWithUTF8,
       [] { return TextCiphertext(kSize); }},
  };
  const double inputKiB = static_cast<double>(kSize >> 10);
  std::printf("Peak memory of one call on 256 MiB, beyond its input:\n");
  for (const auto &c : cases) {
    const long growth = PeakGrowthKiB(c.function, c.input, c.locale);
    if (growth < 0) {
      std::printf("  %s: failed\n", c.name);
      return 1;
    }
    std::printf("  %s: %ld KiB = %.4f x the input (the budget: %s)\n", c.name, growth,
                static_cast<double>(growth) / inputKiB, c.budget);
  }
  return 0;
}

// --- Large results under fragmentation -------------------------------------

// A counter of /proc/vmstat, or -1.
long VmStat(const char *name) {
  FILE *file = std::fopen("/proc/vmstat", "r");
  if (file == nullptr) return -1;
  char key[64];
  long value = -1, found = -1;
  while (std::fscanf(file, "%63s %ld", key, &value) == 2)
    if (std::strcmp(key, name) == 0) found = value;
  std::fclose(file);
  return found;
}

// Fragments `mib` MiB of physical memory: every 4 KiB page touched, then
// every other one given back, so that the pages kept pin every 2 MiB
// block they fall in.  The mapping is held until the process ends.
bool Fragment(std::size_t mib) {
  if (mib == 0) return true;
  const std::size_t length = mib << 20, page = 4096;
  void *map = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;
  auto *bytes = static_cast<unsigned char *>(map);
  madvise(map, length, MADV_NOHUGEPAGE);
  for (std::size_t at = 0; at < length; at += page) bytes[at] = 1;
  for (std::size_t at = page; at < length; at += 2 * page) madvise(bytes + at, page, MADV_DONTNEED);
  return true;
}

int ReportLargeResults(std::size_t fragmentMiB) {
  constexpr std::size_t kSize = 256u << 20;
  constexpr int kCalls = 20;
  const std::vector<unsigned char> cipher = PeakInput(true, kSize);
  if (!Fragment(fragmentMiB)) {
    std::printf("fragmenting %zu MiB failed\n", fragmentMiB);
    return 1;
  }
  const char *counters[] = {"thp_fault_alloc", "thp_fault_fallback", "compact_stall"};
  struct Side {
    const char *name;
    std::function<bool(unsigned char **)> call;
    std::function<void(unsigned char *)> release;
    std::vector<double> ms;
    long counted[3] = {0, 0, 0};
  } sides[] = {
      {"Sealwort_AES_Decrypt",
       [&](unsigned char **out) { return SealwortAes(true, cipher, out); },
       [](unsigned char *out) { Sealwort_FreeBuffer(out); },
       {},
       {}},
      {"OpenSSL EVP, malloc",
       [&](unsigned char **out) { return OpenSslAes(true, cipher, out); },
       [](unsigned char *out) { std::free(out); },
       {},
       {}},
  };
  // In turn, so that both see the same memory.
  for (int call = 0; call < kCalls; ++call)
    for (Side &side : sides) {
      long before[3];
      for (int c = 0; c < 3; ++c) before[c] = VmStat(counters[c]);
      unsigned char *out = nullptr;
      const auto start = std::chrono::steady_clock::now();
      const bool ok = side.call(&out);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      side.release(out);
      if (!ok) {
        std::printf("%s failed\n", side.name);
        return 1;
      }
      side.ms.push_back(took.count());
      for (int c = 0; c < 3; ++c) side.counted[c] += VmStat(counters[c]) - before[c];
    }
  std::printf("%d decryptions of 256 MiB in turn, %zu MiB fragmented first (THP defrag: ", kCalls,
              fragmentMiB);
  if (FILE *defrag = std::fopen("/sys/kernel/mm/transparent_hugepage/defrag", "r")) {
    char setting[128] = {};
    if (std::fgets(setting, sizeof setting, defrag) != nullptr)
      setting[std::strcspn(setting, "\n")] = '\0';
    std::printf("%s", setting);
    std::fclose(defrag);
  }
  std::printf("), ms per call:\n");
  for (Side &side : sides) {
    std::vector<double> sorted = side.ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("  %-22s first %7.1f  median %7.1f  max %7.1f  (%s %ld, %s %ld, %s %ld)\n",
                side.name, side.ms.front(), sorted[sorted.size() / 2], sorted.back(), counters[0],
                side.counted[0], counters[1], side.counted[1], counters[2], side.counted[2]);
  }
  return 0;
}

}  // namespace

// The fastest of the repetitions.
double Fastest(const std::vector<double> &runs) {
  return runs.empty() ? 0 : *std::min_element(runs.begin(), runs.end());
}

#define SEALWORT_BENCHMARK(function) \
  BENCHMARK(function)->ComputeStatistics("min", Fastest, benchmark::StatisticUnit::kTime)

// 16, 256 and 4096-byte messages on 1 to 8 threads.
void ThreadedMessages(benchmark::internal::Benchmark *b) {
  b->Arg(16)->Arg(256)->Arg(4096)->ThreadRange(1, 8)->UseRealTime();
}

SEALWORT_BENCHMARK(SealwortAesEncrypt)
    ->Arg(16)
    ->Arg(64)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(16 << 20);
SEALWORT_BENCHMARK(OpenSslAesEncrypt)->Arg(16)->Arg(64)->Arg(1 << 10)->Arg(64 << 10)->Arg(16 << 20);
SEALWORT_BENCHMARK(SealwortAesDecrypt)
    ->Arg(16)
    ->Arg(64)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(16 << 20);
SEALWORT_BENCHMARK(OpenSslAesDecrypt)->Arg(16)->Arg(64)->Arg(1 << 10)->Arg(64 << 10)->Arg(16 << 20);
SEALWORT_BENCHMARK(CryptoppAesEncrypt)
    ->Arg(16)
    ->Arg(64)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(16 << 20);
SEALWORT_BENCHMARK(CryptoppAesDecrypt)
    ->Arg(16)
    ->Arg(64)
    ->Arg(1 << 10)
    ->Arg(64 << 10)
    ->Arg(16 << 20);
SEALWORT_BENCHMARK(SealwortEncryptMessage)->Apply(ThreadedMessages);
SEALWORT_BENCHMARK(FloorEncryptMessage)->Apply(ThreadedMessages);
SEALWORT_BENCHMARK(SealwortDecryptMessage)->Apply(ThreadedMessages);
SEALWORT_BENCHMARK(FloorDecryptMessage)->Apply(ThreadedMessages);
SEALWORT_BENCHMARK(SealwortEncryptMessageDefault)->Arg(16)->Arg(256)->Arg(4096);
SEALWORT_BENCHMARK(FloorEncryptMessageDefault)->Arg(16)->Arg(256)->Arg(4096);
// Argument 0: Latin-1 (0) or UTF-8 (1) locale; argument 1: bytes.
SEALWORT_BENCHMARK(SealwortAesEncryptPlainText)->Args({0, 64 << 10})->Args({1, 64 << 10});
SEALWORT_BENCHMARK(SealwortAesEncryptWithUtf8)->Args({0, 64 << 10})->Args({1, 64 << 10});
SEALWORT_BENCHMARK(BareIconvToUtf8)->Args({0, 64 << 10})->Args({1, 64 << 10});
SEALWORT_BENCHMARK(SealwortAesDecryptPlainText)->Args({0, 64 << 10})->Args({1, 64 << 10});
SEALWORT_BENCHMARK(SealwortAesDecryptWithUtf8)->Args({0, 64 << 10})->Args({1, 64 << 10});
SEALWORT_BENCHMARK(BareIconvFromUtf8)->Args({0, 64 << 10})->Args({1, 64 << 10});

namespace {

// The "min" statistic takes the minimum of every value of the row, which
// for a rate (bytes or items per second) is the slowest repetition's: the
// row gets the fastest repetition's rates instead, so that its time and
// its rates tell of one run.
template <typename Reporter>
class FastestRates : public Reporter {
 public:
  using Reporter::Reporter;
  // The repetitions come before their aggregates, in this call or an
  // earlier one.
  void ReportRuns(const std::vector<typename Reporter::Run> &runs) override {
    std::vector<typename Reporter::Run> fixed = runs;
    for (auto &row : fixed) {
      auto &fastest = fastest_[row.run_name.str()];
      for (auto &[name, counter] : row.counters) {
        if (!(counter.flags & benchmark::Counter::kIsRate)) continue;
        if (row.run_type == Reporter::Run::RT_Iteration)
          fastest[name] = std::max(fastest[name], counter.value);
        else if (row.aggregate_name == "min")
          counter.value = fastest[name];
      }
    }
    Reporter::ReportRuns(fixed);
  }

 private:
  std::map<std::string, std::map<std::string, double>> fastest_;
};

// What a --benchmark_format or --benchmark_out_format argument asks for.
std::string FormatFlag(int argc, char **argv, const char *flag, const char *otherwise) {
  const std::string prefix = std::string(flag) + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  return otherwise;
}

// Null for the deprecated CSV, which Google Benchmark reports itself.
std::unique_ptr<benchmark::BenchmarkReporter> MakeReporter(const std::string &format) {
  if (format == "json") return std::make_unique<FastestRates<benchmark::JSONReporter>>();
  if (format != "console") return nullptr;
  return std::make_unique<FastestRates<benchmark::ConsoleReporter>>(
      isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                            : benchmark::ConsoleReporter::OO_None);
}

}  // namespace

int main(int argc, char **argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--peak-memory") == 0) return ReportPeakMemory();
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--large-results") == 0)
      return ReportLargeResults(i + 1 < argc ? std::strtoul(argv[i + 1], nullptr, 10) : 0);
  const auto display = MakeReporter(FormatFlag(argc, argv, "--benchmark_format", "console"));
  const bool toFile = !FormatFlag(argc, argv, "--benchmark_out", "").empty();
  const auto file = MakeReporter(FormatFlag(argc, argv, "--benchmark_out_format", "json"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(display.get(), toFile ? file.get() : nullptr);
  benchmark::Shutdown();
  return 0;
}
