// The objects that live from load to unload.  Loading constructs them and
// acquires nothing; the first message call initializes them; unloading
// destroys the engine, which releases its provider context if it has one.
#pragma once

#include "engine/default_passphrase.h"
#include "engine/encrypt_engine.h"

namespace sealwort {

extern CEncryptEngine g_engine;
extern CDefaultPassphrase g_defaultPassphrase;

}  // namespace sealwort
