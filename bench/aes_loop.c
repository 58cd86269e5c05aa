/* The floor the SQL extensions' AES rows are measured against: COUNT
 * encryptions of SIZE-byte values from a C loop, one library call each.
 *   usage: aes_loop SIZE COUNT   (prints rows and seconds) */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "sealwort.h"

int main(int argc, char **argv) {
  static const unsigned char key[32] = "0123456789abcdef0123456789abcdef";
  struct timespec start, end;
  unsigned char *data;
  long size, count, i;
  if (argc != 3 || (size = strtol(argv[1], NULL, 10)) < 0 ||
      (count = strtol(argv[2], NULL, 10)) <= 0) {
    fprintf(stderr, "usage: aes_loop SIZE COUNT\n");
    return 2;
  }
  data = malloc((size_t)size + 1);
  if (data == NULL) return 1;
  for (i = 0; i < size; ++i) data[i] = (unsigned char)('a' + i % 26);
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (i = 0; i < count; ++i) {
    unsigned char *out = NULL;
    int32_t length = 0;
    /* A row's value is new memory each time, as an engine's datum is. */
    data[i % (size ? size : 1)] ^= (unsigned char)(size ? 1 : 0);
    if (!Sealwort_AES_Encrypt(data, (int32_t)size, key, 32, &out, &length)) return 1;
    Sealwort_FreeBuffer(out);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%ld %.6f\n", count,
         (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9);
  free(data);
  return 0;
}
