/* Writes the extension's SQL script from the functions' one description:
 *   make_script > sealwort--VERSION.sql */
#include <stdio.h>

#include "sql_functions.h"

static const char *What(enum SealwortSqlOperation operation, enum SealwortSqlForm form) {
  switch (operation) {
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
    default:
      return form == SEALWORT_SQL_TEXT ? "Decrypts AES-256-CBC ciphertext to UTF-8 text"
                                       : "Decrypts AES-256-CBC ciphertext to bytes";
  }
}

static void Function(const char *name, const char *symbol, int arity,
                     enum SealwortSqlOperation operation, enum SealwortSqlForm form, int try_) {
  const int message = operation <= SEALWORT_SQL_MESSAGE_DECRYPT;
  const char *input = SEALWORT_SQL_INPUT_IS_TEXT(operation, form) ? "text" : "bytea";
  const char *secret = SEALWORT_SQL_SECRET_IS_TEXT(operation, form) ? "text" : "bytea";
  const char *result = SEALWORT_SQL_RESULT_IS_TEXT(operation, form) ? "text" : "bytea";
  const char *first =
      operation == SEALWORT_SQL_MESSAGE_DECRYPT || operation == SEALWORT_SQL_AES_DECRYPT
          ? "ciphertext"
      : message ? "message"
                : "data";
  char arguments[96];
  if (arity == 2)
    snprintf(arguments, sizeof arguments, "%s %s, %s %s", first, input,
             message ? "password" : "key", secret);
  else
    snprintf(arguments, sizeof arguments, "%s %s", first, input);
  printf(
      "CREATE FUNCTION %s(%s) RETURNS %s\n"
      "  AS 'MODULE_PATHNAME', '%s' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;\n",
      name, arguments, result, symbol);
  printf("COMMENT ON FUNCTION %s(%s) IS '%s%s%s';\n\n", name, arguments, What(operation, form),
         message && arity == 1 ? " under the build''s default passphrase" : "",
         try_ ? "; NULL where the value does not decrypt" : "");
}

int main(void) {
  printf(
      "-- Made by make_script from the functions' description; do not edit.\n"
      "\\echo Use \"CREATE EXTENSION sealwort\" to load this file. \\quit\n\n");
#define SEALWORT_SQL_ROW(NAME, C_NAME, ARITY, OPERATION, FORM, TRY) \
  Function(#NAME, #C_NAME, ARITY, OPERATION, FORM, TRY);
  SEALWORT_SQL_FUNCTIONS(SEALWORT_SQL_ROW)
  return ferror(stdout) || fflush(stdout) != 0;
}
