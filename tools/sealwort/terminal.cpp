/*
 * Turns a terminal's echo off, prompts on it, reads one password line and puts the old settings
 * back. Each entry point that prompts holds a local Terminal: its constructor silences the echo
 * and its destructor restores it, so a return and a caught throw end alike. In between,
 * RestoreOnSignal holds the saved settings.
 */
#include "terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/wipe.h"
#include "failure.h"
#include "password_line.h"
#include "process.h"
#include "write_all.h"

namespace sealwort::cli {

namespace {

class Terminal {
 public:
  Terminal() : owned_(true) {
    fd_ = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw UsageError("--ask-password needs a terminal");
    Quiet();
  }
  // A terminal the process has already, which stays open.
  explicit Terminal(int fd) : fd_(fd), owned_(false) { Quiet(); }
  ~Terminal() {
    if (quiet_) {
      // The settings go back before the registration is dropped, so a signal between the two calls
      // still finds them.
      tcsetattr(fd_, TCSAFLUSH, &saved_);
      RestoreOnSignal(fd_, nullptr);
    }
    if (owned_) close(fd_);
  }
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;

  void Quiet() {
    if (tcgetattr(fd_, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
      // Registered before the change: a signal arriving just after the echo goes off must already
      // find the settings to restore.
      RestoreOnSignal(fd_, &saved_, &quiet);
      // The flush drops unread input, so keys pressed before the prompt do not become part of the
      // password.
      quiet_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
      if (!quiet_) RestoreOnSignal(fd_, nullptr);
    }
  }

  void Write(const char *text) {
    int error = WriteAll(fd_, text, std::strlen(text));
    // A terminal opened for reading alone (< /dev/tty) is written through
    // the process's own.
    if (error == EBADF && !owned_) {
      const int tty = open("/dev/tty", O_WRONLY | O_CLOEXEC | O_NOCTTY);
      error = tty < 0 ? errno : WriteAll(tty, text, std::strlen(text));
      if (tty >= 0) close(tty);
    }
    if (error) ThrowSystemError("cannot write to the terminal", error);
  }

  // The line break the echo kept off is written back after the line.
  SecretText ReadLine() {
    SecretText line = ReadPasswordLine(
        [this](char &c) {
          for (;;) {
            const ssize_t n = read(fd_, &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowSystemError("cannot read the terminal", errno);
            return n == 1;
          }
        },
        "the password", false);
    Write("\n");
    return line;
  }

 private:
  int fd_;
  bool owned_;
  termios saved_{};
  bool quiet_ = false;
};

}  // namespace

bool IsTerminal(int fd) { return isatty(fd) == 1; }

SecretText ReadTerminalLine(int fd) {
  Terminal terminal(fd);
  terminal.Write("Password: ");
  SecretText line = terminal.ReadLine();
  if (line.empty()) throw UsageError("the password is empty");
  return line;
}

SecretText AskPassword(bool confirm) {
  // One Terminal spans both prompts, so the echo stays off between them.
  Terminal terminal;
  terminal.Write("Password: ");
  SecretText password = terminal.ReadLine();
  if (password.empty()) throw UsageError("the password is empty");
  if (confirm) {
    terminal.Write("Password again: ");
    if (terminal.ReadLine() != password) throw UsageError("the passwords do not match");
  }
  return password;
}

}  // namespace sealwort::cli
