// What the library holds from load to unload: the message engine and the
// default passphrase's message key, for the password-less message
// functions.  Loading constructs them and acquires nothing; the first
// message call initializes them, once; unloading destroys the engine,
// which releases its provider context if it has one.
#pragma once

#include "message/encrypt_engine.h"
#include "message/message_key_once.h"

namespace sealwort::api {

extern message::CEncryptEngine g_engine;
// The default passphrase's (config::DefaultPassphrase()) message key; the
// passphrase itself is not kept.
extern message::MessageKeyOnce g_defaultMessageKey;

// Makes g_engine ready and the default passphrase's message key, once.
// kOk when ready.
Status EnsureInitialized();

}  // namespace sealwort::api
