/*
 * Defines the library's two global objects; the engine, constructed last, is destroyed first.
 */
#include "api/module.h"

namespace sealwort {

CDefaultPassphrase g_defaultPassphrase;
CEncryptEngine g_engine;

}  // namespace sealwort
