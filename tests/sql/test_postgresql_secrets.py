"""What a password or key is in the PostgreSQL extension, in a scratch
server of its own: the same bytes in every database encoding, from an
untyped literal and from an untyped bound parameter; the verdict apart
from the plaintext's encoding; SQL_ASCII's bytes; and a rekey whose check
can fail.  The environment is test_postgresql.py's."""
import ctypes
import os
import subprocess
from typing import Dict, Iterator, List, Optional, Tuple

import pytest

import sql_cases
import sql_edges
from sql_cases import sealwort
from test_postgresql import BINDIR, Server, libpq

# Each database encoding with a password, a key and a message it can hold,
# written by a client in UTF-8.
ENCODINGS: List[Tuple[str, str, str, str]] = [
    ("UTF8", "\u043f\u0430\u0440\u043e\u043b\u044c-\u65e5-p\u00e4ss", "cl\u00e9-\uc5f4",
     "Gr\u00fc\u00dfe \u65e5\u672c \U0001f600"),
    ("SQL_ASCII", "p\u00e4ss-\u65e5", "cl\u00e9", "caf\u00e9 \u65e5\u672c"),
    ("LATIN1", "p\u00e4ssw\u00f6rd", "cl\u00e9", "Gr\u00fc\u00dfe, caf\u00e9"),
    ("LATIN2", "\u017elu\u0165ou\u010dk\u00fd", "kl\u00ed\u010d", "P\u0159\u00edli\u0161 k\u016f\u0148"),
    ("WIN1252", "p\u00e4ssw\u00f6rd\u20ac", "cl\u00e9", "Gr\u00fc\u00dfe \u20ac caf\u00e9"),
    ("WIN1251", "\u043f\u0430\u0440\u043e\u043b\u044c", "\u043a\u043b\u044e\u0447",
     "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"),
    ("EUC_JP", "\u30d1\u30b9\u30ef\u30fc\u30c9", "\u9375", "\u65e5\u672c\u8a9e\u306e\u6587"),
    ("EUC_KR", "\ube44\ubc00\ubc88\ud638", "\uc5f4\uc1e0", "\uc548\ub155\ud558\uc138\uc694"),
]
# Passwords that bytea's input would have read otherwise.
TRICKY = ["pa\\ss", "\\x70617373"]


@pytest.fixture(scope="module")
def server() -> Iterator[Server]:
    started = Server()
    try:
        started.psql("CREATE EXTENSION sealwort")
        for encoding, _, _, _ in ENCODINGS:
            started.psql(f"CREATE DATABASE db_{encoding.lower()} TEMPLATE template0 ENCODING"
                         f" '{encoding}' LC_COLLATE 'C' LC_CTYPE 'C'")
            started.psql("CREATE EXTENSION sealwort", f"db_{encoding.lower()}")
        yield started
    finally:
        started.close()


def quoted(text: str) -> str:
    return "'" + text.replace("'", "''") + "'"


def hexed(data: bytes) -> str:
    return f"'\\x{data.hex()}'::bytea"


def calls(password: str, key: str, message: str) -> List[Tuple[str, str]]:
    """(SQL with untyped password and key literals, the library's answer
    as the query's text output)."""
    p, k, m = password.encode(), key.encode(), message.encode()
    c = sealwort.encrypt_message_with_password(p, m)
    a = sealwort.aes_encrypt(m, k)
    text = "encode(convert_to({}, 'UTF8'), 'hex')"
    hx = "encode({}, 'hex')"
    P, K = quoted(password), quoted(key)
    return [
        (text.format(f"sealwort_encrypt({quoted(message)}, {P})"), c.encode().hex()),
        (text.format(f"sealwort_decrypt('{c}', {P})"), m.hex()),
        (text.format(f"sealwort_try_decrypt('{c}', {P})"), m.hex()),
        (text.format(f"sealwort_encrypt_bytes({hexed(m)}, {P})"), c.encode().hex()),
        (hx.format(f"sealwort_decrypt_bytes('{c}', {P})"), m.hex()),
        (hx.format(f"sealwort_try_decrypt_bytes('{c}', {P})"), m.hex()),
        (f"sealwort_passes_check('{c}', {P})::text", "true"),
        (text.format(f"sealwort_reencrypt('{c}', {P}, {quoted(password + '2')})"),
         sealwort.encrypt_message_with_password(p + b"2", m).encode().hex()),
        (hx.format(f"sealwort_aes_encrypt({hexed(m)}, {K})"), a.hex()),
        (hx.format(f"sealwort_aes_decrypt({hexed(a)}, {K})"), m.hex()),
        (hx.format(f"sealwort_try_aes_decrypt({hexed(a)}, {K})"), m.hex()),
        (hx.format(f"sealwort_aes_encrypt_text({quoted(message)}, {K})"), a.hex()),
        (text.format(f"sealwort_aes_decrypt_text({hexed(a)}, {K})"), m.hex()),
        (text.format(f"sealwort_try_aes_decrypt_text({hexed(a)}, {K})"), m.hex()),
    ]


