"""The SQLite extension in Debian's SQLite, in-process through Python's
sqlite3 module and through the sqlite3 shell: every function against the C
library's answers, NULLs, errors and their try_ NULLs, and a bulk round
trip.  SEALWORT_SQLITE_EXTENSION names the built module."""
import base64
import os
import random
import shutil
import sqlite3
import subprocess
from typing import Iterator, Tuple

import pytest

import contract
import sql_cases
import sql_edges

EXTENSION = os.environ["SEALWORT_SQLITE_EXTENSION"]


@pytest.fixture
def db() -> Iterator[sqlite3.Connection]:
    connection = sqlite3.connect(":memory:")
    connection.enable_load_extension(True)
    connection.load_extension(EXTENSION)
    connection.enable_load_extension(False)
    yield connection
    connection.close()


def call(db: sqlite3.Connection, name: str, arguments: Tuple[object, ...]) -> object:
    marks = ", ".join("?" for _ in arguments)
    return db.execute(f"SELECT {name}({marks})", arguments).fetchone()[0]


def test_every_function_of_the_description_is_there(db: sqlite3.Connection) -> None:
    listed = {(name, narg) for name, narg in db.execute(
        "SELECT name, narg FROM pragma_function_list WHERE name LIKE 'sealwort%'")}
    assert listed == set(sql_cases.functions())


@pytest.mark.parametrize("function", sql_cases.functions())
def test_every_function_gives_the_librarys_answers(db: sqlite3.Connection,
                                                   function: Tuple[str, int]) -> None:
    cases = sql_cases.known_answers()[function]
    assert cases
    for arguments, answer in cases:
        assert call(db, function[0], arguments) == answer, arguments


@pytest.mark.parametrize("function", sql_cases.functions())
def test_null_in_gives_null_out(db: sqlite3.Connection, function: Tuple[str, int]) -> None:
    name, arity = function
    for i in range(arity):
        arguments = list(sql_cases.known_answers()[function][0][0])
        arguments[i] = None
        assert call(db, name, tuple(arguments)) is None


@pytest.mark.parametrize("name, arguments, reason", sql_cases.FAILURES)
def test_failures_are_errors_naming_the_function_and_try_gives_null(
        db: sqlite3.Connection, name: str, arguments: Tuple[object, ...], reason: str) -> None:
    with pytest.raises(sqlite3.OperationalError) as error:
        call(db, name, arguments)
    assert str(error.value) == f"{name}: {reason}"
    for secret in arguments[1:]:
        if secret:
            assert str(secret) not in str(error.value)
    try_name = name.replace("sealwort_", "sealwort_try_", 1)
    if (try_name, len(arguments)) in sql_cases.functions():
        assert call(db, try_name, arguments) is None


def test_a_view_cannot_call_them(db: sqlite3.Connection) -> None:
    # Direct only: a schema made by someone else cannot run them unseen.
    db.execute("CREATE VIEW v AS SELECT sealwort_encrypt('x') AS c")
    with pytest.raises(sqlite3.OperationalError, match="unsafe use of sealwort_encrypt"):
        db.execute("SELECT c FROM v").fetchall()


def test_a_hundred_thousand_rows_round_trip_and_re_encrypt(db: sqlite3.Connection) -> None:
    db.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, plain TEXT, secret TEXT)")
    db.executemany("INSERT INTO t (plain) VALUES (?)",
                   ((f"row {i}: caf\u00e9 {i * 7919 % 100003}",) for i in range(100000)))
    db.execute("UPDATE t SET secret = sealwort_encrypt(plain, 'old')")
    db.execute("UPDATE t SET secret = sealwort_encrypt(sealwort_decrypt(secret, 'old'), 'new')")
    same = db.execute("SELECT count(*) FROM t WHERE sealwort_decrypt(secret, 'new') = plain")
    assert same.fetchone()[0] == 100000
    db.execute("UPDATE t SET secret = 'damaged' || secret WHERE id % 1000 = 0")
    bad = db.execute("SELECT count(*) FROM t WHERE sealwort_try_decrypt(secret, 'new') IS NULL")
    assert bad.fetchone()[0] == 100


def test_the_sqlite3_shell_loads_it(tmp_path: "os.PathLike[str]") -> None:
    shell = shutil.which("sqlite3")
    if shell is None:
        pytest.skip("the sqlite3 shell is missing (Debian's sqlite3)")
    folder = os.path.dirname(EXTENSION)
    result = subprocess.run(
        [shell, ":memory:", ".load libsealwort_sqlite",
         "SELECT sealwort_decrypt('+ipoYT4heZQnB5moMg==', 'password')"],
        capture_output=True, text=True, cwd=tmp_path,
        env={**os.environ, "LD_LIBRARY_PATH": folder})
    assert (result.returncode, result.stdout, result.stderr) == (0, "Hello, world\n", "")


