/* The UTF-8 functions on the cases where platforms' own conversions have
 * differed, in the process's code page: the Linux library in a locale
 * whose character set is that Windows code page, the DLL under Wine in it.
 * One line per call, so both can be compared with one committed table.
 *
 * usage: classes LIBRARY CODEPAGE   (1252, 1251 or 932) */
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "library.h"

typedef int (*Aes)(const unsigned char *, int32_t, const unsigned char *, int32_t, unsigned char **,
                   int32_t *);
typedef void (*Free)(void *);

static Aes encrypt_, decrypt_, encryptUtf8, decryptUtf8;
static Free release;

static size_t FromHex(const char *hex, unsigned char *out) {
  size_t n = 0;
  while (hex[0] && hex[1]) {
    unsigned value;
    sscanf(hex, "%2x", &value);
    out[n++] = (unsigned char)value;
    hex += 2;
  }
  return n;
}

static void PrintHex(const unsigned char *bytes, int32_t length) {
  int32_t i;
  for (i = 0; i < length; ++i) printf("%02x", bytes[i]);
}

/* One AES call on `length` bytes; its result, or NULL (*outLength -1). */
static unsigned char *Run(Aes f, const unsigned char *data, int32_t length, int32_t *outLength) {
  unsigned char *out = NULL;
  if (!f(data, length, (const unsigned char *)"", 0, &out, outLength)) {
    *outLength = -1;
    return NULL;
  }
  return out;
}

/* `hex` through `there` and back through `back`, one line: `from` and
 * `to` name what the bytes are on each side. */
static void Through(const char *name, const char *hex, Aes there, Aes back, const char *from,
                    const char *to) {
  unsigned char in[64];
  int32_t cipherLength, length;
  const int32_t n = (int32_t)FromHex(hex, in);
  unsigned char *cipher = Run(there, in, n, &cipherLength);
  unsigned char *result = Run(back, cipher, cipherLength, &length);
  printf("%s %s %s -> %s ", name, from, hex, to);
  if (result) PrintHex(result, length); else printf("failed");
  printf("\n");
  release(result);
  release(cipher);
}

/* UTF-8 bytes to the local code page: the decrypting UTF-8 form over a
 * plain ciphertext of them. */
static void FromUtf8(const char *name, const char *hex) {
  Through(name, hex, encrypt_, decryptUtf8, "utf8", "local");
}

/* Local bytes to UTF-8: the encrypting UTF-8 form, decrypted plainly. */
static void ToUtf8(const char *name, const char *hex) {
  Through(name, hex, encryptUtf8, decrypt_, "local", "utf8");
}

int main(int argc, char **argv) {
  Library library;
  int codePage;
  if (argc != 3) {
    fprintf(stderr, "usage: classes LIBRARY CODEPAGE\n");
    return 2;
  }
  codePage = atoi(argv[2]);
#ifndef _WIN32
  if (setlocale(LC_ALL, "") == NULL) {
    fprintf(stderr, "the locale of LC_ALL cannot be set\n");
    return 1;
  }
#endif
  library = LoadTheLibrary(argv[1]);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  encrypt_ = (Aes)LibrarySymbol(library, "Sealwort_AES_Encrypt");
  decrypt_ = (Aes)LibrarySymbol(library, "Sealwort_AES_Decrypt");
  encryptUtf8 = (Aes)LibrarySymbol(library, "Sealwort_AES_EncryptWithUTF8");
  decryptUtf8 = (Aes)LibrarySymbol(library, "Sealwort_AES_DecryptWithUTF8");
  release = (Free)LibrarySymbol(library, "Sealwort_FreeBuffer");
  if (!encrypt_ || !decrypt_ || !encryptUtf8 || !decryptUtf8 || !release) return 1;

  /* F1, F2: ill-formed UTF-8. */
  FromUtf8("F1", "61e27a");
  FromUtf8("F1", "f100f1");
  FromUtf8("F2", "eda080");
  FromUtf8("F2", "e08080");
  FromUtf8("F2", "f4908080");
  /* F3: a character outside the BMP, which no code page has. */
  FromUtf8("F3", "f09f9880");
  /* F4: characters the code page lacks. */
  FromUtf8("F4", "c4b3");
  FromUtf8("F4", "c681");
  FromUtf8("F4", "5acc81");
  FromUtf8("F4", "e282ac");
  /* F5: characters that must not vanish between others: a byte order
   * mark, a zero-width space, a math symbol, a tag character. */
  FromUtf8("F5", "efbbbf41");
  FromUtf8("F5", "41e2808b42");
  FromUtf8("F5", "7820e288892079");
  FromUtf8("F5", "41f3a0818142");
  if (codePage == 1252) {
    ToUtf8("OK", "4772fcdf65");   /* Grüße */
    FromUtf8("OK", "4772c3bcc39f65");
    ToUtf8("T1", "81");           /* undefined in 1252 */
    ToUtf8("T1", "8d8f909d");
    FromUtf8("T1", "c281");
  } else if (codePage == 1251) {
    ToUtf8("OK", "cff0e8e2e5f2"); /* Привет */
    FromUtf8("OK", "d09fd180d0b8d0b2d0b5d182");
    ToUtf8("T1", "98");           /* undefined in 1251 */
    FromUtf8("T1", "c298");
  } else if (codePage == 932) {
    ToUtf8("OK", "93fa967b8cea"); /* 日本語 */
    FromUtf8("OK", "e697a5e69cace8aa9e");
    ToUtf8("T2", "8120");         /* a lead byte, then a byte that cannot trail */
    ToUtf8("T2", "81");           /* a lead byte at the end */
    ToUtf8("T3", "80");           /* single bytes outside JIS X 0208 */
    ToUtf8("T3", "a0");
    ToUtf8("T3", "fdfeff");
    FromUtf8("T3", "c280");
    FromUtf8("T3", "efa3b0");
  }
  UnloadTheLibrary(library);
  return 0;
}
