/* Loads Sealwort.dll, optionally makes one message call, and unloads it.
 * usage: load_unload LIBRARY [call] */
#include <stdio.h>
#include <windows.h>

/* Exits 0 only if the library loads, the optional message call returns 1 and the unload succeeds;
   2 means no path was given. */
typedef int (*Encrypt)(const char *, char **);
typedef void (*Free)(void *);

int main(int argc, char **argv) {
  HMODULE library;
  if (argc < 2) return 2;
  library = LoadLibraryA(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  if (argc > 2) {
    Encrypt encrypt = (Encrypt)(void (*)(void))GetProcAddress(library, "Sealwort_EncryptMessage");
    Free release = (Free)(void (*)(void))GetProcAddress(library, "Sealwort_FreeBuffer");
    char *out = NULL;
    if (encrypt == NULL || release == NULL || encrypt("x", &out) != 1) return 1;
    /* The buffer goes back before FreeLibrary, since release points into the library's own code. */
    release(out);
  }
  return FreeLibrary(library) ? 0 : 1;
}
