/* The SQL functions of both database extensions, described once: their
 * names, arities and what each does, and one C call that does it, so that
 * SQLite and PostgreSQL give the same answers and the same errors.
 *
 * SQL text is UTF-8.  The text forms are the library's UTF-8 forms as they
 * behave in a UTF-8 locale: a message or plaintext given as text is
 * encrypted as its UTF-8 bytes (ill-formed bytes repaired to U+FFFD, as the
 * library repairs them), and decrypted text comes back as valid UTF-8, one
 * U+FFFD per maximal ill-formed subpart.  A decrypted text that holds a NUL
 * byte is refused: text cannot hold it, and the _bytes form gives it.  The
 * _bytes and AES forms take and give bytes as they are: text a Windows
 * host stored in its code page is read with them and converted by the
 * database (convert_from in PostgreSQL).  A message decryption is checked
 * as the command checks it: the decrypted bytes must end at the message's
 * terminator, or the value is "wrong password or damaged message".
 *
 * Every argument and result goes by its length: nothing here needs a
 * terminating zero, and results are written into memory the engine gives. */
#ifndef SEALWORT_SQL_FUNCTIONS_H
#define SEALWORT_SQL_FUNCTIONS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum SealwortSqlOperation {
  SEALWORT_SQL_MESSAGE_ENCRYPT,
  SEALWORT_SQL_MESSAGE_DECRYPT,
  /* Decrypts under one password and encrypts the same bytes under another:
   * no text repair in between, so the swap of the passwords undoes it. */
  SEALWORT_SQL_MESSAGE_REENCRYPT,
  SEALWORT_SQL_AES_ENCRYPT,
  SEALWORT_SQL_AES_DECRYPT
};

/* The form of the data: text (UTF-8) or bytes (BLOB/bytea).  For
 * re-encryption, which never shows the message, the form of the
 * passwords. */
enum SealwortSqlForm { SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES };

/* The extension's versions, oldest first; a function's SINCE indexes it. */
#define SEALWORT_SQL_VERSIONS(V) V("1.0.0") V("1.1.0")

/* X(NAME, C_NAME, ARITY, OPERATION, FORM, TRY, SINCE): TRY functions give
 * NULL where the others raise an error for the value.  The second argument
 * is the password (message functions; without it the build's default
 * passphrase) or the key (AES, always); re-encryption takes the old
 * password, then the new one.  Names may repeat with other argument types
 * (PostgreSQL overloads them; SQLite, whose values carry their own type,
 * registers a name and arity once). */
#define SEALWORT_SQL_FUNCTIONS(X)                                                                 \
  X(sealwort_encrypt, sealwort_encrypt_1, 1, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_TEXT, 0,  \
    0)                                                                                            \
  X(sealwort_encrypt, sealwort_encrypt_2, 2, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_TEXT, 0,  \
    0)                                                                                            \
  X(sealwort_decrypt, sealwort_decrypt_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, 0,  \
    0)                                                                                            \
  X(sealwort_decrypt, sealwort_decrypt_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, 0,  \
    0)                                                                                            \
  X(sealwort_try_decrypt, sealwort_try_decrypt_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT,                \
    SEALWORT_SQL_TEXT, 1, 0)                                                                      \
  X(sealwort_try_decrypt, sealwort_try_decrypt_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT,                \
    SEALWORT_SQL_TEXT, 1, 0)                                                                      \
  X(sealwort_encrypt_bytes, sealwort_encrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_ENCRYPT,            \
    SEALWORT_SQL_BYTES, 0, 0)                                                                     \
  X(sealwort_encrypt_bytes, sealwort_encrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_ENCRYPT,            \
    SEALWORT_SQL_BYTES, 0, 0)                                                                     \
  X(sealwort_decrypt_bytes, sealwort_decrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT,            \
    SEALWORT_SQL_BYTES, 0, 0)                                                                     \
  X(sealwort_decrypt_bytes, sealwort_decrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT,            \
    SEALWORT_SQL_BYTES, 0, 0)                                                                     \
  X(sealwort_try_decrypt_bytes, sealwort_try_decrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT,    \
    SEALWORT_SQL_BYTES, 1, 0)                                                                     \
  X(sealwort_try_decrypt_bytes, sealwort_try_decrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT,    \
    SEALWORT_SQL_BYTES, 1, 0)                                                                     \
  X(sealwort_aes_encrypt, sealwort_aes_encrypt, 2, SEALWORT_SQL_AES_ENCRYPT, SEALWORT_SQL_BYTES,  \
    0, 0)                                                                                         \
  X(sealwort_aes_decrypt, sealwort_aes_decrypt, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_BYTES,  \
    0, 0)                                                                                         \
  X(sealwort_try_aes_decrypt, sealwort_try_aes_decrypt, 2, SEALWORT_SQL_AES_DECRYPT,              \
    SEALWORT_SQL_BYTES, 1, 0)                                                                     \
  X(sealwort_aes_encrypt_text, sealwort_aes_encrypt_text, 2, SEALWORT_SQL_AES_ENCRYPT,            \
    SEALWORT_SQL_TEXT, 0, 0)                                                                      \
  X(sealwort_aes_decrypt_text, sealwort_aes_decrypt_text, 2, SEALWORT_SQL_AES_DECRYPT,            \
    SEALWORT_SQL_TEXT, 0, 0)                                                                      \
  X(sealwort_try_aes_decrypt_text, sealwort_try_aes_decrypt_text, 2, SEALWORT_SQL_AES_DECRYPT,    \
    SEALWORT_SQL_TEXT, 1, 0)                                                                      \
  X(sealwort_reencrypt, sealwort_reencrypt, 3, SEALWORT_SQL_MESSAGE_REENCRYPT, SEALWORT_SQL_TEXT, \
    0, 1)                                                                                         \
  X(sealwort_try_reencrypt, sealwort_try_reencrypt, 3, SEALWORT_SQL_MESSAGE_REENCRYPT,            \
    SEALWORT_SQL_TEXT, 1, 1)                                                                      \
  X(sealwort_reencrypt, sealwort_reencrypt_bytes, 3, SEALWORT_SQL_MESSAGE_REENCRYPT,              \
    SEALWORT_SQL_BYTES, 0, 1)                                                                     \
  X(sealwort_try_reencrypt, sealwort_try_reencrypt_bytes, 3, SEALWORT_SQL_MESSAGE_REENCRYPT,      \
    SEALWORT_SQL_BYTES, 1, 1)

