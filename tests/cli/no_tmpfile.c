/* Preloaded by the command's tests: a filesystem without O_TMPFILE (FUSE,
 * NFS, vfat), so the named temporary files' paths run on any machine. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

static int Open(const char *symbol, const char *path, int flags, mode_t mode) {
  int (*real)(const char *, int, ...);
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  *(void **)&real = dlsym(RTLD_NEXT, symbol);
  return real(path, flags, mode);
}

static mode_t Mode(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

/* open and open64 alike: glibc programs may call either. */
#define SEALWORT_SHIM(NAME)                     \
  int NAME(const char *path, int flags, ...) {  \
    va_list arguments;                          \
    mode_t mode;                                \
    va_start(arguments, flags);                 \
    mode = Mode(flags, arguments);              \
    va_end(arguments);                          \
    return Open(#NAME, path, flags, mode);      \
  }
SEALWORT_SHIM(open)
SEALWORT_SHIM(open64)
