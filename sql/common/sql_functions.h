/* The SQL functions of both database extensions, described once: their
 * names, arities and what each does, and one C call that does it, so that
 * SQLite and PostgreSQL give the same answers and the same errors.
 *
 * SQL text is UTF-8.  The text forms are the library's UTF-8 forms as they
 * behave in a UTF-8 locale: a message, password or key given as text is its
 * UTF-8 bytes, and text that is not well-formed UTF-8 is refused, naming
 * the form that takes bytes (nothing is repaired on the way in, so no
 * character is lost to U+FFFD).  Decrypted text comes back as valid UTF-8,
 * one U+FFFD per maximal ill-formed subpart, as the library gives it.  A
 * decrypted text that holds a NUL byte is refused: text cannot hold it,
 * and the _bytes form gives it.  The _bytes and AES forms take and give
 * bytes as they are: text a Windows host stored in its code page is read
 * with them and converted by the database (convert_from in PostgreSQL).  A
 * message decryption is checked as the command checks it: the decrypted
 * bytes must end at the message's terminator, or the value is "wrong
 * password or damaged message".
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
  SEALWORT_SQL_AES_DECRYPT,
  /* The verdict alone: whether a ciphertext passes the message check under
   * a password, whatever its plaintext's characters (no result text). */
  SEALWORT_SQL_MESSAGE_CHECK
};

/* The form of the data, or of a password or key: text (UTF-8) or bytes
 * (BLOB/bytea). */
enum SealwortSqlForm { SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES };

/* The extension's versions, oldest first; a function's SINCE indexes it. */
#define SEALWORT_SQL_VERSIONS(V) V("1.0.0") V("1.1.0") V("1.2.0")

/* X(NAME, C_NAME, ARITY, OPERATION, FORM, SECRET, TRY, SINCE): TRY
 * functions give NULL where the others refuse the value (see
 * SealwortSqlStatus).  The second argument is the password (message
 * functions; without it the build's default passphrase) or the key (AES,
 * always); re-encryption takes the old password, then the new one.  SECRET
 * is the type of the password or key: text is its UTF-8 form, bytes are
 * taken as they are.  Names repeat with other argument types (PostgreSQL
 * overloads them, and an untyped literal or parameter takes the text
 * form; SQLite, whose values carry their own type, registers a name and
 * arity once and takes a BLOB as bytes, anything else as text). */
#define SEALWORT_SQL_FUNCTIONS(X) \
  X(sealwort_encrypt, sealwort_encrypt_1, 1, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 0) \
  X(sealwort_encrypt, sealwort_encrypt_2, 2, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 0) \
  X(sealwort_decrypt, sealwort_decrypt_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 0) \
  X(sealwort_decrypt, sealwort_decrypt_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 0) \
  X(sealwort_try_decrypt, sealwort_try_decrypt_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 1, 0) \
  X(sealwort_try_decrypt, sealwort_try_decrypt_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 1, 0) \
  X(sealwort_encrypt_bytes, sealwort_encrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 0, 0) \
  X(sealwort_encrypt_bytes, sealwort_encrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 0, 0) \
  X(sealwort_decrypt_bytes, sealwort_decrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 0, 0) \
  X(sealwort_decrypt_bytes, sealwort_decrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 0, 0) \
  X(sealwort_try_decrypt_bytes, sealwort_try_decrypt_bytes_1, 1, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 1, 0) \
  X(sealwort_try_decrypt_bytes, sealwort_try_decrypt_bytes_2, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 1, 0) \
  X(sealwort_aes_encrypt, sealwort_aes_encrypt, 2, SEALWORT_SQL_AES_ENCRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 0, 0) \
  X(sealwort_aes_decrypt, sealwort_aes_decrypt, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 0, 0) \
  X(sealwort_try_aes_decrypt, sealwort_try_aes_decrypt, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_BYTES, 1, 0) \
  X(sealwort_aes_encrypt_text, sealwort_aes_encrypt_text, 2, SEALWORT_SQL_AES_ENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES, 0, 0) \
  X(sealwort_aes_decrypt_text, sealwort_aes_decrypt_text, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES, 0, 0) \
  X(sealwort_try_aes_decrypt_text, sealwort_try_aes_decrypt_text, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES, 1, 0) \
  X(sealwort_reencrypt, sealwort_reencrypt, 3, SEALWORT_SQL_MESSAGE_REENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 1) \
  X(sealwort_try_reencrypt, sealwort_try_reencrypt, 3, SEALWORT_SQL_MESSAGE_REENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 1, 1) \
  X(sealwort_reencrypt, sealwort_reencrypt_bytes, 3, SEALWORT_SQL_MESSAGE_REENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES, 0, 1) \
  X(sealwort_try_reencrypt, sealwort_try_reencrypt_bytes, 3, SEALWORT_SQL_MESSAGE_REENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES, 1, 1) \
  X(sealwort_encrypt_bytes, sealwort_encrypt_bytes_text_password, 2, SEALWORT_SQL_MESSAGE_ENCRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_decrypt_bytes, sealwort_decrypt_bytes_text_password, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_try_decrypt_bytes, sealwort_try_decrypt_bytes_text_password, 2, SEALWORT_SQL_MESSAGE_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 1, 2) \
  X(sealwort_aes_encrypt, sealwort_aes_encrypt_text_key, 2, SEALWORT_SQL_AES_ENCRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_aes_decrypt, sealwort_aes_decrypt_text_key, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_try_aes_decrypt, sealwort_try_aes_decrypt_text_key, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_BYTES, SEALWORT_SQL_TEXT, 1, 2) \
  X(sealwort_aes_encrypt_text, sealwort_aes_encrypt_text_text_key, 2, SEALWORT_SQL_AES_ENCRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_aes_decrypt_text, sealwort_aes_decrypt_text_text_key, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_try_aes_decrypt_text, sealwort_try_aes_decrypt_text_text_key, 2, SEALWORT_SQL_AES_DECRYPT, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 1, 2) \
  X(sealwort_passes_check, sealwort_passes_check_1, 1, SEALWORT_SQL_MESSAGE_CHECK, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_passes_check, sealwort_passes_check_2, 2, SEALWORT_SQL_MESSAGE_CHECK, SEALWORT_SQL_TEXT, SEALWORT_SQL_TEXT, 0, 2) \
  X(sealwort_passes_check, sealwort_passes_check_bytes, 2, SEALWORT_SQL_MESSAGE_CHECK, SEALWORT_SQL_TEXT, SEALWORT_SQL_BYTES, 0, 2)

