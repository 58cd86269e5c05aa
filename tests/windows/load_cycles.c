/* Loads and unloads Sealwort.dll CYCLES times, with message, UTF-8 and AES
 * calls from 4 threads each time, and fails unless what the process holds
 * stays flat over the second half of the cycles: the next handle value,
 * and the private memory, a large result's kept area included.  (Over the
 * first, Wine's heap is still settling: by a different amount in every
 * run, up to a few hundred KiB.)  Each cycle used to leave 4 handles and
 * 5 KiB, and a thread-local slot that ran out after about a thousand
 * cycles.
 *
 * usage: load_cycles LIBRARY CYCLES */
#include <windows.h>

#include <psapi.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef int (*Encrypt)(const char *, char **);
typedef int (*EncryptWithPassword)(const char *, const char *, char **);
typedef int (*Aes)(const unsigned char *, int32_t, const unsigned char *, int32_t, unsigned char **,
                   int32_t *);
typedef void (*Free)(void *);

static Encrypt g_encrypt, g_encryptUtf8;
static EncryptWithPassword g_encryptPassword;
static Aes g_aes;
static Free g_release;
static volatile LONG g_failures;

static DWORD WINAPI Calls(LPVOID unused) {
  int i;
  (void)unused;
  for (i = 0; i < 8; ++i) {
    char *out = NULL;
    unsigned char *bytes = NULL;
    int32_t length = 0;
    if (g_encrypt("text", &out) != 1) InterlockedIncrement(&g_failures);
    g_release(out);
    out = NULL;
    if (g_encryptUtf8("text", &out) != 1) InterlockedIncrement(&g_failures);
    g_release(out);
    out = NULL;
    if (g_encryptPassword("text", "password", &out) != 1) InterlockedIncrement(&g_failures);
    g_release(out);
    if (g_aes((const unsigned char *)"data", 4, (const unsigned char *)"key", 3, &bytes, &length) !=
        1)
      InterlockedIncrement(&g_failures);
    g_release(bytes);
  }
  return 0;
}

/* A result large enough for the DLL to keep its area once released, which
 * the unload must give back. */
static int LargeResult(void) {
  static unsigned char data[2u << 20];
  unsigned char *bytes = NULL;
  int32_t length = 0;
  if (g_aes(data, (int32_t)sizeof data, (const unsigned char *)"key", 3, &bytes, &length) != 1) {
    fprintf(stderr, "load_cycles: a 2 MiB AES call failed\n");
    return 0;
  }
  g_release(bytes);
  return 1;
}

static int Cycle(const char *path) {
  HANDLE threads[4];
  int i;
  HMODULE library = LoadLibraryA(path);
  if (library == NULL) {
    fprintf(stderr, "load_cycles: cannot load %s (error %lu)\n", path, GetLastError());
    return 0;
  }
  g_encrypt = (Encrypt)(void (*)(void))GetProcAddress(library, "Sealwort_EncryptMessage");
  g_encryptUtf8 = (Encrypt)(void (*)(void))GetProcAddress(library, "Sealwort_EncryptMessageWithUTF8");
  g_encryptPassword = (EncryptWithPassword)(void (*)(void))GetProcAddress(
      library, "Sealwort_EncryptMessageWithPassword");
  g_aes = (Aes)(void (*)(void))GetProcAddress(library, "Sealwort_AES_Encrypt");
  g_release = (Free)(void (*)(void))GetProcAddress(library, "Sealwort_FreeBuffer");
  if (!g_encrypt || !g_encryptUtf8 || !g_encryptPassword || !g_aes || !g_release) {
    fprintf(stderr, "load_cycles: %s lacks an export\n", path);
    return 0;
  }
  for (i = 0; i < 4; ++i) {
    threads[i] = CreateThread(NULL, 0, Calls, NULL, 0, NULL);
    if (threads[i] == NULL) {
      fprintf(stderr, "load_cycles: CreateThread failed (error %lu)\n", GetLastError());
      return 0;
    }
  }
  Calls(NULL);
  WaitForMultipleObjects(4, threads, TRUE, INFINITE);
  for (i = 0; i < 4; ++i) CloseHandle(threads[i]);
  if (!LargeResult()) return 0;
  if (!FreeLibrary(library)) {
    fprintf(stderr, "load_cycles: FreeLibrary failed (error %lu)\n", GetLastError());
    return 0;
  }
  return g_failures == 0;
}

/* The value the next handle gets: handles leaked push it up. */
static uintptr_t NextHandle(void) {
  HANDLE probe = CreateEventA(NULL, FALSE, FALSE, NULL);
  CloseHandle(probe);
  return (uintptr_t)probe;
}

/* The process's committed private memory (Wine leaves PrivateUsage 0). */
static SIZE_T PrivateBytes(void) {
  PROCESS_MEMORY_COUNTERS counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
    fprintf(stderr, "load_cycles: GetProcessMemoryInfo failed (error %lu)\n", GetLastError());
    exit(1);
  }
  return counters.PagefileUsage;
}

/* What may grow over the second half: a few handles, and 256 KiB of heap,
 * which under load still grew by up to 130 KiB there, in steps.  The leaks
 * this catches grew with every cycle: 4 handles and 5 KiB, 750 KiB over
 * the half. */
#define HANDLE_SLACK 8u
#define PRIVATE_SLACK (256u * 1024u)

int main(int argc, char **argv) {
  int cycles, i;
  uintptr_t firstHandle = 0, lastHandle;
  SIZE_T firstPrivate = 0, lastPrivate;
  if (argc != 3 || (cycles = atoi(argv[2])) < 20) {
    fprintf(stderr, "usage: load_cycles LIBRARY CYCLES (20 or more)\n");
    return 2;
  }
  for (i = 0; i < cycles; ++i) {
    if (!Cycle(argv[1])) return 1;
    /* Measured once what the process allocates for itself (the heap,
     * thread pools) has settled. */
    if (i == cycles / 2 - 1) {
      firstHandle = NextHandle();
      firstPrivate = PrivateBytes();
    }
  }
  lastHandle = NextHandle();
  lastPrivate = PrivateBytes();
  printf("next handle %lu -> %lu, private memory %lu -> %lu bytes over %d cycles\n",
         (unsigned long)firstHandle, (unsigned long)lastHandle, (unsigned long)firstPrivate,
         (unsigned long)lastPrivate, cycles - cycles / 2);
  /* Handle values step by 4. */
  if (lastHandle > firstHandle + 4 * HANDLE_SLACK) {
    fprintf(stderr, "load_cycles: handles leak: %lu more\n",
            (unsigned long)((lastHandle - firstHandle) / 4));
    return 1;
  }
  if (lastPrivate > firstPrivate + PRIVATE_SLACK) {
    fprintf(stderr, "load_cycles: memory leaks: %lu bytes more\n",
            (unsigned long)(lastPrivate - firstPrivate));
    return 1;
  }
  return 0;
}
