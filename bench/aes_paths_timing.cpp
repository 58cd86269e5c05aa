// AES decryption on each CBC path of the library's table against OpenSSL's
// EVP, in one process: the same job as sealwort_bench's (allocate the
// result, decrypt, free), the path forced as the tests force it.  One line
// a path and size: "PATH SIZE SEALWORT_MB/s OPENSSL_MB/s", the best of
// three runs of 0.15 s each, the two taking turns; "PATH absent" for a path
// the table lacks, "PATH unavailable" for one this CPU does not run.
//   usage: sealwort_aes_paths SIZE...
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "aes/cbc_paths.h"
#include "sealwort.h"
#include "sealwort_build_config.h"

namespace {

using namespace sealwort::aes;

const unsigned char kKey[] = "0123456789abcdef0123456789abcdef";
constexpr int32_t kKeyLength = 32;
const char *const kPaths[] = {"AES-NI", "VAES-256", "VAES-512"};

// Whether this CPU runs `path`: older tables carry the question in each
// path, newer ones answer it from the path's feature bits.
template <typename Path>
auto Runs(const Path &path, int) -> decltype(path.available()) {
  return path.available();
}
template <typename Path>
bool Runs(const Path &path, long) {
  return CbcPathAvailable(path);
}

const CbcPath *Find(const char *name) {
  for (std::size_t i = 0; i < kCbcPathCount; ++i)
    if (std::strcmp(kCbcPaths[i].name, name) == 0) return &kCbcPaths[i];
  return nullptr;
}

bool SealwortDecrypt(const std::vector<unsigned char> &cipher) {
  unsigned char *out = nullptr;
  int32_t length = 0;
  const bool ok = Sealwort_AES_Decrypt(cipher.data(), static_cast<int32_t>(cipher.size()), kKey,
                                       kKeyLength, &out, &length) == 1;
  Sealwort_FreeBuffer(out);
  return ok;
}

// OpenSSL 3's cipher fetched once, a fresh context keyed per call, the
// result from malloc: sealwort_bench's OpenSSL side.
bool OpenSslDecrypt(const std::vector<unsigned char> &cipher) {
  static EVP_CIPHER *const aes = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  auto *out = static_cast<unsigned char *>(std::malloc(cipher.size()));
  int n = 0, tail = 0;
  const bool ok =
      aes != nullptr && ctx != nullptr && out != nullptr &&
      EVP_DecryptInit_ex(ctx, aes, nullptr, kKey, sealwort::config::kAesIv) == 1 &&
      EVP_DecryptUpdate(ctx, out, &n, cipher.data(), static_cast<int>(cipher.size())) == 1 &&
      EVP_DecryptFinal_ex(ctx, out + n, &tail) == 1;
  std::free(out);
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

using Decrypt = bool (*)(const std::vector<unsigned char> &);

// Whether both sides decrypt `cipher` to `plain`, before either is timed.
bool BothDecrypt(const std::vector<unsigned char> &cipher,
                 const std::vector<unsigned char> &plain) {
  unsigned char *out = nullptr;
  int32_t length = 0;
  bool ok = Sealwort_AES_Decrypt(cipher.data(), static_cast<int32_t>(cipher.size()), kKey,
                                 kKeyLength, &out, &length) == 1 &&
            static_cast<std::size_t>(length) == plain.size() &&
            std::memcmp(out, plain.data(), plain.size()) == 0;
  Sealwort_FreeBuffer(out);
  std::vector<unsigned char> theirs(cipher.size());
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  int n = 0, tail = 0;
  ok = ok && ctx != nullptr &&
       EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, kKey, sealwort::config::kAesIv) == 1 &&
       EVP_DecryptUpdate(ctx, theirs.data(), &n, cipher.data(), static_cast<int>(cipher.size())) ==
           1 &&
       EVP_DecryptFinal_ex(ctx, theirs.data() + n, &tail) == 1 &&
       static_cast<std::size_t>(n + tail) == plain.size() &&
       std::memcmp(theirs.data(), plain.data(), plain.size()) == 0;
  EVP_CIPHER_CTX_free(ctx);
  return ok;
}

// MB/s of one run of calls in a row for at least 0.15 s, or -1 if a call fails.
double Rate(Decrypt decrypt, const std::vector<unsigned char> &cipher) {
  const auto start = std::chrono::steady_clock::now();
  long calls = 0;
  std::chrono::duration<double> elapsed{};
  do {
    if (!decrypt(cipher)) return -1;
    ++calls;
    elapsed = std::chrono::steady_clock::now() - start;
  } while (elapsed.count() < 0.15);
  return static_cast<double>(calls) * static_cast<double>(cipher.size()) / elapsed.count() / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sealwort_aes_paths SIZE...\n");
    return 2;
  }
  for (const char *name : kPaths) {
    const CbcPath *path = Find(name);
    if (path == nullptr || !Runs(*path, 0)) {
      std::printf("%s %s\n", name, path == nullptr ? "absent" : "unavailable");
      continue;
    }
    UseCbcPath(path);
    for (int a = 1; a < argc; ++a) {
      const long size = std::atol(argv[a]);
      if (size <= 0 || size > (1L << 30)) {
        std::fprintf(stderr, "sealwort_aes_paths: %s is not a size\n", argv[a]);
        return 2;
      }
      std::vector<unsigned char> plain(static_cast<std::size_t>(size));
      for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<unsigned char>(i * 131 + 7);
      unsigned char *out = nullptr;
      int32_t length = 0;
      if (Sealwort_AES_Encrypt(plain.data(), static_cast<int32_t>(size), kKey, kKeyLength, &out,
                               &length) != 1) {
        std::fprintf(stderr, "sealwort_aes_paths: encrypting %ld bytes failed\n", size);
        return 1;
      }
      const std::vector<unsigned char> cipher(out, out + length);
      Sealwort_FreeBuffer(out);
      if (!BothDecrypt(cipher, plain)) {
        std::fprintf(stderr, "sealwort_aes_paths: %s and OpenSSL disagree on %ld bytes\n", name,
                     size);
        return 1;
      }
      double best[2] = {0, 0};
      for (int run = 0; run < 3; ++run) {
        const double rates[2] = {Rate(SealwortDecrypt, cipher), Rate(OpenSslDecrypt, cipher)};
        for (int side = 0; side < 2; ++side) {
          if (rates[side] < 0) {
            std::fprintf(stderr, "sealwort_aes_paths: %s decryption of %ld bytes failed on %s\n",
                         side == 0 ? "Sealwort's" : "OpenSSL's", size, name);
            return 1;
          }
          if (rates[side] > best[side]) best[side] = rates[side];
        }
      }
      std::printf("%s %ld %.1f %.1f\n", name, size, best[0], best[1]);
    }
  }
  UseCbcPath(nullptr);
  return 0;
}
