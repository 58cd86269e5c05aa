/* The SQL functions of both database extensions, described once: their
 * names, arities and what each does, and one C call that does it, so that
 * SQLite and PostgreSQL give the same answers and the same errors.
 *
 * SQL text is UTF-8.  The text forms are the library's UTF-8 forms as they
 * behave in a UTF-8 locale: a message or plaintext given as text is
 * encrypted as its UTF-8 bytes (ill-formed bytes repaired to U+FFFD, as the
 * library repairs them), and decrypted text comes back as valid UTF-8, one
 * U+FFFD per maximal ill-formed subpart.  The _bytes and AES forms take and
 * give bytes as they are: text a Windows host stored in its code page is
 * read with them and converted by the database (convert_from in
 * PostgreSQL).  A message decryption is checked as the command checks it:
 * the decrypted bytes must end at the message's terminator, or the value
 * is "wrong password or damaged message". */
#ifndef SEALWORT_SQL_FUNCTIONS_H
#define SEALWORT_SQL_FUNCTIONS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum SealwortSqlOperation {
  SEALWORT_SQL_MESSAGE_ENCRYPT,
  SEALWORT_SQL_MESSAGE_DECRYPT,
  SEALWORT_SQL_AES_ENCRYPT,
  SEALWORT_SQL_AES_DECRYPT
};

/* The form of the data: text (UTF-8) or bytes (BLOB/bytea). */
enum SealwortSqlForm { SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES };

/* X(NAME, C_NAME, ARITY, OPERATION, FORM, TRY): TRY functions give NULL
 * where the others raise an error for the value.  The second argument is
 * the password (message functions; without it the build's default
 * passphrase) or the key (AES, always). */
#define SEALWORT_SQL_FUNCTIONS(X)                                                                \
  X(sealwort_encrypt, sealwort_encrypt_1, 1, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_TEXT, 0) \
  X(sealwort_encrypt, sealwort_encrypt_2, 2, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_TEXT, 0) \
  X(sealwort_decrypt, sealwort_decrypt_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, 0) \
  X(sealwort_decrypt, sealwort_decrypt_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, 0) \
  X(sealwort_try_decrypt, sealwort_try_decrypt_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT,               \
    SEALWORT_SQL_TEXT, 1)                                                                        \
  X(sealwort_try_decrypt, sealwort_try_decrypt_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT,               \
    SEALWORT_SQL_TEXT, 1)                                                                        \
  X(sealwort_encrypt_bytes, sealwort_encrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_ENCRYPT,           \
    SEALWORT_SQL_BYTES, 0)                                                                       \
  X(sealwort_encrypt_bytes, sealwort_encrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_ENCRYPT,           \
    SEALWORT_SQL_BYTES, 0)                                                                       \
  X(sealwort_decrypt_bytes, sealwort_decrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT,           \
    SEALWORT_SQL_BYTES, 0)                                                                       \
  X(sealwort_decrypt_bytes, sealwort_decrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT,           \
    SEALWORT_SQL_BYTES, 0)                                                                       \
  X(sealwort_try_decrypt_bytes, sealwort_try_decrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT,   \
    SEALWORT_SQL_BYTES, 1)                                                                       \
  X(sealwort_try_decrypt_bytes, sealwort_try_decrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT,   \
    SEALWORT_SQL_BYTES, 1)                                                                       \
  X(sealwort_aes_encrypt, sealwort_aes_encrypt, 2, SEALWORT_SQL_AES_ENCRYPT, SEALWORT_SQL_BYTES, \
    0)                                                                                           \
  X(sealwort_aes_decrypt, sealwort_aes_decrypt, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_BYTES, \
    0)                                                                                           \
  X(sealwort_try_aes_decrypt, sealwort_try_aes_decrypt, 2, SEALWORT_SQL_AES_DECRYPT,             \
    SEALWORT_SQL_BYTES, 1)                                                                       \
  X(sealwort_aes_encrypt_text, sealwort_aes_encrypt_text, 2, SEALWORT_SQL_AES_ENCRYPT,           \
    SEALWORT_SQL_TEXT, 0)                                                                        \
  X(sealwort_aes_decrypt_text, sealwort_aes_decrypt_text, 2, SEALWORT_SQL_AES_DECRYPT,           \
    SEALWORT_SQL_TEXT, 0)                                                                        \
  X(sealwort_try_aes_decrypt_text, sealwort_try_aes_decrypt_text, 2, SEALWORT_SQL_AES_DECRYPT,   \
    SEALWORT_SQL_TEXT, 1)

/* Whether an operation's first argument and its result are text: message
 * ciphertexts always are; what is encrypted, and what is decrypted to, in
 * the TEXT form; AES ciphertexts never are. */
#define SEALWORT_SQL_ENCRYPTS(OPERATION) \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT || (OPERATION) == SEALWORT_SQL_AES_ENCRYPT)
#define SEALWORT_SQL_INPUT_IS_TEXT(OPERATION, FORM) \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_DECRYPT ||   \
   ((FORM) == SEALWORT_SQL_TEXT && SEALWORT_SQL_ENCRYPTS(OPERATION)))
#define SEALWORT_SQL_RESULT_IS_TEXT(OPERATION, FORM) \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT ||    \
   ((FORM) == SEALWORT_SQL_TEXT && !SEALWORT_SQL_ENCRYPTS(OPERATION)))
/* A password is text in the TEXT form; an AES key is always bytes. */
#define SEALWORT_SQL_SECRET_IS_TEXT(OPERATION, FORM) \
  ((OPERATION) <= SEALWORT_SQL_MESSAGE_DECRYPT && (FORM) == SEALWORT_SQL_TEXT)

/* A result: malloc'd bytes, or the reason it failed.  The reason never
 * holds the password or key. */
typedef struct {
  unsigned char *data;
  size_t length;
  const char *error; /* NULL on success; a constant or `message` */
  char message[96];
} SealwortSqlResult;

/* Runs `operation` in `form` over `input` with `secret` (NULL for the
 * default passphrase).  Returns 1 with out->data to release with
 * sealwort_sql_free, or 0 with out->error set. */
int sealwort_sql_call(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                      const unsigned char *input, size_t input_length, const unsigned char *secret,
                      size_t secret_length, SealwortSqlResult *out);

void sealwort_sql_free(SealwortSqlResult *result);

#ifdef __cplusplus
}
#endif

#endif
