// Reading a secret from the terminal with its echo off.
#pragma once

#include "secret_text.h"

namespace sealwort::cli {

// Prompts on /dev/tty and reads one line without echo; the echo comes back
// on every ending, a signal included.  With `confirm` it asks twice and
// refuses a mismatch.
SecretText AskPassword(bool confirm);

bool IsTerminal(int fd);

// One line typed at the terminal `fd` (standard input given as the password
// file), prompted for on it, with its echo off as for AskPassword.
SecretText ReadTerminalLine(int fd);

}  // namespace sealwort::cli
