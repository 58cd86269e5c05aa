/* The Sealwort functions as a PostgreSQL extension (CREATE EXTENSION
 * sealwort).  Every function is STRICT (NULL in gives NULL out), IMMUTABLE
 * and PARALLEL SAFE; a refused value is an error naming the function and
 * the reason, and the sealwort_try_ functions give NULL for it.  Text is
 * converted between the database's encoding and UTF-8 with the server's
 * own conversions, so the text forms give the same answers in any
 * database; a SQL_ASCII database's text is taken as UTF-8, and refused
 * where it is not.  Every value goes by its length: a datum has no
 * terminating zero. */
#include "postgres.h"

#include "catalog/namespace.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "utils/memutils.h"

#include "sql_functions.h"

PG_MODULE_MAGIC;

/* The longest text or bytea value. */
#define LONGEST_VALUE ((size_t)(MaxAllocSize - VARHDRSZ))

/* Results are varlenas in the current memory context: the core writes
 * their bytes, past the header, and they are returned as they are. */
static void *Allocate(void *context, size_t length) {
  char *varlena;
  (void)context;
  if (length > LONGEST_VALUE + 1) return NULL;
  varlena = palloc_extended(VARHDRSZ + length, MCXT_ALLOC_NO_OOM);
  return varlena != NULL ? varlena + VARHDRSZ : NULL;
}

static void Release(void *context, void *data) {
  (void)context;
  pfree((char *)data - VARHDRSZ);
}

/* What CHECK_FOR_INTERRUPTS would act on; the core stops, unwinds, and the
 * interrupt is served here (a longjmp must not cross the core's frames). */
static int Interrupted(void *context) {
  (void)context;
  return QueryCancelPending || ProcDiePending;
}

static const SealwortSqlHost kHost = {Allocate, Release, Interrupted, NULL, LONGEST_VALUE, NULL};

/* A call site's prepared message and AES keys, in fn_extra for as long as the
 * call site's memory context lives (a statement's, for a query), and
 * wiped when that context is reset or deleted. */
typedef struct {
  struct SealwortSqlKeys *keys;
  MemoryContextCallback forget;
} CallSiteKeys;

static void Forget(void *argument) {
  CallSiteKeys *site = (CallSiteKeys *)argument;
  sealwort_sql_keys_free(site->keys);
  site->keys = NULL;
}

/* NULL when memory ran out or the caller gave no call site (a direct
 * call from C): the call then derives its keys itself. */
static struct SealwortSqlKeys *Keys(FunctionCallInfo fcinfo) {
  CallSiteKeys *site;
  if (fcinfo->flinfo == NULL) return NULL;
  site = (CallSiteKeys *)fcinfo->flinfo->fn_extra;
  if (site == NULL) {
    site = MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof *site);
    site->keys = sealwort_sql_keys_new();
    site->forget.func = Forget;
    site->forget.arg = site;
    MemoryContextRegisterResetCallback(fcinfo->flinfo->fn_mcxt, &site->forget);
    fcinfo->flinfo->fn_extra = site;
  }
  return site->keys;
}

/* The conversion between the database's encoding and UTF-8 (`toUtf8`, or
 * back), looked up once a backend: the database's encoding cannot change
 * under it, as the server's own client-encoding conversions are looked up
 * once a connection. */
static Oid ConversionProc(int toUtf8, int from, int to) {
  static Oid procs[2] = {InvalidOid, InvalidOid};
  if (!OidIsValid(procs[toUtf8])) procs[toUtf8] = FindDefaultConversionProc(from, to);
  if (!OidIsValid(procs[toUtf8]))
    ereport(ERROR, (errcode(ERRCODE_UNDEFINED_FUNCTION),
                    errmsg("sealwort: no conversion from %s to %s", pg_encoding_to_char(from),
                           pg_encoding_to_char(to))));
  return procs[toUtf8];
}

/* Text converted between the database's encoding and UTF-8, into a buffer
 * of its own with room for a varlena header: NULL where a character has
 * no equivalent.  `length` is in and out.  The conversion runs a piece at
 * a time, so the buffer grows with what it gives, not with the worst case
 * of four bytes for one. */
static char *Convert(const char *text, size_t *length, int toUtf8) {
  enum { PIECE = 8192 };
  const int from = toUtf8 ? GetDatabaseEncoding() : PG_UTF8;
  const int to = toUtf8 ? PG_UTF8 : GetDatabaseEncoding();
  const Oid proc = ConversionProc(toUtf8, from, to);
  unsigned char piece[PIECE * MAX_CONVERSION_GROWTH + 1];
  size_t room = *length, used = 0, done = 0;
  char *out = palloc_extended(VARHDRSZ + room + 1, MCXT_ALLOC_HUGE);
  while (done < *length) {
    const int n = (int)Min(*length - done, (size_t)PIECE);
    /* A piece may end inside a character: the conversion stops before it,
     * and the next piece starts there.  Nothing converted is a character
     * without an equivalent. */
    const int took = pg_do_encoding_conversion_buf(proc, from, to, (unsigned char *)text + done, n,
                                                   piece, (int)sizeof piece, true);
    /* The conversion ends its output with a zero and refuses a zero in its
     * input, so the first zero is the end. */
    const size_t made = strnlen((const char *)piece, sizeof piece);
    if (took == 0) {
      explicit_bzero(piece, sizeof piece);
      explicit_bzero(out, VARHDRSZ + used);
      pfree(out);
      return NULL;
    }
    if (used + made > room) {
      room = Max(2 * room, used + made);
      out = repalloc_huge(out, VARHDRSZ + room + 1);
    }
    memcpy(out + VARHDRSZ + used, piece, made);
    used += made;
    done += (size_t)took;
  }
  explicit_bzero(piece, sizeof piece);
  *length = used;
  return out;
}

