"""What reaches a PostgreSQL server's log and pg_stat_statements when
passwords go to the extension, in a server that logs every statement,
explains every plan (auto_explain) and keeps statement statistics: with
the README's settings for the role that handles secrets, no password; with
the defaults, where each of them shows.  The environment is
test_postgresql.py's."""
import ctypes
import os
import subprocess
from typing import Iterator, List, Optional

import pytest

from test_postgresql import BINDIR, Server, libpq

SETTINGS = ("-c shared_preload_libraries=auto_explain,pg_stat_statements"
            " -c log_statement=all -c auto_explain.log_min_duration=0"
            " -c auto_explain.log_verbose=on -c pg_stat_statements.track=all")


@pytest.fixture(scope="module")
def server() -> Iterator[Server]:
    started = Server(settings=SETTINGS)
    try:
        started.psql("CREATE EXTENSION sealwort; CREATE EXTENSION pg_stat_statements;"
                     "CREATE TABLE notes (id int, note text);"
                     "INSERT INTO notes SELECT i, sealwort_encrypt('note ' || i, 'TablePw')"
                     " FROM generate_series(1, 20) i;"
                     "GRANT SELECT, INSERT ON notes TO PUBLIC")
        # The README's settings for the role that handles secrets.
        started.psql("CREATE ROLE careful LOGIN; CREATE ROLE careless LOGIN;"
                     "ALTER ROLE careful SET log_parameter_max_length = 0;"
                     "ALTER ROLE careful SET plan_cache_mode = force_generic_plan")
        yield started
    finally:
        started.close()


def run_as(server: Server, role: str, password: str) -> None:
    """The calls an application makes with a bound password: an insert, a
    filter over the column (what auto_explain shows), a failing call, a
    prepared statement."""
    pq = libpq()
    connection = pq.PQconnectdb(f"host={server.socket} user={role} dbname=postgres".encode())
    assert pq.PQstatus(connection) == 0
    statements = [
        ("INSERT INTO notes VALUES (100, sealwort_encrypt($1, $2))", [b"hello", password]),
        ("SELECT count(*) FROM notes WHERE sealwort_try_decrypt(note, $1) IS NULL", [password]),
        ("SELECT count(*) FROM notes WHERE sealwort_passes_check(note, $1)", [password]),
        ("SELECT sealwort_decrypt($1, $2)", [b"x4io", password]),
    ]
    try:
        for sql, values in statements:
            array = (ctypes.c_char_p * len(values))(*[v if isinstance(v, bytes) else v.encode()
                                                      for v in values])
            result = pq.PQexecParams(connection, sql.encode(), len(values), None, array, None,
                                     None, 0)
            pq.PQclear(result)
    finally:
        pq.PQfinish(connection)


def findings(server: Server, secret: str) -> List[str]:
    """Where `secret` shows: log lines and pg_stat_statements' texts."""
    server.psql("SELECT pg_sleep(0.2)")  # the logger has written it all
    with open(os.path.join(server.socket, "log"), encoding="utf-8", errors="replace") as log:
        lines = [line.rstrip() for line in log if secret in line]
    queries = server.value("SELECT string_agg(query, E'\\n') FROM pg_stat_statements"
                           f" WHERE strpos(query, '{secret}') > 0")
    return lines + ([queries] if queries else [])


def test_with_the_readmes_settings_no_bound_password_reaches_the_log(server: Server) -> None:
    run_as(server, "careful", "CarefulPw-4711")
    assert findings(server, "CarefulPw-4711") == []


def test_without_them_the_bound_password_is_logged_and_explained(server: Server) -> None:
    run_as(server, "careless", "CarelessPw-0815")
    found = findings(server, "CarelessPw-0815")
    # log_statement=all, then auto_explain's plan of a custom plan.
    assert any("DETAIL:  parameters: $1 = 'CarelessPw-0815'" in line for line in found), found
    assert any("Filter: sealwort_passes_check(notes.note, 'CarelessPw-0815'::text)" in line
               for line in found), found


def test_a_literal_password_is_in_the_log_whatever_the_settings(server: Server) -> None:
    """Nothing keeps a literal out of log_statement, and pg_stat_statements
    keeps a utility statement's text as it is."""
    result = subprocess.run(
        [os.path.join(BINDIR, "psql"), "-h", server.socket, "-U", "careful", "-d", "postgres",
         "-X", "-q", "-c", "CREATE TEMP TABLE t AS SELECT sealwort_encrypt('x', 'LiteralPw-1')"],
        capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    found = "\n".join(findings(server, "LiteralPw-1"))
    assert "statement: CREATE TEMP TABLE t AS SELECT sealwort_encrypt('x', 'LiteralPw-1')" in found
    assert "CREATE TEMP TABLE t AS SELECT sealwort_encrypt('x', 'LiteralPw-1')\n" in found + "\n"
