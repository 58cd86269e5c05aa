// What the command sets up before anything else, and what it undoes when a
// signal ends it: a terminal left without echo, a named temporary file.
#pragma once

#include <termios.h>

namespace sealwort::cli {

// The user's locale, the standard descriptors, the handlers for INT, TERM
// and HUP.  A standard descriptor that was closed is held by /dev/null, so
// that no file opened later takes its number, and stays reported closed.
void SetUpProcess();

// Whether standard input, output or error (0, 1, 2) was closed at start.
bool WasClosed(int fd);

// What a signal must undo while it is set; nullptr clears it.  The path is
// copied.
void RemoveOnSignal(const char *path);
void RestoreOnSignal(int fd, const termios *settings);

}  // namespace sealwort::cli