def script(server: Server, database: str, sql: str) -> "subprocess.CompletedProcess[str]":
    """A script that goes on past errors, in a UTF-8 client."""
    return subprocess.run(
        [os.path.join(BINDIR, "psql"), "-h", server.socket, "-U", "postgres", "-d", database,
         "-X", "-q", "-At", "-f", "-"], input=sql, capture_output=True, text=True,
        env={**os.environ, "PGCLIENTENCODING": "UTF8"})


def answers(server: Server, database: str, queries: List[str]) -> Dict[int, str]:
    result = script(server, database, "".join(f"SELECT '{i}:' || coalesce({q}, '<null>');\n"
                                              for i, q in enumerate(queries)))
    got = {}
    for line in result.stdout.splitlines():
        number, _, value = line.partition(":")
        got[int(number)] = value
    return got


@pytest.mark.parametrize("encoding, password, key, message", ENCODINGS)
def test_untyped_literals_are_the_utf8_text_in_every_encoding(
        server: Server, encoding: str, password: str, key: str, message: str) -> None:
    cases = [case for p in [password] + TRICKY for case in calls(p, key, message)]
    got = answers(server, f"db_{encoding.lower()}", [q for q, _ in cases])
    wrong = [(q, got.get(i), want) for i, (q, want) in enumerate(cases) if got.get(i) != want]
    assert not wrong, "\n".join(map(repr, wrong))


@pytest.mark.parametrize("encoding, password, key, message", ENCODINGS)
def test_untyped_bound_parameters_are_the_utf8_text_in_every_encoding(
        server: Server, encoding: str, password: str, key: str, message: str) -> None:
    p, k, m = password.encode(), key.encode(), message.encode()
    c = sealwort.encrypt_message_with_password(p, m)
    a = sealwort.aes_encrypt(m, k)
    cases = [
        ("SELECT encode(sealwort_decrypt_bytes($1, $2), 'hex')", c, password, m.hex()),
        ("SELECT sealwort_decrypt($1, $2)", c, password, message),
        ("SELECT sealwort_passes_check($1, $2)::text", c, password, "true"),
        ("SELECT sealwort_encrypt_bytes(decode($1, 'hex'), $2)", m.hex(), password, c),
        ("SELECT encode(sealwort_aes_encrypt(decode($1, 'hex'), $2), 'hex')", m.hex(), key,
         a.hex()),
        ("SELECT sealwort_aes_decrypt_text(decode($1, 'hex'), $2)", a.hex(), key, message),
    ]
    pq = libpq()
    connection = pq.PQconnectdb(f"host={server.socket} user=postgres"
                                f" dbname=db_{encoding.lower()} client_encoding=UTF8".encode())
    assert pq.PQstatus(connection) == 0
    wrong = []
    try:
        for sql, first, second, want in cases:
            values = (ctypes.c_char_p * 2)(first.encode(), second.encode())
            # No parameter types: the server infers them from the call.
            result = pq.PQexecParams(connection, sql.encode(), 2, None, values, None, None, 0)
            got = (pq.PQgetvalue(result, 0, 0).decode() if pq.PQresultStatus(result) == 2
                   else pq.PQresultErrorMessage(result).decode())
            pq.PQclear(result)
            if got != want:
                wrong.append((sql, got, want))
    finally:
        pq.PQfinish(connection)
    assert not wrong, "\n".join(map(repr, wrong))
    # A prepared statement's untyped parameters are text too.
    database = f"db_{encoding.lower()}"
    assert server.value("PREPARE q AS SELECT sealwort_decrypt_bytes($1, $2);"
                        "SELECT parameter_types::text FROM pg_prepared_statements", database) \
        == "{text,text}"
    assert server.value(f"PREPARE q AS SELECT encode(sealwort_decrypt_bytes($1, $2), 'hex');"
                        f"EXECUTE q('{c}', {quoted(password)})", database) == m.hex()


