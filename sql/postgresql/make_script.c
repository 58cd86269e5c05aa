/* Writes the extension's SQL scripts from the functions' one description:
 *   make_script VERSION > sealwort--VERSION.sql            every function up to VERSION
 *   make_script FROM TO > sealwort--FROM--TO.sql           the functions FROM lacks */
#include <stdio.h>
#include <string.h>

#include "sql_functions.h"

static const char *What(enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                        enum SealwortSqlForm secret) {
  switch (operation) {
    case SEALWORT_SQL_MESSAGE_CHECK:
      return "Whether Base64 message text passes the message check under the password, "
             "whatever its plaintext";
    case SEALWORT_SQL_MESSAGE_ENCRYPT:
      return form == SEALWORT_SQL_TEXT
                 ? "Encrypts the UTF-8 text of a message into Base64 text"
                 : "Encrypts the bytes of a message, as they are, into Base64 text";
    case SEALWORT_SQL_MESSAGE_DECRYPT:
      return form == SEALWORT_SQL_TEXT ? "Decrypts Base64 message text to its UTF-8 text"
                                       : "Decrypts Base64 message text to its bytes";
    case SEALWORT_SQL_AES_ENCRYPT:
      return form == SEALWORT_SQL_TEXT ? "AES-256-CBC ciphertext of the UTF-8 bytes of a text"
                                       : "AES-256-CBC ciphertext of bytes";
    case SEALWORT_SQL_MESSAGE_REENCRYPT:
      return secret == SEALWORT_SQL_TEXT
                 ? "Re-encrypts Base64 message text from the first password to the second, "
                   "byte for byte"
                 : "Re-encrypts Base64 message text from the first password bytes to the "
                   "second, byte for byte";
    default:
      return form == SEALWORT_SQL_TEXT ? "Decrypts AES-256-CBC ciphertext to UTF-8 text"
                                       : "Decrypts AES-256-CBC ciphertext to bytes";
  }
}

/* The types are schema-qualified, so that no object of a schema on the
 * search path stands in for them. */
static void Function(const char *name, const char *symbol, int arity,
                     enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                     enum SealwortSqlForm secretForm, int tryForm) {
  const int message = SEALWORT_SQL_IS_MESSAGE(operation);
  const char *input =
      SEALWORT_SQL_INPUT_IS_TEXT(operation, form) ? "pg_catalog.text" : "pg_catalog.bytea";
  const char *secret = secretForm == SEALWORT_SQL_TEXT ? "pg_catalog.text" : "pg_catalog.bytea";
  const char *result = SEALWORT_SQL_RESULT_IS_BOOLEAN(operation) ? "pg_catalog.bool"
                       : SEALWORT_SQL_RESULT_IS_TEXT(operation, form) ? "pg_catalog.text"
                                                                      : "pg_catalog.bytea";
  const char *first = operation == SEALWORT_SQL_MESSAGE_DECRYPT ||
                              operation == SEALWORT_SQL_MESSAGE_CHECK ||
                              operation == SEALWORT_SQL_AES_DECRYPT ||
                              operation == SEALWORT_SQL_MESSAGE_REENCRYPT
                          ? "ciphertext"
                      : message ? "message"
                                : "data";
  char arguments[160];
  if (arity == 3)
    snprintf(arguments, sizeof arguments, "%s %s, old_password %s, new_password %s", first, input,
             secret, secret);
  else if (arity == 2)
    snprintf(arguments, sizeof arguments, "%s %s, %s %s", first, input,
             message ? "password" : "key", secret);
  else
    snprintf(arguments, sizeof arguments, "%s %s", first, input);
  printf(
      "CREATE FUNCTION %s(%s) RETURNS %s\n"
      "  AS 'MODULE_PATHNAME', '%s' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;\n",
      name, arguments, result, symbol);
  printf("COMMENT ON FUNCTION %s(%s) IS '%s%s%s%s';\n\n", name, arguments,
         What(operation, form, secretForm),
         message && arity == 1 ? " under the build''s default passphrase" : "",
         arity > 1 && secretForm == SEALWORT_SQL_TEXT
             ? (message ? "; the password is its UTF-8 text" : "; the key is its UTF-8 text")
             : "",
         tryForm ? "; NULL where the other form refuses the value: it fails the check (wrong "
                   "password or damaged), or an argument or the result is text that cannot "
                   "be given (NUL byte, no form in the encoding)"
                 : "");
}

#define SEALWORT_SQL_VERSION_NAME(NAME) NAME,
static const char *const kVersions[] = {SEALWORT_SQL_VERSIONS(SEALWORT_SQL_VERSION_NAME)};

static int Version(const char *name) {
  int i;
  for (i = 0; i < (int)(sizeof kVersions / sizeof *kVersions); ++i)
    if (strcmp(kVersions[i], name) == 0) return i;
  fprintf(stderr, "make_script: no version %s\n", name);
  return -1;
}

int main(int argc, char **argv) {
  /* The functions of versions after `from` up to `to`. */
  const int from = argc == 3 ? Version(argv[1]) : -1;
  const int to = argc == 3 ? Version(argv[2]) : argc == 2 ? Version(argv[1]) : -1;
  if (argc < 2 || argc > 3 || to < 0 || (argc == 3 && (from < 0 || from >= to))) {
    fprintf(stderr, "usage: make_script VERSION | make_script FROM TO\n");
    return 2;
  }
  printf("-- Made by make_script from the functions' description; do not edit.\n");
  if (argc == 3)
    printf("\\echo Use \"ALTER EXTENSION sealwort UPDATE TO '%s'\" to load this file. \\quit\n\n",
           argv[2]);
  else
    printf("\\echo Use \"CREATE EXTENSION sealwort\" to load this file. \\quit\n\n");
#define SEALWORT_SQL_ROW(NAME, C_NAME, ARITY, OPERATION, FORM, SECRET, TRY, SINCE) \
  if ((SINCE) > from && (SINCE) <= to) Function(#NAME, #C_NAME, ARITY, OPERATION, FORM, SECRET, TRY);
  SEALWORT_SQL_FUNCTIONS(SEALWORT_SQL_ROW)
  return ferror(stdout) || fflush(stdout) != 0;
}
