/* A host program that loads the library at run time, resolves all thirteen
 * functions (on Windows by name and by ordinal, which must agree), runs a
 * table of inputs through the twelve cipher functions, releases every
 * result, and unloads the library.  It prints one line per call, so the
 * outputs of Sealwort.dll and libsealwort.so can be compared byte for byte.
 *
 * usage: host LIBRARY
 * The text inputs are Latin-1/cp1252 bytes: the Linux run selects a Latin-1
 * locale, Windows uses its ANSI code page 1252.  With SEALWORT_TEST_PASSPHRASE
 * set, the password-less functions' lines are made by their password twins
 * under it: what a build of that default passphrase must print. */
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dynamic_library.h"
#include "support/function_list.h"

typedef int (*Message2)(const char *, char **);
typedef int (*Message3)(const char *, const char *, char **);
typedef int (*Aes)(const unsigned char *, int32_t, const unsigned char *, int32_t, unsigned char **,
                   int32_t *);
typedef void (*Free)(void *);

#define SEALWORT_NAME(NAME, ORDINAL, KIND) "Sealwort_" #NAME,
#define SEALWORT_ORDINAL(NAME, ORDINAL, KIND) ORDINAL,
static const char *const kNames[13] = {SEALWORT_FUNCTIONS(SEALWORT_NAME)};
static const int kOrdinals[13] = {SEALWORT_FUNCTIONS(SEALWORT_ORDINAL)};

static void *functions[13];

static void PrintHex(const unsigned char *bytes, size_t length) {
  size_t i;
  for (i = 0; i < length; ++i) printf("%02x", bytes[i]);
}

static int Resolve(Library library) {
  int i;
  for (i = 0; i < 13; ++i) {
#ifdef _WIN32
    FARPROC byName = GetProcAddress(library, kNames[i]);
    FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(kOrdinals[i]));
    if (byName == NULL || byName != byOrdinal) {
      fprintf(stderr, "%s: by name %p, ordinal %d %p\n", kNames[i], (void *)byName, kOrdinals[i],
              (void *)byOrdinal);
      return 0;
    }
    memcpy(&functions[i], &byName, sizeof byName);
#else
    functions[i] = LibrarySymbol(library, kNames[i]);
    if (functions[i] == NULL) {
      fprintf(stderr, "%s: not found\n", kNames[i]);
      return 0;
    }
#endif
  }
  return 1;
}

#define FN(type, index) (*(type *)&functions[index])

/* Prints one message call: its name, password (or none), message and result. */
static void PrintText(int index, const char *password, const char *message, int ok, char *out) {
  printf(password ? "%s(%s, " : "%s(", kNames[index], password);
  PrintHex((const unsigned char *)message, strlen(message));
  printf(") = %d ", ok);
  if (ok) {
    PrintHex((const unsigned char *)out, strlen(out));
    FN(Free, 4)(out);
  }
  printf("\n");
}

static const char *passphrase;

/* The password-less functions (0, 1, 5, 6) and their password twins. */
static void Text2(int index, const char *message) {
  char *out = NULL;
  const int ok = passphrase ? FN(Message3, index + 2)(passphrase, message, &out)
                            : FN(Message2, index)(message, &out);
  PrintText(index, NULL, message, ok, out);
}

static void Text3(int index, const char *password, const char *message) {
  char *out = NULL;
  const int ok = FN(Message3, index)(password, message, &out);
  PrintText(index, password, message, ok, out);
}

static void Bytes(int index, const unsigned char *data, int32_t length, const char *key) {
  unsigned char *out = NULL;
  int32_t outLength = -1;
  int ok = FN(Aes, index)(data, length, (const unsigned char *)key, (int32_t)strlen(key), &out,
                          &outLength);
  printf("%s(", kNames[index]);
  PrintHex(data, (size_t)length);
  printf(", %s) = %d ", key, ok);
  if (ok) {
    PrintHex(out, (size_t)outLength);
    FN(Free, 4)(out);
  }
  printf("\n");
}

int main(int argc, char **argv) {
  static const char *const messages[] = {"Hello, world", "x",
                                         "Gr\xfc\xdf"
                                         "e",
                                         "\xe9t\xe9 \xe0 Paris",
                                         "a longer message that spans several Base64 groups"};
  static const char *const ciphertexts[] = {
      "x4io/L4WM+XW4yJMnw==", "+ipoYT4heZQnB5moMg==", "x4io /L4W\nM+XW4y=JMnw==", "====", "A"};
  static const char *const keys[] = {"", "k", "0123456789abcdef",
                                     "0123456789abcdef0123456789abcdef"};
  Library library;
  size_t m, k;
  if (argc != 2) {
    fprintf(stderr, "usage: host LIBRARY\n");
    return 2;
  }
#ifndef _WIN32
  if (setlocale(LC_ALL, "en_US.ISO-8859-1") == NULL) {
    fprintf(stderr, "locale en_US.ISO-8859-1 is not installed: run scripts/setup.sh\n");
    return 1;
  }
#endif
  passphrase = getenv("SEALWORT_TEST_PASSPHRASE");
  library = LoadTheLibrary(argv[1]);
  if (library == NULL || !Resolve(library)) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  for (m = 0; m < sizeof messages / sizeof *messages; ++m) {
    Text2(0, messages[m]);
    Text2(5, messages[m]);
    Text3(2, "password", messages[m]);
    Text3(7, "p\xe4ss", messages[m]);
  }
  for (m = 0; m < sizeof ciphertexts / sizeof *ciphertexts; ++m) {
    Text2(1, ciphertexts[m]);
    Text2(6, ciphertexts[m]);
    Text3(3, "password", ciphertexts[m]);
    Text3(8, "password", ciphertexts[m]);
  }
  for (k = 0; k < sizeof keys / sizeof *keys; ++k) {
    for (m = 0; m < sizeof messages / sizeof *messages; ++m) {
      unsigned char *cipher = NULL;
      int32_t cipherLength = 0;
      const unsigned char *data = (const unsigned char *)messages[m];
      const int32_t length = (int32_t)strlen(messages[m]);
      Bytes(9, data, length, keys[k]);
      Bytes(11, data, length, keys[k]);
      if (FN(Aes, 11)(data, length, (const unsigned char *)keys[k], (int32_t)strlen(keys[k]),
                      &cipher, &cipherLength)) {
        Bytes(10, cipher, cipherLength, keys[k]);
        Bytes(12, cipher, cipherLength, keys[k]);
        FN(Free, 4)(cipher);
      }
    }
    Bytes(10, (const unsigned char *)"0123456789abcdef", 16, keys[k]);
    Bytes(10, (const unsigned char *)"short", 5, keys[k]);
  }
  FN(Free, 4)(NULL);
  UnloadTheLibrary(library);
  return 0;
}