def test_the_bytea_forms_take_bytes_as_they_are(server: Server) -> None:
    c = sealwort.encrypt_message_with_password(b"p\xe4ss", b"hello")
    assert server.value(f"SELECT sealwort_decrypt_bytes('{c}', '\\x70e47373'::bytea)",
                        "db_latin1") == "\\x68656c6c6f"
    assert server.value(f"SELECT sealwort_passes_check('{c}', '\\x70e47373'::bytea)") == "t"
    a = sealwort.aes_encrypt(b"data", b"\xffkey")
    assert server.value(f"SELECT sealwort_aes_decrypt({hexed(a)}, '\\xff6b6579'::bytea)") \
        == "\\x64617461"


def test_the_verdict_does_not_depend_on_the_database_encoding(server: Server) -> None:
    japanese = sealwort.encrypt_message_with_password(b"pw", "\u65e5\u672c".encode())
    latin = sealwort.encrypt_message_with_password(b"pw", b"caf\xc3\xa9")
    damaged = latin[:-4]
    for database in ("db_latin1", "db_win1251", "db_utf8"):
        got = server.value(
            "SELECT string_agg(coalesce(sealwort_passes_check(c, 'pw')::text, 'null'), ' '"
            " ORDER BY n) FROM (VALUES (1, %s), (2, %s), (3, %s), (4, NULL)) v(n, c)"
            % (quoted(japanese), quoted(latin), quoted(damaged)), database)
        assert got == "true true false null", database
        assert server.value(f"SELECT sealwort_passes_check({quoted(latin)}, 'wrong')",
                            database) == "f"
    # try_ gives NULL for a plaintext LATIN1 cannot hold, and says why.
    assert server.value(f"SELECT sealwort_try_decrypt({quoted(japanese)}, 'pw') IS NULL",
                        "db_latin1") == "t"
    error = server.psql(f"SELECT sealwort_decrypt({quoted(japanese)}, 'pw')", "db_latin1",
                        check=False).stderr
    assert "sealwort_decrypt: the decrypted text has no form in the database encoding LATIN1;" \
        " sealwort_decrypt_bytes gives it as bytes" in error


def test_sql_ascii_refuses_text_that_is_not_utf8_and_the_bytes_forms_keep_it(
        server: Server) -> None:
    database = "db_sql_ascii"
    error = server.psql("SELECT sealwort_encrypt(convert_from('\\x636166e9', 'SQL_ASCII'), 'pw')",
                        database, check=False).stderr
    assert "ERROR:  sealwort_encrypt: the message is not UTF-8 text; sealwort_encrypt_bytes" \
        " takes it as bytes" in error
    error = server.psql("SELECT sealwort_aes_encrypt_text(convert_from('\\xe9', 'SQL_ASCII'),"
                        " 'k')", database, check=False).stderr
    assert "ERROR:  sealwort_aes_encrypt_text: the data is not UTF-8 text;" \
        " sealwort_aes_encrypt takes it as bytes" in error
    error = server.psql("SELECT sealwort_encrypt('x', convert_from('\\x70e9', 'SQL_ASCII'))",
                        database, check=False).stderr
    assert "ERROR:  sealwort_encrypt: the password is not UTF-8 text; give it as bytes" in error
    assert server.value("SELECT sealwort_decrypt_bytes(sealwort_encrypt_bytes("
                        "'\\x636166e9'::bytea, '\\x70e9'::bytea), '\\x70e9'::bytea)",
                        database) == "\\x636166e9"


