/* The Sealwort functions as an SQLite loadable extension:
 *   sqlite3 db '.load libsealwort_sqlite' "SELECT sealwort_decrypt(c, 'pw') FROM t"
 * NULL in gives NULL out; a refused value is an error naming the function
 * and the reason, and the sealwort_try_ functions give NULL for it.  The
 * functions are deterministic, and direct-only: a trigger or view in a
 * database file someone else made cannot call them with the secrets of
 * whoever opens it. */
#include <sqlite3ext.h>
#include <stdio.h>

#include "sql_functions.h"

SQLITE_EXTENSION_INIT1

struct Function {
  const char *name;
  int arity;
  enum SealwortSqlOperation operation;
  enum SealwortSqlForm form;
  int try_;
};

#define SEALWORT_ROW(NAME, C_NAME, ARITY, OPERATION, FORM, TRY) \
  {#NAME, ARITY, OPERATION, FORM, TRY},
static const struct Function kFunctions[] = {SEALWORT_SQL_FUNCTIONS(SEALWORT_ROW)};
#undef SEALWORT_ROW

static const unsigned char *Bytes(sqlite3_value *value, int asText) {
  return asText ? sqlite3_value_text(value) : (const unsigned char *)sqlite3_value_blob(value);
}

static void Call(sqlite3_context *context, int argc, sqlite3_value **argv) {
  const struct Function *f = (const struct Function *)sqlite3_user_data(context);
  const int textIn = SEALWORT_SQL_INPUT_IS_TEXT(f->operation, f->form);
  const int textSecret = SEALWORT_SQL_SECRET_IS_TEXT(f->operation, f->form);
  SealwortSqlResult result;
  const unsigned char *input, *secret = NULL;
  int i, inputLength, secretLength = 0;
  for (i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return; /* NULL */
  input = Bytes(argv[0], textIn);
  inputLength = sqlite3_value_bytes(argv[0]);
  if (argc == 2) {
    secret = Bytes(argv[1], textSecret);
    secretLength = sqlite3_value_bytes(argv[1]);
    if (secret == NULL) secret = (const unsigned char *)""; /* a zero-length BLOB */
  }
  if (input == NULL && inputLength > 0) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (!sealwort_sql_call(f->operation, f->form, input ? input : (const unsigned char *)"",
                         (size_t)inputLength, secret, (size_t)secretLength, &result)) {
    char message[160];
    if (f->try_) return; /* NULL */
    snprintf(message, sizeof message, "%s: %s", f->name, result.error);
    sqlite3_result_error(context, message, -1);
    return;
  }
  if (result.length > 0x7fffffff) {
    sealwort_sql_free(&result);
    sqlite3_result_error_toobig(context);
    return;
  }
  if (SEALWORT_SQL_RESULT_IS_TEXT(f->operation, f->form))
    sqlite3_result_text(context, (const char *)result.data, (int)result.length, SQLITE_TRANSIENT);
  else
    sqlite3_result_blob(context, result.data, (int)result.length, SQLITE_TRANSIENT);
  sealwort_sql_free(&result);
}

#ifdef _WIN32
__declspec(dllexport)
#else
__attribute__((visibility("default")))
#endif
    int sqlite3_sealwortsqlite_init(sqlite3 *db, char **error, const sqlite3_api_routines *api) {
  size_t i;
  SQLITE_EXTENSION_INIT2(api);
  for (i = 0; i < sizeof kFunctions / sizeof *kFunctions; ++i) {
    const int rc = sqlite3_create_function(db, kFunctions[i].name, kFunctions[i].arity,
                                           SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                           (void *)&kFunctions[i], Call, NULL, NULL);
    if (rc != SQLITE_OK) {
      *error = sqlite3_mprintf("cannot create %s: %s", kFunctions[i].name, sqlite3_errmsg(db));
      return rc;
    }
  }
  return SQLITE_OK;
}
