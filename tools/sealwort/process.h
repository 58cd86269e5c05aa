// What the command sets up before anything else, and what it undoes when a
// signal ends it: a terminal left without echo, a named temporary file.
#pragma once

#include <termios.h>

namespace sealwort::cli {

// The user's locale, the standard descriptors, the handlers for every
// signal whose default is to end the process, and no core dumps or
// debugger access that could show a secret.  A standard descriptor that was
// closed is held by /dev/null, so that no file opened later takes its
// number, and stays reported closed.
void SetUpProcess();

// Warns, unless `quiet`, when the user's locale could not be set at start
// (naming the setting, such as "LANG=bg_BG.CP1251"): the --utf8 forms then
// read and write UTF-8.
void WarnIfNoLocale(bool quiet);

// Whether standard input, output or error (0, 1, 2) was closed at start.
bool WasClosed(int fd);

// What a signal must undo while it is set; nullptr clears it.  The path is
// copied.  A terminal's `settings` come back when a signal ends the process
// or stops it (Ctrl-Z), and `quiet` again when it is continued (fg).
void RemoveOnSignal(const char *path);
void RestoreOnSignal(int fd, const termios *settings, const termios *quiet = nullptr);

}  // namespace sealwort::cli
