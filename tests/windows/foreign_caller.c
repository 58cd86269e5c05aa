/* Calls Sealwort.dll as hosts not built by mingw do: the 32-bit Windows ABI
 * promises only a 4-byte aligned stack, and MSVC, .NET and Delphi hosts
 * keep no more.  Every function is called with the stack 0, 4, 8 and 12
 * bytes off 16-byte alignment at the call (and AES once more over 4,000
 * bytes, which its widest loops run), from the main thread and from a
 * CreateThread thread; the DLL is loaded and unloaded the same way.  Each
 * call must give the answer of an ordinary call and leave what the ABI
 * says a callee keeps: ebx, esi, edi, ebp, a clear direction flag, the x87
 * control word and MXCSR's control bits (set here to Delphi's and to
 * flush-to-zero, so that a callee that resets them is seen).
 *
 * usage: foreign_caller LIBRARY */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "support/function_list.h"

/* What the trampoline saw after the call. */
struct After {
  uint32_t eax, ebx, esi, edi, ebp, eflags;
};

/* CallAt(function, args, count, offset, after): calls the cdecl `function`
 * with `count` 32-bit arguments, esp at the call being `offset` bytes above
 * a multiple of 16, and the callee-saved registers set to known patterns. */
int CallAt(const void *function, const uint32_t *args, int count, int offset, struct After *after);
__asm__(
    ".text\n"
    ".globl _CallAt\n"
    "_CallAt:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 8(%ebp), %eax\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "  leal -160(%esp), %ebx\n"
    "  andl $-16, %ebx\n"
    "  addl 20(%ebp), %ebx\n"
    /* Above the arguments, where no callee writes: our frame and `after`. */
    "  movl %ebp, 48(%ebx)\n"
    "  movl 24(%ebp), %edx\n"
    "  movl %edx, 52(%ebx)\n"
    "  xorl %edx, %edx\n"
    "1:\n"
    "  cmpl %ecx, %edx\n"
    "  jge 2f\n"
    "  movl (%esi,%edx,4), %edi\n"
    "  movl %edi, (%ebx,%edx,4)\n"
    "  incl %edx\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %ebx, %esp\n"
    "  movl $0xB0B0B0B0, %ebx\n"
    "  movl $0x51515151, %esi\n"
    "  movl $0xD1D1D1D1, %edi\n"
    "  movl $0xEBEBEBEB, %ebp\n"
    "  cld\n"
    "  call *%eax\n"
    "  movl %ebp, 56(%esp)\n"
    "  movl 52(%esp), %ebp\n"
    "  movl %eax, 0(%ebp)\n"
    "  movl %ebx, 4(%ebp)\n"
    "  movl %esi, 8(%ebp)\n"
    "  movl %edi, 12(%ebp)\n"
    "  movl 56(%esp), %eax\n"
    "  movl %eax, 16(%ebp)\n"
    "  pushfl\n"
    "  popl %eax\n"
    "  movl %eax, 20(%ebp)\n"
    "  movl 0(%ebp), %eax\n"
    "  movl 48(%esp), %ebp\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

#define SEALWORT_NAME(NAME, ORDINAL, KIND) "Sealwort_" #NAME,
#define SEALWORT_KIND(NAME, ORDINAL, KIND) k##KIND,
enum Kind { kMessage, kPasswordMessage, kBytes, kRelease };
static const char *const kNames[13] = {SEALWORT_FUNCTIONS(SEALWORT_NAME)};
static const enum Kind kKinds[13] = {SEALWORT_FUNCTIONS(SEALWORT_KIND)};

static const char *library_path;
static LONG failures;

static void Fail(const char *where, const char *what, int offset) {
  InterlockedIncrement(&failures);
  fprintf(stderr, "%s, stack %d off: %s\n", where, offset, what);
}

static uint16_t ControlWord(void) {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
static void SetControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
static uint32_t Mxcsr(void) {
  uint32_t value;
  __asm__ volatile("stmxcsr %0" : "=m"(value));
  return value;
}
static void SetMxcsr(uint32_t value) { __asm__ volatile("ldmxcsr %0" : : "m"(value)); }

/* One call through the trampoline, with its ABI checks.  Returns eax. */
static uint32_t Call(const char *where, const void *function, const uint32_t *args, int count,
                     int offset) {
  enum { kControlWord = 0x1372, kMxcsr = 0x9FC0 };
  struct After after;
  const uint16_t savedWord = ControlWord();
  const uint32_t savedMxcsr = Mxcsr();
  uint16_t word;
  uint32_t mxcsr;
  SetControlWord(kControlWord);
  SetMxcsr(kMxcsr);
  CallAt(function, args, count, offset, &after);
  word = ControlWord();
  mxcsr = Mxcsr();
  SetControlWord(savedWord);
  SetMxcsr(savedMxcsr);
  if (after.ebx != 0xB0B0B0B0u || after.esi != 0x51515151u || after.edi != 0xD1D1D1D1u ||
      after.ebp != 0xEBEBEBEBu)
    Fail(where, "a callee-saved register changed", offset);
  if (after.eflags & 0x400) Fail(where, "the direction flag is left set", offset);
  if (word != kControlWord) Fail(where, "the x87 control word changed", offset);
  if ((mxcsr & 0xFFC0u) != (kMxcsr & 0xFFC0u)) Fail(where, "MXCSR's control bits changed", offset);
  return after.eax;
}

static HMODULE __cdecl Load(const char *path) { return LoadLibraryA(path); }
static BOOL __cdecl Unload(HMODULE module) { return FreeLibrary(module); }

/* Every function once at `offset`; its result must be `expected[i]`, and
 * `expected` is filled instead when it is NULL's first call. */
static void CallEach(HMODULE library, int offset, char (*expected)[256], int record) {
  static const unsigned char kKey[] = "0123456789abcdef";
  int i;
  char results[13][256];
  int32_t lengths[13] = {0};
  memset(results, 0, sizeof results);
  for (i = 0; i < 13; ++i) {
    const void *function = (const void *)GetProcAddress(library, kNames[i]);
    char input[256];
    char *text = NULL;
    unsigned char *bytes = NULL;
    int32_t length = 0;
    uint32_t args[6];
    uint32_t ok;
    int count;
    if (function == NULL) {
      Fail(kNames[i], "not exported", offset);
      continue;
    }
    /* A decryption reads the ciphertext of the encryption just before it. */
    if (strstr(kNames[i], "Decrypt") != NULL)
      memcpy(input, results[i - 1], sizeof input);
    else
      strcpy(input, "Gr\xfc\xdf Gott, Hello, world");
    switch (kKinds[i]) {
      case kMessage:
        args[0] = (uint32_t)(uintptr_t)input;
        args[1] = (uint32_t)(uintptr_t)&text;
        count = 2;
        break;
      case kPasswordMessage:
        args[0] = (uint32_t)(uintptr_t)"p\xe4ssword";
        args[1] = (uint32_t)(uintptr_t)input;
        args[2] = (uint32_t)(uintptr_t)&text;
        count = 3;
        break;
      case kBytes:
        args[0] = (uint32_t)(uintptr_t)input;
        args[1] = strstr(kNames[i], "Decrypt") != NULL ? (uint32_t)lengths[i - 1]
                                                       : (uint32_t)strlen(input);
        args[2] = (uint32_t)(uintptr_t)kKey;
        args[3] = 16;
        args[4] = (uint32_t)(uintptr_t)&bytes;
        args[5] = (uint32_t)(uintptr_t)&length;
        count = 6;
        break;
      default:
        /* FreeBuffer releases a real result, then NULL. */
        args[0] = (uint32_t)(uintptr_t)text;
        Call(kNames[i], function, args, 1, offset);
        args[0] = 0;
        Call(kNames[i], function, args, 1, offset);
        continue;
    }
    ok = Call(kNames[i], function, args, count, offset);
    if (ok != 1) {
      Fail(kNames[i], "returned 0", offset);
      continue;
    }
    if (kKinds[i] == kBytes) {
      if (length < 0 || length > 255) {
        Fail(kNames[i], "result length out of range", offset);
        length = 0;
      }
      memcpy(results[i], bytes, (size_t)length);
      lengths[i] = length;
    } else {
      strncpy(results[i], text, sizeof results[i] - 1);
    }
    if (record)
      memcpy(expected[i], results[i], sizeof results[i]);
    else if (memcmp(expected[i], results[i], sizeof results[i]) != 0)
      Fail(kNames[i], "result differs from an ordinary call's", offset);
    {
      void (*release)(void *) = (void (*)(void *))(void (*)(void))GetProcAddress(library, kNames[4]);
      release(kKinds[i] == kBytes ? (void *)bytes : (void *)text);
    }
  }
}

/* AES over 4,000 bytes, past the widest decryption loop's batch, through
 * the trampoline: the round trip must give the plaintext back, and the
 * decryption the bytes of an ordinary call's. */
static void CallLong(HMODULE library, int offset) {
  enum { kLength = 4000 };
  static const unsigned char kKey[] = "0123456789abcdef0123456789abcdef";
  static unsigned char plain[kLength];
  const void *encrypt = (const void *)GetProcAddress(library, "Sealwort_AES_Encrypt");
  const void *decrypt = (const void *)GetProcAddress(library, "Sealwort_AES_Decrypt");
  void (*release)(void *) = (void (*)(void *))(void (*)(void))GetProcAddress(library, kNames[4]);
  int (*ordinary)(const unsigned char *, int32_t, const unsigned char *, int32_t, unsigned char **,
                  int32_t *) =
      (int (*)(const unsigned char *, int32_t, const unsigned char *, int32_t, unsigned char **,
               int32_t *))(void (*)(void))decrypt;
  unsigned char *cipher = NULL, *back = NULL, *direct = NULL;
  int32_t cipherLength = 0, backLength = 0, directLength = 0;
  uint32_t args[6];
  int i;
  for (i = 0; i < kLength; ++i) plain[i] = (unsigned char)(i * 131 + 7);
  args[0] = (uint32_t)(uintptr_t)plain;
  args[1] = kLength;
  args[2] = (uint32_t)(uintptr_t)kKey;
  args[3] = 32;
  args[4] = (uint32_t)(uintptr_t)&cipher;
  args[5] = (uint32_t)(uintptr_t)&cipherLength;
  if (Call("AES_Encrypt, 4,000 bytes", encrypt, args, 6, offset) != 1) {
    Fail("AES_Encrypt, 4,000 bytes", "returned 0", offset);
    return;
  }
  args[0] = (uint32_t)(uintptr_t)cipher;
  args[1] = (uint32_t)cipherLength;
  args[4] = (uint32_t)(uintptr_t)&back;
  args[5] = (uint32_t)(uintptr_t)&backLength;
  if (Call("AES_Decrypt, 4,000 bytes", decrypt, args, 6, offset) != 1)
    Fail("AES_Decrypt, 4,000 bytes", "returned 0", offset);
  else if (backLength != kLength || memcmp(back, plain, kLength) != 0)
    Fail("AES_Decrypt, 4,000 bytes", "the round trip differs", offset);
  if (ordinary(cipher, cipherLength, kKey, 32, &direct, &directLength) != 1 ||
      directLength != backLength || (back != NULL && memcmp(direct, back, kLength) != 0))
    Fail("AES_Decrypt, 4,000 bytes", "result differs from an ordinary call's", offset);
  release(cipher);
  release(back);
  release(direct);
}

static char expected[13][256];

/* Loads the library, calls everything at every offset, unloads it; the
 * loading and unloading happen at each offset in turn too. */
static void Run(const char *where) {
  int offset;
  for (offset = 0; offset < 16; offset += 4) {
    uint32_t arg = (uint32_t)(uintptr_t)library_path;
    HMODULE library = (HMODULE)(uintptr_t)Call(where, (const void *)Load, &arg, 1, offset);
    if (library == NULL) {
      Fail(where, "cannot load the library", offset);
      return;
    }
    CallEach(library, offset, expected, 0);
    CallLong(library, offset);
    arg = (uint32_t)(uintptr_t)library;
    if (!Call(where, (const void *)Unload, &arg, 1, offset)) Fail(where, "cannot unload", offset);
  }
}

static DWORD WINAPI Thread(LPVOID unused) {
  (void)unused;
  Run("CreateThread thread");
  return 0;
}

int main(int argc, char **argv) {
  HMODULE library;
  HANDLE thread;
  if (argc != 2) {
    fprintf(stderr, "usage: foreign_caller LIBRARY\n");
    return 2;
  }
  library_path = argv[1];
  library = LoadLibraryA(library_path);
  if (library == NULL) {
    fprintf(stderr, "cannot load %s\n", library_path);
    return 1;
  }
  /* The answers of ordinary calls, from mingw's aligned stack. */
  CallEach(library, 0, expected, 1);
  FreeLibrary(library);
  if (failures != 0) return 1;

  Run("main thread");
  thread = CreateThread(NULL, 0, Thread, NULL, 0, NULL);
  if (thread == NULL || WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0) {
    fprintf(stderr, "CreateThread failed\n");
    return 1;
  }
  CloseHandle(thread);
  if (failures != 0) return 1;
  printf("13 functions, load and unload: stack 0, 4, 8 and 12 bytes off, main and CreateThread "
         "thread, registers, flags and control words kept\n");
  return 0;
}
