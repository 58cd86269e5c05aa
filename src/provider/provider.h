// What the message engine needs of a cryptographic provider, in its own
// terms and no more: a context, the RC4 key with a key length of 40 bits
// that the provider derives from the MD5 hash of a password (the first five
// bytes of the hash, then eleven zero bytes of salt, as the Windows
// providers derive it without CRYPT_NO_SALT), and one RC4 pass from the
// start of that key's keystream.  Two backends: advapi32 on Windows, MD5 and
// the project's RC4 elsewhere.  A test plugs in a double through Use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/status.h"

namespace sealwort::provider {

using Context = std::uintptr_t;  // 0: none
using Key = std::uintptr_t;      // 0: none

struct Provider {
  // A context, or the provider's error with *context untouched.
  Status (*acquire)(Context *context);
  void (*release)(Context context);
  // The RC4 key of `length` bytes of password, to be destroyed by the caller.
  Status (*deriveKey)(Context context, const unsigned char *password, std::size_t length, Key *key);
  void (*destroyKey)(Key key);
  // Encrypts or decrypts (RC4 is its own inverse) `length` bytes in place,
  // the keystream taken from its first byte.
  Status (*run)(Key key, unsigned char *data, std::size_t length);
  // Whether `run` leaves a key as it found it, so that one key serves any
  // number of passes on any threads at once; else each pass needs a key
  // of its own.
  bool sharedKeys;
};

// The platform's provider.
const Provider &Platform();

// The provider the engine acquires its contexts from: the platform's, or
// the one Use gave (nullptr gives the platform's back).
const Provider &Current();
void Use(const Provider *provider);

}  // namespace sealwort::provider
