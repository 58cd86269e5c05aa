/*
 * Hashes the password, builds the key from the digest and runs the data through RC4 in one pass.
 */
#include "support/openssl_reference.h"

#include <openssl/provider.h>

#include <cstring>

namespace sealwort::test {

Bytes OpenSslRc4Md5(const std::string &password, const Bytes &data) {
  static OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // Loading legacy explicitly turns off OpenSSL's automatic loading of the default provider, which
  // MD5 needs.
  static OSSL_PROVIDER *base = OSSL_PROVIDER_load(nullptr, "default");
  if (legacy == nullptr || base == nullptr) throw std::runtime_error("OpenSSL legacy provider");
  unsigned char digest[16];
  unsigned int digestLength = 0;
  EVP_Digest(password.data(), password.size(), digest, &digestLength, EVP_md5(), nullptr);
  unsigned char key[16] = {};
  // RC4 takes 16 key bytes by default, so the zeros enter the key schedule; a 5-byte key would
  // give different output.
  std::memcpy(key, digest, 5);
  EVP_CIPHER *rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Bytes out(data.size());
  int n = 0;
  bool ok = rc4 != nullptr && EVP_EncryptInit_ex(ctx, rc4, nullptr, key, nullptr) == 1 &&
            EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())) == 1;
  // Freed before the throw, so failure leaks neither object.
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(rc4);
  if (!ok) throw std::runtime_error("OpenSSL RC4 failed");
  return out;
}

}  // namespace sealwort::test