@pytest.mark.parametrize("call, expected", [
    ("sealwort_encrypt(convert_from('\\x6181', 'WIN1252'), 'pw')",
     "sealwort_encrypt: the message has a character of WIN1252 without a UTF-8 form;"
     " sealwort_encrypt_bytes takes it as bytes"),
    ("sealwort_encrypt('x', convert_from('\\x7081', 'WIN1252'))",
     "sealwort_encrypt: the password has a character of WIN1252 without a UTF-8 form;"
     " give it as bytes (bytea or BLOB)"),
    ("sealwort_aes_encrypt_text('x', convert_from('\\x6b81', 'WIN1252'))",
     "sealwort_aes_encrypt_text: the key has a character of WIN1252 without a UTF-8 form;"
     " give it as bytes (bytea or BLOB)"),
])
def test_a_character_without_a_utf8_form_is_an_error_naming_the_bytes_form(
        server: Server, call: str, expected: str) -> None:
    error = server.psql(f"SELECT {call}", "db_win1252", check=False).stderr
    assert f"ERROR:  {expected}" in error


def test_prepared_keys_follow_the_password_from_row_to_row(server: Server) -> None:
    """One call site, passwords that repeat and change: every row under
    its own, in a scan and in a re-encryption."""
    rows = [(i, f"pw-{i % 3}" if i % 5 else "other", f"row {i}") for i in range(1, 301)]
    values = ", ".join(f"({i}, '{p}', '{m}', sealwort_encrypt('{m}', '{p}'))" for i, p, m in rows)
    server.psql(f"CREATE TABLE keyed (id int, pw text, plain text, c text);"
                f"INSERT INTO keyed VALUES {values}")
    assert server.value("SELECT count(*) FROM keyed WHERE sealwort_decrypt(c, pw) = plain"
                        " AND sealwort_passes_check(c, pw)") == "300"
    assert server.value("SELECT count(*) FROM keyed WHERE sealwort_decrypt("
                        "sealwort_reencrypt(c, pw, 'n' || (id % 2)), 'n' || (id % 2)) = plain") \
        == "300"
    assert server.value("SELECT count(*) FROM keyed WHERE sealwort_try_decrypt(c, 'pw-1') = plain"
                        " OR sealwort_passes_check(c, NULL) IS NOT NULL") == "80"
    server.psql("DROP TABLE keyed")


def test_prepared_aes_keys_follow_the_key_from_row_to_row(server: Server) -> None:
    """One call site, AES keys that repeat in runs and change, as bytea and
    as text: every row under its own key, encrypting and decrypting, and a
    damaged row refused under a prepared key."""
    keys = ["k-0", "k-0", "k-0", "k-1", "k-1", "", "", "", "k-0", "k-2", "k-2", "k-1"] * 25
    rows = [(i, k, f"value {i} " + "x" * (i % 40)) for i, k in enumerate(keys)]
    values = ", ".join(f"({i}, '{k}', '{m}', '\\x{sealwort.aes_encrypt(m.encode(), k.encode()).hex()}')"
                       for i, k, m in rows)
    server.psql(f"CREATE TABLE aes_keyed (id int, k text, plain text, c bytea);"
                f"INSERT INTO aes_keyed VALUES {values}")
    total = str(len(rows))
    for key in ("k::bytea", "k"):
        assert server.value(f"SELECT count(*) FROM aes_keyed WHERE sealwort_aes_encrypt("
                            f"convert_to(plain, 'UTF8'), {key}) = c") == total
        assert server.value(f"SELECT count(*) FROM aes_keyed WHERE sealwort_aes_decrypt_text("
                            f"c, {key}) = plain") == total
    assert server.value("SELECT count(*) FROM aes_keyed WHERE sealwort_try_aes_decrypt("
                        "set_byte(c, length(c) - 1, get_byte(c, length(c) - 1) # 1), k::bytea) IS NULL"
                        " AND k <> ''") == str(sum(1 for _, k, _ in rows if k))
    server.psql("DROP TABLE aes_keyed")


