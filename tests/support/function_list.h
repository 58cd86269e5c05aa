/* The library's thirteen functions as the tests see them, each once:
 * X(NAME, ORDINAL, KIND), NAME without its Sealwort_ prefix, KIND one of
 * Message (text in), PasswordMessage (password and text in), Bytes (data
 * and key in) and Release.  Plain C, for the host program too. */
#ifndef SEALWORT_TEST_FUNCTION_LIST_H
#define SEALWORT_TEST_FUNCTION_LIST_H

#define SEALWORT_FUNCTIONS(X)                              \
  X(EncryptMessage, 1, Message)                            \
  X(DecryptMessage, 2, Message)                            \
  X(EncryptMessageWithPassword, 3, PasswordMessage)        \
  X(DecryptMessageWithPassword, 4, PasswordMessage)        \
  X(FreeBuffer, 5, Release)                                \
  X(EncryptMessageWithUTF8, 6, Message)                    \
  X(DecryptMessageWithUTF8, 7, Message)                    \
  X(EncryptMessageWithPasswordAndUTF8, 8, PasswordMessage) \
  X(DecryptMessageWithPasswordAndUTF8, 9, PasswordMessage) \
  X(AES_Encrypt, 10, Bytes)                                \
  X(AES_Decrypt, 11, Bytes)                                \
  X(AES_EncryptWithUTF8, 12, Bytes)                        \
  X(AES_DecryptWithUTF8, 13, Bytes)

#endif
