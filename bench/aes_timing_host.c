/* Times the AES functions of a library loaded at run time, the same way
 * for Sealwort.dll under Wine and for libsealwort.so, so the two can be
 * compared on one machine: the best of REPEATS runs of a second each of
 * encrypting and of decrypting SIZE bytes, in MB/s (10^6 bytes).  With
 * "text", decrypting SIZE bytes of UTF-8 into the local code page (the
 * locale's, on Linux) instead: three-byte characters the code page has
 * ("€", or the three-byte CHAR), and ones it lacks (one CJK ideograph, and
 * all of them in turn), beside the plain decryption.
 *   usage: aes_timing_host LIBRARY [SIZE [REPEATS [text [CHAR]]]] */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#include <locale.h>

typedef int (*Aes)(const unsigned char *, int32_t, const unsigned char *, int32_t, unsigned char **,
                   int32_t *);
typedef void (*Free)(void *);

static double Now(void) {
#ifdef _WIN32
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return (double)count.QuadPart / (double)frequency.QuadPart;
#else
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
#endif
}

static void *Symbol(void *library, const char *name) {
  void *symbol;
#ifdef _WIN32
  FARPROC proc = GetProcAddress((HMODULE)library, name);
  memcpy(&symbol, &proc, sizeof symbol);
#else
  symbol = dlsym(library, name);
#endif
  if (symbol == NULL) {
    fprintf(stderr, "%s is not in the library\n", name);
    exit(1);
  }
  return symbol;
}

/* MB/s of the best of `repeats` runs of `function` over `data`. */
static double Rate(Aes function, Free release, const unsigned char *data, int32_t size,
                   int repeats) {
  static const unsigned char key[32] = "0123456789abcdef0123456789abcdef";
  double best = 0;
  int r;
  for (r = 0; r < repeats; ++r) {
    long calls = 0;
    const double start = Now();
    double elapsed;
    do {
      unsigned char *out = NULL;
      int32_t length = 0;
      if (!function(data, size, key, 32, &out, &length)) {
        fprintf(stderr, "an AES call failed\n");
        exit(1);
      }
      release(out);
      ++calls;
      elapsed = Now() - start;
    } while (elapsed < 1.0);
    if ((double)calls * size / elapsed / 1e6 > best) best = (double)calls * size / elapsed / 1e6;
  }
  return best;
}

int main(int argc, char **argv) {
  void *library;
  int32_t size = argc > 2 ? (int32_t)atol(argv[2]) : 65536;
  int repeats = argc > 3 ? atoi(argv[3]) : 3;
  unsigned char *plain, *cipher = NULL;
  int32_t cipherLength = 0, i;
  Aes encrypt, decrypt;
  Free release;
  const int text = argc > 4 && strcmp(argv[4], "text") == 0;
  const char *inPage = argc > 5 ? argv[5] : "\xE2\x82\xAC";
  if (argc < 2 || size <= 0 || repeats <= 0 || (argc > 4 && !text) || argc > 6 ||
      strlen(inPage) != 3) {
    fprintf(stderr, "usage: aes_timing_host LIBRARY [SIZE [REPEATS [text [CHAR]]]]\n");
    return 2;
  }
  if (text && setlocale(LC_ALL, "") == NULL) {
    fprintf(stderr, "the locale of LC_ALL cannot be set\n");
    return 1;
  }
#ifdef _WIN32
  library = (void *)LoadLibraryA(argv[1]);
#else
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
#endif
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 1;
  }
  encrypt = (Aes)Symbol(library, "Sealwort_AES_Encrypt");
  decrypt = (Aes)Symbol(library, "Sealwort_AES_Decrypt");
  release = (Free)Symbol(library, "Sealwort_FreeBuffer");
  plain = (unsigned char *)malloc((size_t)size);
  if (plain == NULL) return 1;
  if (text) {
    static const char *const kinds[3] = {"utf8-in-page", "utf8-missing", "utf8-missing-all"};
    const Aes decryptUtf8 = (Aes)Symbol(library, "Sealwort_AES_DecryptWithUTF8");
    int k;
    size -= size % 3;
    for (k = 0; k < 3; ++k) {
      /* The character set's character; one CJK ideograph (U+65E5); the
       * 20,992 CJK ideographs U+4E00-U+9FFF in turn. */
      for (i = 0; i < size; i += 3) {
        const unsigned c = k == 1 ? 0x65E5 : 0x4E00 + (unsigned)(i / 3) % 20992;
        plain[i] = k == 0 ? (unsigned char)inPage[0] : (unsigned char)(0xE0 | c >> 12);
        plain[i + 1] = k == 0 ? (unsigned char)inPage[1] : (unsigned char)(0x80 | (c >> 6 & 0x3F));
        plain[i + 2] = k == 0 ? (unsigned char)inPage[2] : (unsigned char)(0x80 | (c & 0x3F));
      }
      if (!encrypt(plain, size, (const unsigned char *)"0123456789abcdef0123456789abcdef", 32,
                   &cipher, &cipherLength))
        return 1;
      printf("%s %ld %.3f\n", kinds[k], (long)size,
             Rate(decryptUtf8, release, cipher, cipherLength, repeats));
      if (k == 0)
        printf("decrypt %ld %.1f\n", (long)size, Rate(decrypt, release, cipher, cipherLength, repeats));
      release(cipher);
    }
    free(plain);
    return 0;
  }
  for (i = 0; i < size; ++i) plain[i] = (unsigned char)(i * 131 + 7);
  if (!encrypt(plain, size, (const unsigned char *)"0123456789abcdef0123456789abcdef", 32, &cipher,
               &cipherLength))
    return 1;
  printf("encrypt %ld %.1f\n", (long)size, Rate(encrypt, release, plain, size, repeats));
  printf("decrypt %ld %.1f\n", (long)size, Rate(decrypt, release, cipher, cipherLength, repeats));
  release(cipher);
  free(plain);
  return 0;
}
