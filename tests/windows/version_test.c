/* Reads Sealwort.dll's version resource as Windows shows it and requires the
 * header's version, product name, description and copyright.
 *   usage: version_test DLL */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "sealwort.h"

/* Reads the whole version block into one heap buffer and checks strings and binary fields in
   place. A mismatch adds to a shared counter instead of ending the run, so one run can report
   several, and the exit status is 0 only while the count is zero. */
static int failures;

static void Require(void *info, const char *field, const char *want) {
  char path[128];
  char *value = NULL;
  UINT length = 0;
  snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", field);
  /* The value need only contain the wanted text, so 1.2.3 also matches 1.2.3.0. */
  if (!VerQueryValueA(info, path, (void **)&value, &length) || strstr(value, want) == NULL) {
    fprintf(stderr, "%s: '%s', not '%s'\n", field, value ? value : "(none)", want);
    ++failures;
  }
}

int main(int argc, char **argv) {
  DWORD handle = 0, size;
  void *info;
  VS_FIXEDFILEINFO *fixed = NULL;
  UINT fixedLength = 0;
  char version[32];
  if (argc != 2) return 2;
  size = GetFileVersionInfoSizeA(argv[1], &handle);
  info = size ? malloc(size) : NULL;
  if (info == NULL || !GetFileVersionInfoA(argv[1], 0, size, info)) {
    fprintf(stderr, "%s has no version resource\n", argv[1]);
    return 1;
  }
  snprintf(version, sizeof version, "%d.%d.%d", SEALWORT_VERSION_MAJOR, SEALWORT_VERSION_MINOR,
           SEALWORT_VERSION_PATCH);
  Require(info, "FileVersion", version);
  Require(info, "ProductVersion", version);
  Require(info, "ProductName", "Sealwort");
  Require(info, "FileDescription", "AES-256-CBC");
  Require(info, "LegalCopyright", "The Sealwort authors");
  /* The root block holds the version in 16-bit halves: 1.2.3 is 0x00010002 in MS, with 3 in the
     high half of LS. */
  if (!VerQueryValueA(info, "\\", (void **)&fixed, &fixedLength) ||
      HIWORD(fixed->dwFileVersionMS) != SEALWORT_VERSION_MAJOR ||
      LOWORD(fixed->dwFileVersionMS) != SEALWORT_VERSION_MINOR ||
      HIWORD(fixed->dwFileVersionLS) != SEALWORT_VERSION_PATCH) {
    fprintf(stderr, "the fixed file version is not %s\n", version);
    ++failures;
  }
  /* Queried values point into this block, so it is freed last. */
  free(info);
  if (failures == 0) printf("version resource %s\n", version);
  return failures == 0 ? 0 : 1;
}