#define SEALWORT_SQL_IS_MESSAGE(OPERATION)                                                       \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT || (OPERATION) == SEALWORT_SQL_MESSAGE_DECRYPT || \
   (OPERATION) == SEALWORT_SQL_MESSAGE_REENCRYPT || (OPERATION) == SEALWORT_SQL_MESSAGE_CHECK)
#define SEALWORT_SQL_ENCRYPTS(OPERATION) \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT || (OPERATION) == SEALWORT_SQL_AES_ENCRYPT)
/* Whether an operation's first argument and its result are text: message
 * ciphertexts always are; what is encrypted, and what is decrypted to, in
 * the TEXT form; AES ciphertexts never are. */
#define SEALWORT_SQL_INPUT_IS_TEXT(OPERATION, FORM)                                                \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_DECRYPT || (OPERATION) == SEALWORT_SQL_MESSAGE_REENCRYPT || \
   (OPERATION) == SEALWORT_SQL_MESSAGE_CHECK ||                                                    \
   ((FORM) == SEALWORT_SQL_TEXT && SEALWORT_SQL_ENCRYPTS(OPERATION)))
#define SEALWORT_SQL_RESULT_IS_TEXT(OPERATION, FORM)                                               \
  ((OPERATION) == SEALWORT_SQL_MESSAGE_ENCRYPT || (OPERATION) == SEALWORT_SQL_MESSAGE_REENCRYPT || \
   ((FORM) == SEALWORT_SQL_TEXT && !SEALWORT_SQL_ENCRYPTS(OPERATION)))
/* The verdict's result is a boolean (SealwortSqlResult.verdict). */
#define SEALWORT_SQL_RESULT_IS_BOOLEAN(OPERATION) ((OPERATION) == SEALWORT_SQL_MESSAGE_CHECK)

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
  /* The message and AES keys a statement has prepared
   * (sealwort_sql_keys_new), or NULL: a password or key that is the same
   * as the last call's is not derived or expanded again. */
  struct SealwortSqlKeys *keys;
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
  int verdict; /* SEALWORT_SQL_MESSAGE_CHECK's answer, 1 or 0; data is NULL */
} SealwortSqlResult;

/* Runs `operation` in `form` over `arguments` (as many as the function's
 * arity: the input, then the password or key, then the new password; a
 * message function without a password uses the default passphrase), for
 * the function or, with `tryForm`, its try_ twin (which only errors name).
 * Returns 1 with out->data set, or 0 with out->status and out->error set
 * and nothing left allocated. */
int sealwort_sql_call(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                      enum SealwortSqlForm secret, int tryForm, const SealwortSqlValue *arguments,
                      int count, const SealwortSqlHost *host, SealwortSqlResult *out);

/* Room for the message keys of a statement's password arguments and for
 * its AES key, made ready by the second call in a row that meets each and
 * read by the calls after it while the password or key stays the same;
 * NULL when memory ran out.  Freeing wipes the keys and the passwords and
 * keys kept to compare. */
struct SealwortSqlKeys *sealwort_sql_keys_new(void);
void sealwort_sql_keys_free(struct SealwortSqlKeys *keys);

/* The limits sealwort_sql_call checks before any work: 1, or 0 with
 * out->status and out->error set.  An engine that converts text first asks
 * with the lengths before conversion, which only grows them. */
int sealwort_sql_check_lengths(enum SealwortSqlOperation operation,
                               const SealwortSqlValue *arguments, int count,
                               const SealwortSqlHost *host, SealwortSqlResult *out);

/* What argument i of an operation is, for an error about it: "data",
 * "message" or "ciphertext" (0), "password" or "new password", "key". */
const char *sealwort_sql_argument_name(enum SealwortSqlOperation operation, int i);

/* How to give argument i as bytes where its text is refused ("give it as
 * bytes (bytea or BLOB)", "sealwort_encrypt_bytes takes it as bytes"), or
 * NULL where no form takes it so (a ciphertext). */
const char *sealwort_sql_as_bytes(enum SealwortSqlOperation operation, int i);

/* The function that gives an operation's result as bytes, for an error
 * about a text result: "sealwort_decrypt_bytes", "sealwort_try_aes_decrypt". */
const char *sealwort_sql_bytes_form(enum SealwortSqlOperation operation, int tryForm);

#ifdef __cplusplus
}
#endif

#endif