#define SEALWORT_SQL_IS_MESSAGE(OPERATION)                                                       \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT || (OPERATION) == SEALWORT_SQL_MESSAGE_DECRYPT || \
   (OPERATION) == SEALWORT_SQL_MESSAGE_REENCRYPT)
#define SEALWORT_SQL_ENCRYPTS(OPERATION) \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT || (OPERATION) == SEALWORT_SQL_AES_ENCRYPT)
/* Whether an operation's first argument and its result are text: message
 * ciphertexts always are; what is encrypted, and what is decrypted to, in
 * the TEXT form; AES ciphertexts never are. */
#define SEALWORT_SQL_INPUT_IS_TEXT(OPERATION, FORM)                                                \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_DECRYPT || (OPERATION) == SEALWORT_SQL_MESSAGE_REENCRYPT || \
   ((FORM) == SEALWORT_SQL_TEXT && SEALWORT_SQL_ENCRYPTS(OPERATION)))
#define SEALWORT_SQL_RESULT_IS_TEXT(OPERATION, FORM)                                               \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT || (OPERATION) == SEALWORT_SQL_MESSAGE_REENCRYPT || \
   ((FORM) == SEALWORT_SQL_TEXT && !SEALWORT_SQL_ENCRYPTS(OPERATION)))
/* A password is text in the TEXT form; an AES key is always bytes. */
#define SEALWORT_SQL_SECRET_IS_TEXT(OPERATION, FORM) \
  (SEALWORT_SQL_IS_MESSAGE(OPERATION) && (FORM) == SEALWORT_SQL_TEXT)

/* An argument: `length` bytes at `data`, which need not end in a zero. */
typedef struct {
  const unsigned char *data;
  size_t length;
} SealwortSqlValue;

/* What the engine lends a call. */
typedef struct {
  /* `length` bytes of the engine's memory for the result, or NULL when it
   * has none; never raises an error or jumps out. */
  void *(*allocate)(void *context, size_t length);
  void (*release)(void *context, void *data);
  /* Asked between the pieces of a long value: nonzero stops the call with
   * SEALWORT_SQL_INTERRUPTED.  May be NULL. */
  int (*interrupted)(void *context);
  void *context;
  /* The longest value the engine holds: a longer result is refused before
   * any work. */
  size_t longest;
} SealwortSqlHost;

enum SealwortSqlStatus {
  SEALWORT_SQL_OK,
  SEALWORT_SQL_REFUSED,  /* the value itself: a try_ function gives NULL */
  SEALWORT_SQL_TOO_LONG, /* an argument or the result passes a limit */
  SEALWORT_SQL_NO_MEMORY,
  SEALWORT_SQL_INTERRUPTED
};

/* A result: bytes from host->allocate, which the caller owns from here, or
 * the reason it failed.  The reason never holds a password or key. */
typedef struct {
  unsigned char *data;
  size_t length;
  enum SealwortSqlStatus status;
  const char *error; /* NULL on success; a constant or `message` */
  char message[160];
} SealwortSqlResult;

/* Runs `operation` in `form` over `arguments` (as many as the function's
 * arity: the input, then the password or key, then the new password; a
 * message function without a password uses the default passphrase), for
 * the function or, with `tryForm`, its try_ twin (which only errors name).
 * Returns 1 with out->data set, or 0 with out->status and out->error set
 * and nothing left allocated. */
int sealwort_sql_call(enum SealwortSqlOperation operation, enum SealwortSqlForm form, int tryForm,
                      const SealwortSqlValue *arguments, int count, const SealwortSqlHost *host,
                      SealwortSqlResult *out);

/* The limits sealwort_sql_call checks before any work: 1, or 0 with
 * out->status and out->error set.  An engine that converts text first asks
 * with the lengths before conversion, which only grows them. */
int sealwort_sql_check_lengths(enum SealwortSqlOperation operation,
                               const SealwortSqlValue *arguments, int count,
                               const SealwortSqlHost *host, SealwortSqlResult *out);

/* The function that gives an operation's result as bytes, for an error
 * about a text result: "sealwort_decrypt_bytes", "sealwort_try_aes_decrypt". */
const char *sealwort_sql_bytes_form(enum SealwortSqlOperation operation, int tryForm);

#ifdef __cplusplus
}
#endif

#endif
