/* Writes what kernel32 makes of every character of the Windows ANSI code
 * pages the library converts without kernel32 elsewhere: the byte-by-byte
 * and lead/trail-pair conversions to UTF-16 (MultiByteToWideChar, flags 0,
 * and MB_ERR_INVALID_CHARS for pairs, flags 0 for the pairs of the default
 * character that flag refuses: encoding/windows/default_char_pairs.h),
 * and every BMP code unit back
 * (WideCharToMultiByte, flags 0, the code page's default character).
 * Its output is the C++ source src/encoding/posix/windows_codepages.inc.
 *
 * usage: dump_codepages OUTPUT
 *
 * The format, one raw string per code page, one record per line, hex:
 *   page CP default DD supplementary SSSS
 *   lead FROM TO                     lead-byte range (double-byte pages)
 *   row MB TOKEN...                  the code units of MB, MB + 1, ...
 *   back U MB N                      U+i -> MB+i where the inverse of the
 *                                    rows differs; "=N" keeps MB fixed
 * A code is a byte, or lead << 8 | trail.  A row's tokens: a code unit
 * for the next code; "+N", the N next codes each one unit past the one
 * before; "-N", N codes with none.  A character's bytes back are the
 * first code that gives it, unless a back record says otherwise; a
 * character no code gives is the default character.  A lead byte whose
 * pair has no code unit stands alone for U+FFFD, as the library's Windows
 * conversion makes it. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "encoding/windows/default_char_pairs.h"

static const UINT kCodePages[] = {874,  932,  936,  949,  950,  1250, 1251,
                                  1252, 1253, 1254, 1255, 1256, 1257, 1258};

/* Every code unit's bytes, and the inverse the map records give. */
static unsigned short g_back[65536];
static unsigned g_inverse[65536]; /* 0: none, else MB + 1 */
static unsigned g_forward[65536]; /* MB -> unit + 1, 0 where none */

static FILE *g_out;
static const char *g_path;

static void Quit(const char *what) {
  fprintf(stderr, "dump_codepages: %s: %s (error %lu)\n", g_path, what, GetLastError());
  exit(1);
}

static void Put(const char *format, unsigned a, unsigned b, unsigned c) {
  if (fprintf(g_out, format, a, b, c) < 0) Quit("cannot write");
}

/* The map records: one row of codes, from `first` to `last`. */
static void PutRow(unsigned first, unsigned last) {
  unsigned code = first;
  Put("row %x", first, 0, 0);
  while (code <= last) {
    unsigned n = 1;
    if (g_forward[code] == 0) {
      while (code + n <= last && g_forward[code + n] == 0) ++n;
      Put(" -%x", n, 0, 0);
    } else {
      Put(" %x", g_forward[code] - 1, 0, 0);
      while (code + n <= last && g_forward[code + n] && g_forward[code + n] == g_forward[code] + n)
        ++n;
      if (n > 1) Put(" +%x", n - 1, 0, 0);
    }
    code += n;
  }
  Put("\n", 0, 0, 0);
}

/* The single bytes' row, then one row for each lead byte's pairs. */
static void PutMaps(void) {
  unsigned lead;
  PutRow(0, 255);
  for (lead = 0x80; lead < 256; ++lead) {
    unsigned first = lead << 8, last = first | 0xFF;
    while (first <= last && g_forward[first] == 0) ++first;
    while (last > first && g_forward[last] == 0) --last;
    if (first <= last) PutRow(first, last);
  }
}

/* The back records: where kernel32's answer is not the inverse's. */
static void PutBacks(unsigned defaultChar) {
  unsigned u = 0;
  while (u < 65536) {
    unsigned want = g_back[u], n = 1;
    unsigned have = g_inverse[u] ? g_inverse[u] - 1 : defaultChar;
    if (want == have || (u >= 0xD800 && u < 0xE000)) {
      ++u;
      continue;
    }
    if (u + 1 < 65536 && g_back[u + 1] == want) {
      while (u + n < 65536 && g_back[u + n] == want &&
             g_back[u + n] != (g_inverse[u + n] ? g_inverse[u + n] - 1 : defaultChar))
        ++n;
      Put("back %x %x =%x\n", u, want, n);
    } else {
      while (u + n < 65536 && g_back[u + n] == want + n &&
             g_back[u + n] != (g_inverse[u + n] ? g_inverse[u + n] - 1 : defaultChar))
        ++n;
      Put("back %x %x %x\n", u, want, n);
    }
    u += n;
  }
}

