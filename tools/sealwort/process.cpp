#include "process.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "failure.h"

namespace sealwort::cli {

namespace {

bool g_closedAtStart[3];

// Read by the handler, so written only with the signals blocked.
char g_pathToRemove[PATH_MAX];
int g_terminalFd = -1;
termios g_terminalSettings;
termios g_quietSettings;

// Every signal whose default ends the process and that a handler can
// catch, the ones a fault raises (SEGV, BUS, ...) included; the real-time
// signals, whose numbers are known only at run time, are added to them.
constexpr int kSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGALRM, SIGUSR1,
    SIGUSR2,   SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF, SIGABRT, SIGBUS,
    SIGSEGV,   SIGFPE,  SIGILL,  SIGTRAP,   SIGSYS,  SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

template <typename Each>
void ForEachSignal(Each each) {
  for (int s : kSignals) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

// All of them, as one set, with the stop and the continue: what the
// handlers and the guarded changes block.
sigset_t HandledSignals() {
  sigset_t all;
  sigemptyset(&all);
  ForEachSignal([&all](int s) { sigaddset(&all, s); });
  sigaddset(&all, SIGTSTP);
  sigaddset(&all, SIGCONT);
  return all;
}

std::string g_unsetLocale;

// The variable that chose the locale, as setlocale(LC_ALL, "") reads them.
std::string LocaleSetting() {
  for (const char *name : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char *value = std::getenv(name); value != nullptr && *value != '\0')
      return std::string(name) + "=" + value;
  return "";
}

// The signal stays blocked until the handler returns, and is then taken
// with its default action; a fault's comes again from the same instruction.
void OnSignal(int signal) {
  if (g_terminalFd >= 0) tcsetattr(g_terminalFd, TCSAFLUSH, &g_terminalSettings);
  if (g_pathToRemove[0] != '\0') unlink(g_pathToRemove);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

// A stop gives the shell back the terminal as it was; the stop itself is
// the default action, taken here, and the handler runs on once continued.
void OnStop(int signal) {
  if (g_terminalFd >= 0) tcsetattr(g_terminalFd, TCSANOW, &g_terminalSettings);
  ::signal(signal, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  struct sigaction action {};
  action.sa_handler = OnStop;
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// The shell sets the terminal its own way while the process is stopped
// (echo on): the echo goes off again before the typing goes on.
void OnContinue(int) {
  if (g_terminalFd >= 0) tcsetattr(g_terminalFd, TCSANOW, &g_quietSettings);
}

// Runs `change` with the handled signals blocked.
template <typename Change>
void Guarded(Change change) {
  const sigset_t block = HandledSignals();
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &block, &saved);
  change();
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void SetUpProcess() {
#ifdef __linux__
  // Passwords and keys live in this process's memory: no core file, and no
  // other process of the user may read it.
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
  if (std::setlocale(LC_ALL, "") == nullptr) {
    g_unsetLocale = LocaleSetting();
    if (g_unsetLocale.empty()) g_unsetLocale = "LC_ALL";
  }
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    g_closedAtStart[fd] = true;
    const int held = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
  const sigset_t all = HandledSignals();
  ForEachSignal([&all](int s) {
    struct sigaction action {};
    sigaction(s, nullptr, &action);
    if (action.sa_handler == SIG_IGN) return;  // as under nohup
    action.sa_handler = OnSignal;
    action.sa_mask = all;
    action.sa_flags = 0;
    sigaction(s, &action, nullptr);
  });
  for (const int s : {SIGTSTP, SIGCONT}) {
    struct sigaction action {};
    sigaction(s, nullptr, &action);
    if (action.sa_handler == SIG_IGN) continue;
    action.sa_handler = s == SIGTSTP ? OnStop : OnContinue;
    sigemptyset(&action.sa_mask);
    // A stop and a continue interrupt no read or write in progress.
    action.sa_flags = SA_RESTART;
    sigaction(s, &action, nullptr);
  }
}

bool WasClosed(int fd) { return fd >= 0 && fd < 3 && g_closedAtStart[fd]; }

void WarnIfNoLocale(bool quiet) {
  if (quiet || g_unsetLocale.empty()) return;
  Warn("the locale " + g_unsetLocale +
       " cannot be set (is it installed?); --utf8 takes the text as UTF-8");
}

void RemoveOnSignal(const char *path) {
  Guarded([path] {
    g_pathToRemove[0] = '\0';
    if (path != nullptr && std::strlen(path) < sizeof g_pathToRemove)
      std::strcpy(g_pathToRemove, path);
  });
}

void RestoreOnSignal(int fd, const termios *settings, const termios *quiet) {
  Guarded([fd, settings, quiet] {
    g_terminalFd = settings != nullptr ? fd : -1;
    if (settings != nullptr) g_terminalSettings = *settings;
    g_quietSettings = quiet != nullptr ? *quiet : g_terminalSettings;
  });
}

}  // namespace sealwort::cli
