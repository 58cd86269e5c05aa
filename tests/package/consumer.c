/* A host written in C99 against the installed library. */
#include <stdio.h>
#include <string.h>

#include <sealwort.h>

int main(void) {
  char *text = NULL, *back = NULL;
  unsigned char *cipher = NULL, *plain = NULL;
  int32_t cipherLength = 0, plainLength = 0;
  const unsigned char key[] = "key";
  /* The 12 characters and their terminator are 13 bytes, which make 4 * ceil(13 / 3) = 20 Base64
     characters. */
  if (!Sealwort_EncryptMessageWithPassword("password", "Hello, world", &text) ||
      strlen(text) != 20 || !Sealwort_DecryptMessageWithPassword("password", text, &back) ||
      strcmp(back, "Hello, world") != 0) {
    fprintf(stderr, "message round trip failed\n");
    return 1;
  }
  /* The key goes in with length 3, so the terminator of the array is not part of it. Three data
     bytes pad to one block of 16. */
  if (!Sealwort_AES_Encrypt((const unsigned char *)"abc", 3, key, 3, &cipher, &cipherLength) ||
      cipherLength != 16 ||
      !Sealwort_AES_Decrypt(cipher, cipherLength, key, 3, &plain, &plainLength) ||
      plainLength != 3 || memcmp(plain, "abc", 3) != 0) {
    fprintf(stderr, "AES round trip failed\n");
    return 1;
  }
  /* Results belong to the caller and go back through the library's own release function, text and
     bytes alike. */
  Sealwort_FreeBuffer(text);
  Sealwort_FreeBuffer(back);
  Sealwort_FreeBuffer(cipher);
  Sealwort_FreeBuffer(plain);
  puts("consumer ok");
  return 0;
}