@pytest.mark.parametrize("encoding", ["UTF-8", "UTF-16le", "UTF-16be"])
def test_the_encoding_table_gives_the_librarys_answers_in_every_database_encoding(
        encoding: str) -> None:
    db = sqlite3.connect(":memory:")
    db.execute(f"PRAGMA encoding = '{encoding}'")
    db.enable_load_extension(True)
    db.load_extension(EXTENSION)
    db.execute("CREATE TABLE arg (id INTEGER PRIMARY KEY, a1, a2, a3, note TEXT)")
    cases = sql_cases.encoding_cases()
    db.executemany("INSERT INTO arg VALUES (?, ?, ?, ?, ?)",
                   ((i, *(list(arguments) + [None] * (3 - len(arguments))), sql_cases.NEIGHBOUR)
                    for i, (_, arguments, _) in enumerate(cases)))
    assert db.execute("PRAGMA encoding").fetchone()[0] == encoding
    wrong = []
    for i, (name, arguments, answer) in enumerate(cases):
        columns = ", ".join(f"a{j + 1}" for j in range(len(arguments)))
        try:
            got: object = db.execute(f"SELECT {name}({columns}) FROM arg WHERE id = ?",
                                     (i,)).fetchone()[0]
        except sqlite3.OperationalError as error:
            got = sql_cases.Refused(str(error))
        if isinstance(answer, sql_cases.Refused):
            want: object = None if "try_" in name else sql_cases.Refused(f"{name}: {answer}")
        else:
            want = answer
        if got != want or type(got) is not type(want):
            wrong.append((name, arguments, got, want))
    db.close()
    assert not wrong, "\n".join(map(repr, wrong))


def test_a_rekey_and_its_swap_restore_every_row_byte_for_byte(db: sqlite3.Connection) -> None:
    message = b"card 4111-1111-1111-1111"
    tenant = sql_cases.confused_password("old", message)
    db.execute("CREATE TABLE rekey (id INTEGER PRIMARY KEY, note TEXT, original TEXT,"
               " rekeyed INTEGER DEFAULT 0)")
    db.executemany("INSERT INTO rekey (id, note) VALUES (?, sealwort_encrypt(?, ?))",
                   ((i, f"card 4111{i:015d}", "old" if i <= 1000 else tenant)
                    for i in range(1, 2001)))
    db.execute("UPDATE rekey SET original = note")
    db.execute("UPDATE rekey SET note = sealwort_reencrypt(note, 'old', 'new'), rekeyed = 1"
               " WHERE sealwort_try_reencrypt(note, 'old', 'new') IS NOT NULL")
    assert db.execute("SELECT count(*) FROM rekey WHERE id <= 1000 AND"
                      " sealwort_decrypt(note, 'new') = printf('card 4111%015d', id)"
                      ).fetchone()[0] == 1000
    # Whole lengths pass together: nearly every foreign row looks like one
    # under the old password.
    assert db.execute("SELECT count(*) FROM rekey WHERE rekeyed AND id > 1000").fetchone()[0] > 800
    db.execute("UPDATE rekey SET note = sealwort_reencrypt(note, 'new', 'old') WHERE rekeyed")
    assert db.execute("SELECT count(*) FROM rekey WHERE note = original").fetchone()[0] == 2000


def test_the_check_takes_about_one_wrong_password_in_300(db: sqlite3.Connection) -> None:
    """The rate the README states, over fixed random wrong passwords."""
    rng = random.Random(20261224)
    rows = []
    for i in range(40):
        message = bytes(rng.randrange(1, 256) for _ in range(rng.randrange(1, 40)))
        ciphertext = sql_cases.sealwort.encrypt_message_with_password(b"right", message)
        rows += [(ciphertext, f"wrong-{i}-{j}-{rng.getrandbits(64):x}") for j in range(5000)]
    db.execute("CREATE TABLE guesses (c TEXT, p TEXT)")
    db.executemany("INSERT INTO guesses VALUES (?, ?)", rows)
    accepted = db.execute("SELECT count(sealwort_try_decrypt_bytes(c, p)) FROM guesses"
                          ).fetchone()[0]
    assert 1 / 500 < accepted / len(rows) < 1 / 200, accepted