def test_a_rekey_by_key_id_leaves_rows_under_a_third_password(server: Server) -> None:
    """The README's rekey: a key id recorded with each row, added before
    the rekey in a statement of its own, then the rekey in batches that
    hold row locks only.  5% of the rows are under a third password whose
    ciphertexts the format takes for ones under the old one."""
    message = b"card 4111-1111-1111-1111"
    tenant = sql_cases.confused_password("old", message)
    make = ("DROP TABLE IF EXISTS cards; CREATE TABLE cards (id int PRIMARY KEY, note text);"
            "INSERT INTO cards SELECT i, sealwort_encrypt('card 4111' || lpad(i::text, 15, '0'),"
            f" CASE WHEN i % 20 = 0 THEN {quoted(tenant)} ELSE 'old' END)"
            " FROM generate_series(1, 10000) i;")
    # The recipe without a key id takes foreign rows for its own.
    server.psql(make + "UPDATE cards SET note = sealwort_reencrypt(note, 'old', 'new')"
                " WHERE sealwort_passes_check(note, 'old')")
    falsely = int(server.value(f"SELECT count(*) FROM cards WHERE id % 20 = 0 AND NOT"
                               f" sealwort_passes_check(note, {quoted(tenant)})"))
    assert falsely > 0
    # The pattern: the key id comes first, written as the rows are.
    server.psql(make + "ALTER TABLE cards ADD COLUMN key_id text;"
                f"UPDATE cards SET key_id = CASE WHEN id % 20 = 0 THEN 'tenant' ELSE 'old' END")
    locks = []
    for start in range(0, 10000, 2500):
        out = server.psql(
            "BEGIN;"
            "UPDATE cards SET note = sealwort_reencrypt(note, 'old', 'new'), key_id = 'new'"
            f" WHERE key_id = 'old' AND id > {start} AND id <= {start + 2500};"
            "SELECT count(*) FROM pg_locks WHERE relation = 'cards'::regclass"
            " AND mode = 'AccessExclusiveLock';"
            "COMMIT;", script=True).stdout
        locks.append(out.strip())
    assert locks == ["0"] * 4
    # Its check can fail: every row is under the password its key id names.
    assert server.value("SELECT count(*) FROM cards WHERE key_id = 'new' AND"
                        " sealwort_decrypt(note, 'new') = 'card 4111' || lpad(id::text, 15, '0')")\
        == "9500"
    assert server.value(f"SELECT count(*) FROM cards WHERE key_id = 'tenant' AND"
                        f" sealwort_decrypt(note, {quoted(tenant)}) ="
                        " 'card 4111' || lpad(id::text, 15, '0')") == "500"
    server.psql("DROP TABLE cards")


def untyped(argument: object) -> str:
    """An argument as an untyped literal (text), bytea, NULL or a number."""
    if argument is None:
        return "NULL"
    if isinstance(argument, bytes):
        return hexed(argument)
    if isinstance(argument, int):
        return str(argument)
    return quoted(str(argument))


@pytest.mark.parametrize("row", sql_edges.rows(), ids=lambda r: r.case)
def test_the_edge_table(server: Server, row: sql_edges.Row) -> None:
    if row.skip:
        pytest.skip(f"{row.case}: {row.skip}")
    if any(isinstance(a, str) and "\0" in a for a in row.arguments):
        pytest.skip(f"{row.case}: PostgreSQL text cannot hold U+0000")
    expression = f"{row.function}({', '.join(untyped(a) for a in row.arguments)})"
    result = server.psql(f"SELECT pg_typeof(r)::text || ':' || coalesce(CASE pg_typeof(r)"
                         f" WHEN 'bytea'::regtype THEN encode(r::text::bytea, 'hex')"
                         f" ELSE encode(convert_to(r::text, 'UTF8'), 'hex') END, '<null>')"
                         f" FROM (SELECT {expression}) AS q(r)", check=False)
    if result.returncode != 0:
        assert not row.ok, (row, result.stderr)
        words = sql_edges.expected_error(row)
        assert words is not None and words in result.stderr, (row, result.stderr)
        return
    kind, _, encoded = result.stdout.strip().partition(":")
    if not row.ok:
        assert encoded == "<null>" and sql_edges.expected_error(row) is None, (row, encoded)
        return
    got: object = bytes.fromhex(encoded)
    if kind != "bytea":
        got = bytes(got).decode("utf-8")  # type: ignore[arg-type]
    assert got == row.result and type(got) is type(row.result), (row, got)
