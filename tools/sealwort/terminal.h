// Reading a secret from the terminal with its echo off.
#pragma once

#include "secret_text.h"

namespace sealwort::cli {

// Prompts on /dev/tty and reads one line without echo; the echo comes back
// on every ending, a signal included.  With `confirm` it asks twice and
// refuses a mismatch.
SecretText AskPassword(bool confirm);

}  // namespace sealwort::cli
