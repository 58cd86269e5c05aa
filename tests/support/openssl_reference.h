// OpenSSL as the second implementation of AES-256-CBC, MD5 and RC4.
#pragma once

#include <openssl/evp.h>
#include <openssl/md5.h>

#include <stdexcept>

#include "support/bytes.h"

namespace sealwort::test {

// AES-256-CBC of `data` under a 32-byte key and 16-byte IV, PKCS #7 padded
// unless `pad` is false.
inline Bytes OpenSslAes(bool encrypt, const Bytes &data, const unsigned char *key,
                        const unsigned char *iv, bool pad = true) {
  EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
  Bytes out(data.size() + 32);
  int n = 0, tail = 0;
  bool ok =
      EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
      EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0) == 1 &&
      EVP_CipherUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())) == 1 &&
      EVP_CipherFinal_ex(ctx, out.data() + n, &tail) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) throw std::runtime_error("OpenSSL AES failed");
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

// RC4 with a 16-byte key: the first five bytes of MD5(password), then eleven
// zeros, which is how CryptoAPI derives a 40-bit RC4 key without
// CRYPT_NO_SALT.  Needs OpenSSL's legacy provider for RC4.
Bytes OpenSslRc4Md5(const std::string &password, const Bytes &data);

}  // namespace sealwort::test
