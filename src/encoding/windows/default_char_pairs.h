/* Pairs that are characters although kernel32's strict conversion
 * (MB_ERR_INVALID_CHARS) refuses them, as it refuses every pair that gives
 * the code page's default character: in code page 932, trail 40 after each
 * lead byte that has no other character (85, 86, EB, EC, EF), which
 * Microsoft's own table of the code page (bestfit932.txt) maps to U+30FB,
 * the default character, and which kernel32 gives as U+30FB with flags 0.
 * C, for the recorder of the code page tables, as well as C++. */
#ifndef SEALWORT_ENCODING_WINDOWS_DEFAULT_CHAR_PAIRS_H
#define SEALWORT_ENCODING_WINDOWS_DEFAULT_CHAR_PAIRS_H

static inline int SealwortIsDefaultCharPair(unsigned codePage, unsigned lead, unsigned trail) {
  return codePage == 932 && trail == 0x40 &&
         (lead == 0x85 || lead == 0x86 || lead == 0xEB || lead == 0xEC || lead == 0xEF);
}

#endif