def test_a_bit_flipped_in_the_middle_decrypts_changed_and_unflagged(
        db: sqlite3.Connection) -> None:
    """The format has no integrity: only the length and the last byte are
    checked."""
    ciphertext = sql_cases.sealwort.encrypt_message_with_password(b"pw", b"Pay 100 EUR to Bob")
    raw = bytearray(base64.b64decode(ciphertext))
    raw[4] ^= ord("1") ^ ord("9")
    tampered = base64.b64encode(bytes(raw)).decode()
    assert call(db, "sealwort_decrypt", (tampered, "pw")) == "Pay 900 EUR to Bob"
    raw[-1] ^= 1
    assert call(db, "sealwort_try_decrypt", (base64.b64encode(bytes(raw)).decode(), "pw")) is None


@pytest.mark.parametrize("verdict", contract.verdicts(), ids=lambda v: str(v.case))
def test_the_message_check_gives_the_contracts_verdict(db: sqlite3.Connection,
                                                       verdict: contract.Verdict) -> None:
    arguments = (verdict.ciphertext, verdict.password)
    if verdict.plaintext is None:
        with pytest.raises(sqlite3.OperationalError,
                           match="^sealwort_decrypt: wrong password or damaged message$"):
            call(db, "sealwort_decrypt", arguments)
        assert call(db, "sealwort_try_decrypt", arguments) is None
    else:
        assert call(db, "sealwort_decrypt", arguments) == verdict.plaintext.decode()
        assert call(db, "sealwort_decrypt_bytes", arguments) == verdict.plaintext


@pytest.mark.parametrize("sql, reason", [
    ("SELECT sealwort_encrypt(CAST(X'636166e9' AS TEXT), 'pw')",
     "sealwort_encrypt: the message is not UTF-8 text; sealwort_encrypt_bytes takes it as bytes"),
    ("SELECT sealwort_aes_encrypt_text(CAST(X'e9' AS TEXT), 'k')",
     "sealwort_aes_encrypt_text: the data is not UTF-8 text; sealwort_aes_encrypt takes it as"
     " bytes"),
    ("SELECT sealwort_encrypt('x', CAST(X'70e9' AS TEXT))",
     "sealwort_encrypt: the password is not UTF-8 text; give it as bytes (bytea or BLOB)"),
    ("SELECT sealwort_aes_encrypt(X'00', CAST(X'ff' AS TEXT))",
     "sealwort_aes_encrypt: the key is not UTF-8 text; give it as bytes (bytea or BLOB)"),
])
def test_text_that_is_not_utf8_is_refused_naming_the_bytes_form(
        db: sqlite3.Connection, sql: str, reason: str) -> None:
    with pytest.raises(sqlite3.OperationalError) as error:
        db.execute(sql).fetchone()
    assert str(error.value) == reason


def test_the_bytes_forms_keep_bytes_that_are_not_utf8(db: sqlite3.Connection) -> None:
    assert db.execute("SELECT sealwort_decrypt_bytes(sealwort_encrypt_bytes(X'636166e9',"
                      " X'70e9'), X'70e9')").fetchone()[0] == b"caf\xe9"


def test_the_verdict_is_the_check_alone(db: sqlite3.Connection) -> None:
    c = sql_cases.sealwort.encrypt_message_with_password(b"pw", b"caf\xe9")
    assert call(db, "sealwort_try_decrypt", (c, "pw")) == "caf\ufffd"
    assert call(db, "sealwort_passes_check", (c, "pw")) == 1
    assert call(db, "sealwort_passes_check", (c, b"pw")) == 1
    assert call(db, "sealwort_passes_check", (c[:-4], "pw")) == 0
    assert call(db, "sealwort_passes_check", ("", "pw")) == 0


def test_prepared_keys_follow_the_password_from_row_to_row(db: sqlite3.Connection) -> None:
    """A constant password, a bound one, and one that changes every row."""
    rows = [(i, f"pw-{i % 3}" if i % 5 else "other", f"row {i}") for i in range(1, 301)]
    db.execute("CREATE TABLE keyed (id INTEGER, pw TEXT, plain TEXT, c TEXT)")
    db.executemany("INSERT INTO keyed VALUES (?, ?, ?, sealwort_encrypt(?, ?))",
                   ((i, p, m, m, p) for i, p, m in rows))
    assert db.execute("SELECT count(*) FROM keyed WHERE sealwort_decrypt(c, pw) = plain AND"
                      " sealwort_passes_check(c, pw)").fetchone()[0] == 300
    assert db.execute("SELECT count(*) FROM keyed WHERE sealwort_try_decrypt(c, 'pw-1') = plain"
                      ).fetchone()[0] == 80
    for password in ("pw-2", "other"):
        assert db.execute("SELECT count(*) FROM keyed WHERE sealwort_try_decrypt(c, ?) = plain",
                          (password,)).fetchone()[0] == (80 if password == "pw-2" else 60)
    assert db.execute("SELECT count(*) FROM keyed WHERE sealwort_decrypt(sealwort_reencrypt("
                      "c, pw, 'n' || (id % 2)), 'n' || (id % 2)) = plain").fetchone()[0] == 300
    # The old password a constant, kept with its keys; the new one changes.
    assert db.execute("SELECT count(*) FROM keyed WHERE pw = 'pw-1' AND sealwort_decrypt("
                      "sealwort_reencrypt(c, 'pw-1', 'n' || (id % 2)), 'n' || (id % 2)) = plain"
                      ).fetchone()[0] == 80


