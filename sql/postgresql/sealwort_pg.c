/* The Sealwort functions as a PostgreSQL extension (CREATE EXTENSION
 * sealwort).  Every function is STRICT (NULL in gives NULL out), IMMUTABLE
 * and PARALLEL SAFE; a refused value is an error naming the function and
 * the reason, and the sealwort_try_ functions give NULL for it.  Text is
 * converted between the database's encoding and UTF-8 with the server's
 * own conversions, so the text forms are the same in any database. */
#include "postgres.h"

#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "utils/builtins.h"
#include "utils/memutils.h"

#include "sql_functions.h"

PG_MODULE_MAGIC;

/* The bytes of an argument: UTF-8 for text, as they are for bytea. */
static const unsigned char *Argument(FunctionCallInfo fcinfo, int i, int isText, size_t *length) {
  struct varlena *value = PG_DETOAST_DATUM_PACKED(PG_GETARG_DATUM(i));
  const char *data = VARDATA_ANY(value);
  int size = (int)VARSIZE_ANY_EXHDR(value);
  if (isText && GetDatabaseEncoding() != PG_UTF8) {
    data = pg_server_to_any(data, size, PG_UTF8);
    size = (int)strlen(data);
  }
  *length = (size_t)size;
  return (const unsigned char *)data;
}

static Datum Result(const SealwortSqlResult *result, int isText) {
  const char *data = (const char *)result->data;
  size_t length = result->length;
  bytea *out;
  if (isText && GetDatabaseEncoding() != PG_UTF8) {
    data = pg_any_to_server(data, (int)length, PG_UTF8);
    length = strlen(data);
  }
  if (length > MaxAllocSize - VARHDRSZ)
    ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED), errmsg("sealwort: result too long")));
  out = (bytea *)palloc(VARHDRSZ + length);
  SET_VARSIZE(out, VARHDRSZ + length);
  memcpy(VARDATA(out), data, length);
  return PointerGetDatum(out);
}

static Datum Call(FunctionCallInfo fcinfo, const char *name, int arity,
                  enum SealwortSqlOperation operation, enum SealwortSqlForm form, int try_) {
  SealwortSqlResult result;
  size_t inputLength, secretLength = 0;
  const unsigned char *secret = NULL;
  const unsigned char *input =
      Argument(fcinfo, 0, SEALWORT_SQL_INPUT_IS_TEXT(operation, form), &inputLength);
  Datum out;
  if (arity == 2)
    secret = Argument(fcinfo, 1, SEALWORT_SQL_SECRET_IS_TEXT(operation, form), &secretLength);
  if (!sealwort_sql_call(operation, form, input, inputLength, secret, secretLength, &result)) {
    if (try_) PG_RETURN_NULL();
    ereport(ERROR,
            (errcode(strcmp(result.error, "out of memory") == 0 ? ERRCODE_OUT_OF_MEMORY
                                                                : ERRCODE_INVALID_PARAMETER_VALUE),
             errmsg("%s: %s", name, result.error)));
  }
  PG_TRY();
  { out = Result(&result, SEALWORT_SQL_RESULT_IS_TEXT(operation, form)); }
  PG_CATCH();
  {
    sealwort_sql_free(&result);
    PG_RE_THROW();
  }
  PG_END_TRY();
  sealwort_sql_free(&result);
  return out;
}

#define SEALWORT_PG_FUNCTION(NAME, C_NAME, ARITY, OPERATION, FORM, TRY) \
  PG_FUNCTION_INFO_V1(C_NAME);                                          \
  Datum C_NAME(PG_FUNCTION_ARGS) { return Call(fcinfo, #NAME, ARITY, OPERATION, FORM, TRY); }
SEALWORT_SQL_FUNCTIONS(SEALWORT_PG_FUNCTION)
