/* The Sealwort functions as an SQLite loadable extension:
 *   sqlite3 db '.load libsealwort_sqlite' "SELECT sealwort_decrypt(c, 'pw') FROM t"
 * NULL in gives NULL out; a refused value is an error naming the function
 * and the reason, and the sealwort_try_ functions give NULL for it.  The
 * functions are deterministic, and direct-only: a trigger or view in a
 * database file someone else made cannot call them with the secrets of
 * whoever opens it. */
#include <sqlite3ext.h>
#include <string.h>

#include "sql_functions.h"

SQLITE_EXTENSION_INIT1

struct Function {
  const char *name;
  int arity;
  enum SealwortSqlOperation operation;
  enum SealwortSqlForm form;
  int tryForm;
};

#define SEALWORT_ROW(NAME, C_NAME, ARITY, OPERATION, FORM, SECRET, TRY, SINCE) \
  {#NAME, ARITY, OPERATION, FORM, TRY},
static const struct Function kFunctions[] = {SEALWORT_SQL_FUNCTIONS(SEALWORT_ROW)};
#undef SEALWORT_ROW

/* A short result is written into the call's own buffer, which SQLite
 * copies into the register it already holds (no allocation per row); a
 * long one into sqlite3_malloc'd memory that is handed over, not copied. */
struct Memory {
  unsigned char buffer[4096];
  int used;
};

static void *Allocate(void *context, size_t length) {
  struct Memory *memory = (struct Memory *)context;
  if (length <= sizeof memory->buffer && !memory->used) {
    memory->used = 1;
    return memory->buffer;
  }
  return sqlite3_malloc64(length);
}

static void Release(void *context, void *data) {
  struct Memory *memory = (struct Memory *)context;
  if (data == memory->buffer)
    memory->used = 0;
  else
    sqlite3_free(data);
}

/* A value's bytes: a BLOB's as they are, anything else as UTF-8 text,
 * whatever the database's encoding, so that a key or password given as
 * text is the same bytes in a UTF-16 database.  0 when memory ran out. */
static int Bytes(sqlite3_value *value, SealwortSqlValue *bytes) {
  const int blob = sqlite3_value_type(value) == SQLITE_BLOB;
  bytes->data = blob ? (const unsigned char *)sqlite3_value_blob(value) : sqlite3_value_text(value);
  bytes->length = (size_t)sqlite3_value_bytes(value);
  if (bytes->data != NULL) return 1;
  bytes->data = (const unsigned char *)""; /* a zero-length BLOB */
  return blob && bytes->length == 0;
}

static void FreeKeys(void *keys) { sealwort_sql_keys_free((struct SealwortSqlKeys *)keys); }

/* The statement's prepared message and AES keys, kept as the password or
 * key argument's auxiliary data: SQLite keeps it while that argument is a
 * literal or a bound parameter, and frees (wipes) it when it drops it.
 * The first call leaves only a mark, which SQLite drops after the row
 * where the argument is a column: the keys are made when the mark is
 * still there at the next row, so a password that changes every row costs
 * no allocation.  Handed to SQLite after the call, which may free it at
 * once. */
static const char kSeen = 0;

static struct SealwortSqlKeys *Keys(sqlite3_context *context, int *made) {
  void *kept = sqlite3_get_auxdata(context, 1);
  *made = 0;
  if (kept == NULL) {
    sqlite3_set_auxdata(context, 1, (void *)&kSeen, NULL);
    return NULL;
  }
  if (kept != &kSeen) return (struct SealwortSqlKeys *)kept;
  *made = 1;
  return sealwort_sql_keys_new();
}

static void Call(sqlite3_context *context, int argc, sqlite3_value **argv) {
  const struct Function *f = (const struct Function *)sqlite3_user_data(context);
  struct Memory memory;
  SealwortSqlHost host = {Allocate, Release, NULL, NULL, 0, NULL};
  SealwortSqlValue arguments[3];
  SealwortSqlResult result;
  /* A password or key is bytes as a BLOB, text as anything else (a
   * re-encryption's two passwords by the first's type). */
  const enum SealwortSqlForm secret = argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_BLOB
                                          ? SEALWORT_SQL_BYTES
                                          : SEALWORT_SQL_TEXT;
  int i, made = 0, ok;
  for (i = 0; i < argc; ++i)
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return; /* NULL */
  for (i = 0; i < argc; ++i)
    if (!Bytes(argv[i], &arguments[i])) {
      sqlite3_result_error_nomem(context);
      return;
    }
  memory.used = 0;
  host.context = &memory;
  host.longest = (size_t)sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
  if (argc > 1) host.keys = Keys(context, &made);
  ok = sealwort_sql_call(f->operation, f->form, secret, f->tryForm, arguments, argc, &host,
                         &result);
  if (made && host.keys != NULL) sqlite3_set_auxdata(context, 1, host.keys, FreeKeys);
  if (!ok) {
    char *message;
    if (f->tryForm && result.status == SEALWORT_SQL_REFUSED) return; /* NULL */
    if (result.status == SEALWORT_SQL_NO_MEMORY) {
      sqlite3_result_error_nomem(context);
      return;
    }
    message = sqlite3_mprintf("%s: %s", f->name, result.error);
    if (message == NULL) {
      sqlite3_result_error_nomem(context);
      return;
    }
    sqlite3_result_error(context, message, -1);
    sqlite3_free(message);
    return;
  }
  if (SEALWORT_SQL_RESULT_IS_BOOLEAN(f->operation)) {
    sqlite3_result_int(context, result.verdict);
    return;
  }
  {
    const int copied = result.data == memory.buffer;
    void (*const owner)(void *) = copied ? SQLITE_TRANSIENT : sqlite3_free;
    if (SEALWORT_SQL_RESULT_IS_TEXT(f->operation, f->form))
      sqlite3_result_text64(context, (const char *)result.data, result.length, owner, SQLITE_UTF8);
    else
      sqlite3_result_blob64(context, result.data, result.length, owner);
    /* What stays on the stack may be plaintext. */
    if (copied) explicit_bzero(memory.buffer, result.length);
  }
}

/* The module is built for Linux only (sql/ is not part of the Windows
 * build); its entry point is the one symbol it shows. */
__attribute__((visibility("default"))) int sqlite3_sealwortsqlite_init(
    sqlite3 *db, char **error, const sqlite3_api_routines *api) {
  size_t i, j;
  SQLITE_EXTENSION_INIT2(api);
  for (i = 0; i < sizeof kFunctions / sizeof *kFunctions; ++i) {
    int rc;
    /* A name and arity once: PostgreSQL's overloads by type are one
     * function here, where values carry their type. */
    for (j = 0; j < i; ++j)
      if (strcmp(kFunctions[i].name, kFunctions[j].name) == 0 &&
          kFunctions[i].arity == kFunctions[j].arity)
        break;
    if (j < i) continue;
    rc = sqlite3_create_function(db, kFunctions[i].name, kFunctions[i].arity,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                 (void *)&kFunctions[i], Call, NULL, NULL);
    if (rc != SQLITE_OK) {
      *error = sqlite3_mprintf("cannot create %s: %s", kFunctions[i].name, sqlite3_errmsg(db));
      return rc;
    }
  }
  return SQLITE_OK;
}
