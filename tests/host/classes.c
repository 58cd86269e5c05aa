/* The UTF-8 functions on the cases where platforms' own conversions have
 * differed, in the process's code page: the Linux library in a locale
 * whose character set is that Windows code page, the DLL under Wine in it.
 * One line per call, so both can be compared with one committed table.
 *
 * usage: classes LIBRARY CODEPAGE               the cases (1252, 1251, 932)
 *        classes LIBRARY CODEPAGE probe         every byte, every pair of a
 *                                               high byte and any byte, and
 *                                               every BMP character, alone
 *                                               and between two letters
 *        classes LIBRARY CODEPAGE random SEED COUNT
 *                                               COUNT random texts each way */
#include <locale.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dynamic_library.h"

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

/* `n` bytes through `there` and back through `back`, one line: `from`
 * and `to` name what the bytes are on each side. */
static void Through(const char *name, const unsigned char *in, int32_t n, Aes there, Aes back,
                    const char *from, const char *to) {
  int32_t cipherLength, length;
  unsigned char *cipher = Run(there, in, n, &cipherLength);
  unsigned char *result = Run(back, cipher, cipherLength, &length);
  printf("%s %s ", name, from);
  PrintHex(in, n);
  printf(" -> %s ", to);
  if (result) PrintHex(result, length); else printf("failed");
  printf("\n");
  release(result);
  release(cipher);
}

/* UTF-8 bytes to the local code page: the decrypting UTF-8 form over a
 * plain ciphertext of them. */
static void BytesFromUtf8(const char *name, const unsigned char *in, int32_t n) {
  Through(name, in, n, encrypt_, decryptUtf8, "utf8", "local");
}

/* Local bytes to UTF-8: the encrypting UTF-8 form, decrypted plainly. */
static void BytesToUtf8(const char *name, const unsigned char *in, int32_t n) {
  Through(name, in, n, encryptUtf8, decrypt_, "local", "utf8");
}

static void FromUtf8(const char *name, const char *hex) {
  unsigned char in[64];
  BytesFromUtf8(name, in, (int32_t)FromHex(hex, in));
}

static void ToUtf8(const char *name, const char *hex) {
  unsigned char in[64];
  BytesToUtf8(name, in, (int32_t)FromHex(hex, in));
}

/* `c` (a BMP character) in UTF-8 at `out`; its length. */
static int32_t Utf8(unsigned c, unsigned char *out) {
  if (c < 0x80) {
    out[0] = (unsigned char)c;
    return 1;
  }
  if (c < 0x800) {
    out[0] = (unsigned char)(0xC0 | c >> 6);
    out[1] = (unsigned char)(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = (unsigned char)(0xE0 | c >> 12);
  out[1] = (unsigned char)(0x80 | (c >> 6 & 0x3F));
  out[2] = (unsigned char)(0x80 | (c & 0x3F));
  return 3;
}

static void Probe(void) {
  unsigned char in[8];
  unsigned c, trail;
  for (c = 0; c < 256; ++c) {
    in[0] = (unsigned char)c;
    BytesToUtf8("P", in, 1);
    if (c < 0x80) continue;
    for (trail = 0; trail < 256; ++trail) {
      in[1] = (unsigned char)trail;
      BytesToUtf8("P", in, 2);
    }
  }
  for (c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    BytesFromUtf8("P", in, Utf8(c, in));
    in[0] = 'A';
    in[Utf8(c, in + 1) + 1] = 'B';
    BytesFromUtf8("P", in, Utf8(c, in + 1) + 2);
  }
}

/* xorshift32: the same texts on every platform for one seed. */
static uint32_t g_state;
static uint32_t Next(void) {
  g_state ^= g_state << 13;
  g_state ^= g_state >> 17;
  g_state ^= g_state << 5;
  return g_state;
}

/* Texts of up to 12 pieces: ASCII, any byte, a BMP character, one past
 * the BMP, or a piece of one cut short; as local bytes, and as UTF-8. */
static void Random(uint32_t seed, long count) {
  unsigned char in[64];
  long i;
  g_state = seed ? seed : 1;
  for (i = 0; i < count; ++i) {
    int32_t n = 0;
    int pieces = 1 + (int)(Next() % 12), k;
    for (k = 0; k < pieces; ++k) in[n++] = (unsigned char)(Next() % 2 ? 'a' + Next() % 26 : 0x80 + Next() % 128);
    BytesToUtf8("R", in, n);
    n = 0;
    pieces = 1 + (int)(Next() % 12);
    for (k = 0; k < pieces; ++k) {
      const uint32_t kind = Next() % 8, r = Next();
      if (kind < 2) {
        in[n++] = (unsigned char)(0x20 + r % 95);
      } else if (kind < 6) {
        unsigned c = 0x80 + r % (0x10000 - 0x80);
        if (c >= 0xD800 && c < 0xE000) c -= 0x800;
        n += Utf8(c, in + n);
      } else if (kind == 6) {
        const unsigned c = 0x10000 + r % 0x100000;
        in[n++] = (unsigned char)(0xF0 | c >> 18);
        in[n++] = (unsigned char)(0x80 | (c >> 12 & 0x3F));
        in[n++] = (unsigned char)(0x80 | (c >> 6 & 0x3F));
        in[n++] = (unsigned char)(0x80 | (c & 0x3F));
      } else {
        in[n++] = (unsigned char)(0x80 + r % 128);
      }
    }
    BytesFromUtf8("R", in, n);
  }
}

int main(int argc, char **argv) {
  Library library;
  int codePage;
  if (argc != 3 && !(argc == 4 && strcmp(argv[3], "probe") == 0) &&
      !(argc == 6 && strcmp(argv[3], "random") == 0)) {
    fprintf(stderr, "usage: classes LIBRARY CODEPAGE [probe | random SEED COUNT]\n");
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
  if (argc == 4) {
    Probe();
    UnloadTheLibrary(library);
    return fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 6) {
    Random((uint32_t)strtoul(argv[4], NULL, 10), strtol(argv[5], NULL, 10));
    UnloadTheLibrary(library);
    return fflush(stdout) == 0 ? 0 : 1;
  }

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
  FromUtf8("F4", "e28090");
  FromUtf8("F4", "e28082");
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
    /* T4: the pairs of the default character U+30FB after lead bytes that
     * have no other, which a strict conversion refuses; beside them,
     * pairs that are no character. */
    ToUtf8("T4", "8540");
    ToUtf8("T4", "8640");
    ToUtf8("T4", "eb40");
    ToUtf8("T4", "ec40");
    ToUtf8("T4", "ef40");
    ToUtf8("T4", "618540ef407a");
    ToUtf8("T4", "8541");
    ToUtf8("T4", "8840");
    FromUtf8("T4", "e383bb");
  }
  UnloadTheLibrary(library);
  return 0;
}