def test_prepared_aes_keys_follow_the_key_from_row_to_row(db: sqlite3.Connection) -> None:
    """AES keys that repeat in runs and change, as a column, a constant and
    a bound parameter that changes between runs of one statement: every row
    under its own key, and a damaged row refused."""
    keys = [b"k-0", b"k-0", b"k-0", b"k-1", b"k-1", b"", b"", b"k-0", b"k-2", b"k-2"] * 30
    rows = [(i, k, f"value {i} ".encode() + b"x" * (i % 40)) for i, k in enumerate(keys)]
    db.execute("CREATE TABLE aes_keyed (id INTEGER, k BLOB, plain BLOB, c BLOB)")
    db.executemany("INSERT INTO aes_keyed VALUES (?, ?, ?, ?)",
                   ((i, k, m, sql_cases.sealwort.aes_encrypt(m, k)) for i, k, m in rows))
    assert db.execute("SELECT count(*) FROM aes_keyed WHERE sealwort_aes_encrypt(plain, k) = c"
                      " AND sealwort_aes_decrypt(c, k) = plain").fetchone()[0] == len(rows)
    for key in (b"k-1", b"k-0", b"", b"k-0"):
        expected = sum(1 for _, k, _ in rows if k == key)
        assert db.execute("SELECT count(*) FROM aes_keyed WHERE sealwort_try_aes_decrypt(c, ?)"
                          " = plain", (key,)).fetchone()[0] == expected
        assert db.execute("SELECT count(*) FROM aes_keyed WHERE sealwort_aes_encrypt(plain, ?)"
                          " = c", (key,)).fetchone()[0] == expected
    assert db.execute("SELECT count(*) FROM aes_keyed WHERE sealwort_try_aes_decrypt(c, 'k-2')"
                      " = plain").fetchone()[0] == keys.count(b"k-2")
    damaged = db.execute("SELECT count(*) FROM aes_keyed WHERE k = x'6b2d30' AND"
                         " sealwort_try_aes_decrypt(substr(c, 1, length(c) - 1) ||"
                         " iif(substr(c, -1) = x'00', x'01', x'00'), ?)"
                         " IS NULL", (b"k-0",)).fetchone()[0]
    assert damaged == keys.count(b"k-0")


@pytest.mark.parametrize("schema", [
    "CREATE INDEX i ON t (sealwort_encrypt(v, 'pw'))",
    "CREATE TABLE g (v TEXT, c TEXT GENERATED ALWAYS AS (sealwort_encrypt(v, 'pw')))",
    "CREATE TABLE k (v TEXT CHECK (sealwort_passes_check(v, 'pw')))",
])
def test_a_schema_cannot_call_them(db: sqlite3.Connection, schema: str) -> None:
    """Direct only, as the README says: no index, generated column or CHECK
    in a database file runs them with the secrets it holds."""
    db.execute("CREATE TABLE t (v TEXT)")
    with pytest.raises(sqlite3.OperationalError, match="unsafe use of sealwort_"):
        db.execute(schema)


@pytest.mark.parametrize("row", sql_edges.rows(), ids=lambda r: r.case)
def test_the_edge_table(db: sqlite3.Connection, row: sql_edges.Row) -> None:
    if row.skip:
        pytest.skip(f"{row.case}: {row.skip}")
    if any(isinstance(a, int) for a in row.arguments):
        pytest.skip(f"{row.case}: SQLite values carry their own type, and a number is taken as"
                    " its text, as SQLite's own text functions take it")
    try:
        got: object = call(db, row.function, row.arguments)
    except sqlite3.OperationalError as error:
        assert not row.ok, (row, str(error))
        words = sql_edges.expected_error(row)
        assert words is not None and words in str(error), (row, str(error))
        return
    if row.ok:
        assert got == row.result and type(got) is type(row.result), (row, got)
    else:
        assert got is None and sql_edges.expected_error(row) is None, (row, got)
