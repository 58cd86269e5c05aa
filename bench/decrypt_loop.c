/* The floor the SQL extensions are measured against: the same decryptions
 * from a C loop, one library call per line of FILE under PASSWORD.
 *   usage: decrypt_loop FILE PASSWORD   (prints rows and seconds) */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "sealwort.h"

int main(int argc, char **argv) {
  FILE *file;
  char **lines = NULL;
  size_t count = 0, capacity = 0, i;
  char line[4096];
  struct timespec start, end;
  if (argc != 3) {
    fprintf(stderr, "usage: decrypt_loop FILE PASSWORD\n");
    return 2;
  }
  file = fopen(argv[1], "r");
  if (file == NULL) {
    perror(argv[1]);
    return 1;
  }
  while (fgets(line, sizeof line, file) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    if (count == capacity) {
      capacity = capacity ? 2 * capacity : 1024;
      lines = realloc(lines, capacity * sizeof *lines);
      if (lines == NULL) return 1;
    }
    lines[count] = strdup(line);
    if (lines[count++] == NULL) return 1;
  }
  if (ferror(file) || fclose(file) != 0) {
    perror(argv[1]);
    return 1;
  }
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (i = 0; i < count; ++i) {
    char *out = NULL;
    if (!Sealwort_DecryptMessageWithPassword(argv[2], lines[i], &out)) return 1;
    Sealwort_FreeBuffer(out);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  printf("%zu %.6f\n", count,
         (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9);
  for (i = 0; i < count; ++i) free(lines[i]);
  free(lines);
  return 0;
}