static unsigned CodeValue(const char *bytes, int n) {
  if (n == 1) return (unsigned char)bytes[0];
  if (n == 2) return (unsigned)(unsigned char)bytes[0] << 8 | (unsigned char)bytes[1];
  Quit("a code unit converts to more than two bytes");
  return 0;
}

static void Dump(UINT cp) {
  CPINFO info;
  unsigned byte, unit, defaultChar;
  int i;
  char bytes[8];
  WCHAR wide[4];
  const WCHAR supplementary[2] = {0xD800, 0xDC00};
  int n;

  if (!GetCPInfo(cp, &info)) Quit("GetCPInfo failed");
  memset(g_forward, 0, sizeof g_forward);
  memset(g_inverse, 0, sizeof g_inverse);
  defaultChar = (unsigned char)info.DefaultChar[0];
  n = WideCharToMultiByte(cp, 0, supplementary, 2, bytes, sizeof bytes, NULL, NULL);
  if (n != 2) Quit("a character outside the BMP is not two bytes");
  Put("R\"(page %u default %x supplementary %x\n", cp, defaultChar, CodeValue(bytes, 2));

  for (i = 0; i < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
    Put("lead %x %x\n", info.LeadByte[i], info.LeadByte[i + 1], 0);

  for (byte = 0; byte < 256; ++byte) {
    const char one = (char)byte;
    if (IsDBCSLeadByteEx(cp, (BYTE)byte)) {
      unsigned trail;
      for (trail = 0; trail < 256; ++trail) {
        const char pair[2] = {(char)byte, (char)trail};
        n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, pair, 2, wide, 4);
        if (n == 0 && SealwortIsDefaultCharPair(cp, byte, trail))
          n = MultiByteToWideChar(cp, 0, pair, 2, wide, 4);
        if (n == 1) g_forward[byte << 8 | trail] = wide[0] + 1u;
        else if (n != 0) Quit("a lead/trail pair is not one code unit");
      }
      continue;
    }
    n = MultiByteToWideChar(cp, 0, &one, 1, wide, 4);
    if (n != 1) Quit("a byte is not one code unit");
    g_forward[byte] = wide[0] + 1u;
  }
  for (unit = 0; unit < 65536; ++unit)
    if (g_forward[unit] && !g_inverse[g_forward[unit] - 1]) g_inverse[g_forward[unit] - 1] = unit + 1;

  for (unit = 0; unit < 65536; ++unit) {
    const WCHAR u = (WCHAR)unit;
    if (unit >= 0xD800 && unit < 0xE000) continue;
    n = WideCharToMultiByte(cp, 0, &u, 1, bytes, sizeof bytes, NULL, NULL);
    if (n < 1) Quit("WideCharToMultiByte failed");
    g_back[unit] = (unsigned short)CodeValue(bytes, n);
  }
  PutMaps();
  PutBacks(defaultChar);
  Put(")\",\n", 0, 0, 0);
}

int main(int argc, char **argv) {
  size_t i;
  if (argc != 2) {
    fprintf(stderr, "usage: dump_codepages OUTPUT\n");
    return 2;
  }
  g_path = argv[1];
  g_out = fopen(g_path, "wb");
  if (g_out == NULL) Quit("cannot open");
  Put("// Generated by tools/codepages/dump_codepages.c under Wine; do not edit.\n", 0, 0, 0);
  for (i = 0; i < sizeof kCodePages / sizeof kCodePages[0]; ++i) Dump(kCodePages[i]);
  if (fclose(g_out) != 0) Quit("cannot write");
  return 0;
}