static int Converts(void) {
  const int encoding = GetDatabaseEncoding();
  return encoding != PG_UTF8 && encoding != PG_SQL_ASCII;
}

/* A text argument as UTF-8: its conversion's buffer, kept in `copy` to be
 * wiped. */
static int ToUtf8(SealwortSqlValue *value, char **copy) {
  size_t length = value->length;
  *copy = Convert((const char *)value->data, &length, 1);
  if (*copy == NULL) return 0;
  value->data = (const unsigned char *)*copy + VARHDRSZ;
  value->length = length;
  return 1;
}

static void Wiped(char *copy, size_t length) {
  if (copy == NULL) return;
  explicit_bzero(copy, VARHDRSZ + length);
  pfree(copy);
}

static void Raise(const char *name, const SealwortSqlResult *result) pg_attribute_noreturn();

static void Raise(const char *name, const SealwortSqlResult *result) {
  int code = ERRCODE_INVALID_PARAMETER_VALUE;
  if (result->status == SEALWORT_SQL_INTERRUPTED) {
    CHECK_FOR_INTERRUPTS();
    code = ERRCODE_QUERY_CANCELED; /* held off: cancelled all the same */
  } else if (result->status == SEALWORT_SQL_NO_MEMORY) {
    code = ERRCODE_OUT_OF_MEMORY;
  } else if (result->status == SEALWORT_SQL_TOO_LONG) {
    code = ERRCODE_PROGRAM_LIMIT_EXCEEDED;
  }
  ereport(ERROR, (errcode(code), errmsg("%s: %s", name, result->error)));
}

static Datum Call(FunctionCallInfo fcinfo, const char *name, int arity,
                  enum SealwortSqlOperation operation, enum SealwortSqlForm form,
                  enum SealwortSqlForm secret, int tryForm) {
  SealwortSqlValue arguments[3];
  char *copies[3] = {NULL, NULL, NULL};
  SealwortSqlResult result;
  SealwortSqlHost host = kHost;
  int i, failed = -1, ok = 1;
  char *varlena;
  for (i = 0; i < arity; ++i) {
    struct varlena *datum = PG_DETOAST_DATUM_PACKED(PG_GETARG_DATUM(i));
    arguments[i].data = (const unsigned char *)VARDATA_ANY(datum);
    arguments[i].length = VARSIZE_ANY_EXHDR(datum);
  }
  /* Refused before the conversions, which only grow text. */
  if (!sealwort_sql_check_lengths(operation, arguments, arity, &host, &result))
    Raise(name, &result);
  for (i = 0; i < arity && ok; ++i) {
    const int isText =
        i == 0 ? SEALWORT_SQL_INPUT_IS_TEXT(operation, form) : secret == SEALWORT_SQL_TEXT;
    if (isText && Converts() && !ToUtf8(&arguments[i], &copies[i])) ok = 0, failed = i;
  }
  if (arity > 1) host.keys = Keys(fcinfo);
  if (ok)
    ok = sealwort_sql_call(operation, form, secret, tryForm, arguments, arity, &host, &result);
  else {
    const char *asBytes = sealwort_sql_as_bytes(operation, failed);
    result.status = SEALWORT_SQL_REFUSED;
    snprintf(result.message, sizeof result.message,
             "the %s has a character of %s without a UTF-8 form%s%s",
             sealwort_sql_argument_name(operation, failed), GetDatabaseEncodingName(),
             asBytes ? "; " : "", asBytes ? asBytes : "");
    result.error = result.message;
  }
  for (i = 0; i < arity; ++i) Wiped(copies[i], copies[i] ? arguments[i].length : 0);
  if (!ok) {
    if (tryForm && result.status == SEALWORT_SQL_REFUSED) PG_RETURN_NULL();
    Raise(name, &result);
  }
  if (SEALWORT_SQL_RESULT_IS_BOOLEAN(operation)) PG_RETURN_BOOL(result.verdict != 0);
  varlena = (char *)result.data - VARHDRSZ;
  /* Only decrypted text needs converting: ciphertexts are Base64. */
  if ((operation == SEALWORT_SQL_MESSAGE_DECRYPT || operation == SEALWORT_SQL_AES_DECRYPT) &&
      SEALWORT_SQL_RESULT_IS_TEXT(operation, form) && Converts()) {
    size_t length = result.length;
    char *converted = Convert((const char *)result.data, &length, 0);
    Wiped(varlena, result.length);
    if (converted == NULL) {
      if (tryForm) PG_RETURN_NULL();
      ereport(ERROR, (errcode(ERRCODE_UNTRANSLATABLE_CHARACTER),
                      errmsg("%s: the decrypted text has no form in the database encoding %s; "
                             "%s gives it as bytes",
                             name, GetDatabaseEncodingName(),
                             sealwort_sql_bytes_form(operation, tryForm))));
    }
    if (length > LONGEST_VALUE) {
      pfree(converted);
      ereport(ERROR,
              (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED), errmsg("%s: result too long", name)));
    }
    varlena = converted;
    result.length = length;
  }
  SET_VARSIZE(varlena, VARHDRSZ + result.length);
  return PointerGetDatum(varlena);
}

#define SEALWORT_PG_FUNCTION(NAME, C_NAME, ARITY, OPERATION, FORM, SECRET, TRY, SINCE) \
  PG_FUNCTION_INFO_V1(C_NAME);                                                         \
  Datum C_NAME(PG_FUNCTION_ARGS) {                                                     \
    return Call(fcinfo, #NAME, ARITY, OPERATION, FORM, SECRET, TRY);                   \
  }
SEALWORT_SQL_FUNCTIONS(SEALWORT_PG_FUNCTION)
