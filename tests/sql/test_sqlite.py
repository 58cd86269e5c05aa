"""The SQLite extension in Debian's SQLite, in-process through Python's
sqlite3 module and through the sqlite3 shell: every function against the C
library's answers, NULLs, errors and their try_ NULLs, and a bulk round
trip.  SEALWORT_SQLITE_EXTENSION names the built module."""
import os
import shutil
import sqlite3
import subprocess
from typing import Iterator, Tuple

import pytest

import sql_cases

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
