"""The PostgreSQL extension in a real server that the test starts itself:
a copy of Debian's PostgreSQL in a scratch folder (PostgreSQL finds its
share and lib folders beside its own binaries), with the extension
installed into it by `cmake --install --component PostgreSQL`, a Unix
socket in that folder and no TCP listener, run as an unprivileged user
when the test runs as root, and stopped at the end whatever happens.

SEALWORT_PG_BINDIR: pg_config --bindir.  SEALWORT_BUILD_DIR: the build.
SEALWORT_LIBRARY: the library the module and the server load."""
import ctypes
import ctypes.util
import os
import shutil
import subprocess
import tempfile
import threading
import time
from typing import Iterator, List, Optional, Tuple

import pytest

import contract
import sql_cases

BINDIR = os.environ["SEALWORT_PG_BINDIR"]
BUILD = os.environ["SEALWORT_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
LIBRARY = os.environ["SEALWORT_LIBRARY"]


# The server runs as nobody and reads the copies made here: they are
# made readable whatever the caller's umask.
os.umask(0o022)


def as_user() -> List[str]:
    """What runs a server command: as nobody when we are root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]


class Server:
    def __init__(self, build: str = BUILD, library: str = LIBRARY, settings: str = "") -> None:
        self.settings = settings
        self.root = tempfile.mkdtemp(prefix="sealwort-pg-")
        os.chmod(self.root, 0o755)
        # bindir is .../lib/postgresql/15/bin; share is .../share/postgresql/15.
        version = os.path.basename(os.path.dirname(BINDIR))
        prefix = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(BINDIR))))
        self.bin = os.path.join(self.root, os.path.relpath(BINDIR, "/"))
        os.makedirs(self.bin)
        for program in ("postgres", "initdb", "pg_ctl"):
            shutil.copy2(os.path.join(BINDIR, program), self.bin)
        for real in (os.path.join(prefix, "share", "postgresql", version),
                     os.path.join(prefix, "lib", "postgresql", version, "lib")):
            copy = os.path.join(self.root, os.path.relpath(real, "/"))
            for folder, _, files in os.walk(real):
                target = os.path.join(copy, os.path.relpath(folder, real))
                os.makedirs(target, exist_ok=True)
                for name in files:
                    os.symlink(os.path.join(folder, name), os.path.join(target, name))
        subprocess.run([CMAKE, "--install", build, "--component", "PostgreSQL", "--prefix", prefix],
                       check=True, capture_output=True,
                       env={**os.environ, "DESTDIR": self.root})
        # The server may not reach the build folder: it loads a copy.
        self.libraries = os.path.join(self.root, "libraries")
        os.mkdir(self.libraries)
        shutil.copy2(os.path.realpath(library), os.path.join(self.libraries, "libsealwort.so.1"))
        self.data = os.path.join(self.root, "data")
        self.socket = os.path.join(self.root, "socket")
        for folder in (self.data, self.socket):
            os.mkdir(folder, 0o700)
            if os.geteuid() == 0:
                os.chown(folder, 65534, 65534)
        self.run("initdb", "-D", self.data, "-A", "trust", "-U", "postgres", "--no-sync",
                 "-E", "UTF8", "--locale=C.UTF-8")
        self.start()

    def run(self, program: str, *arguments: str) -> None:
        result = subprocess.run(as_user() + [os.path.join(self.bin, program), *arguments],
                                capture_output=True, text=True, cwd=self.root,
                                env={**os.environ, "LD_LIBRARY_PATH": self.libraries})
        if result.returncode != 0:
            raise RuntimeError(f"{program} failed: {result.stdout}{result.stderr}")

    def start(self) -> None:
        self.run("pg_ctl", "-D", self.data, "-w", "-l", os.path.join(self.socket, "log"), "-o",
                 f"-c listen_addresses='' -k {self.socket} -c fsync=off {self.settings}", "start")

    def stop(self, mode: str = "fast") -> None:
        self.run("pg_ctl", "-D", self.data, "-w", "-m", mode, "stop")

    def psql(self, sql: str, database: str = "postgres", check: bool = True,
             script: bool = False, cwd: Optional[str] = None) -> "subprocess.CompletedProcess[str]":
        """Runs `sql` as one command, or with `script` as a script: each
        statement then its own transaction; in `cwd`, where psql's own
        commands read files."""
        result = subprocess.run(
            [os.path.join(BINDIR, "psql"), "-h", self.socket, "-U", "postgres", "-d", database,
             "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1"] + (["-f", "-"] if script else ["-c", sql]),
            input=sql if script else None, capture_output=True, text=True, cwd=cwd,
            env={**os.environ, "PGCLIENTENCODING": "UTF8"})
        if check and result.returncode != 0:
            raise RuntimeError(result.stderr)
        return result

    def value(self, sql: str, database: str = "postgres") -> str:
        return self.psql(sql, database).stdout.rstrip("\n")

    def close(self) -> None:
        try:
            self.stop("immediate")
        except RuntimeError:
            pass
        shutil.rmtree(self.root, ignore_errors=True)


@pytest.fixture(scope="module")
def server() -> Iterator[Server]:
    if shutil.which("setpriv") is None and os.geteuid() == 0:
        pytest.fail("setpriv is missing (util-linux): a server cannot run as root")
    started = Server()
    try:
        started.psql("CREATE EXTENSION sealwort")
        yield started
    finally:
        started.close()


def literal(value: object) -> str:
    if value is None:
        return "NULL"
    if isinstance(value, bytes):
        return f"'\\x{value.hex()}'::bytea"
    return "'" + str(value).replace("'", "''") + "'::text"


def call(server: Server, name: str, arguments: Tuple[object, ...]) -> Optional[object]:
    """The result, with bytea read back as bytes and NULL as None."""
    expression = f"{name}({', '.join(literal(a) for a in arguments)})"
    kind = server.value(f"SELECT pg_typeof({expression})")
    if kind == "boolean":
        return {"t": True, "f": False, "": None}[server.value(f"SELECT {expression}")]
    as_bytes = expression if kind == "bytea" else f"convert_to({expression}, 'UTF8')"
    encoded = server.value(f"SELECT coalesce(encode({as_bytes}, 'hex'), '<null>')")
    if encoded == "<null>":
        return None
    raw = bytes.fromhex(encoded)
    return raw if kind == "bytea" else raw.decode("utf-8")


def test_the_extension_has_every_function_of_the_description(server: Server) -> None:
    # IMMUTABLE (i), STRICT (true), PARALLEL SAFE (s).
    rows = server.value("SELECT proname || ' ' || pronargs || ' ' || provolatile::text || ' ' ||"
                        " proisstrict || ' ' || proparallel::text FROM pg_proc"
                        " WHERE proname LIKE 'sealwort%'")
    assert sorted(rows.splitlines()) == sorted(f"{name} {arity} i true s"
                                               for name, arity in sql_cases.functions())


@pytest.mark.parametrize("function", sql_cases.functions())
def test_every_function_gives_the_librarys_answers(server: Server,
                                                   function: Tuple[str, int]) -> None:
    for arguments, answer in sql_cases.known_answers()[function]:
        assert call(server, function[0], arguments) == answer, arguments


def test_null_in_gives_null_out(server: Server) -> None:
    for name, arity in sql_cases.functions():
        arguments = sql_cases.known_answers()[(name, arity)][0][0]
        for i in range(arity):
            with_null = tuple(None if j == i else a for j, a in enumerate(arguments))
            assert call(server, name, with_null) is None, (name, i)


@pytest.mark.parametrize("name, arguments, reason", sql_cases.FAILURES)
def test_failures_are_errors_naming_the_function_and_try_gives_null(
        server: Server, name: str, arguments: Tuple[object, ...], reason: str) -> None:
    sql = f"SELECT {name}({', '.join(literal(a) for a in arguments)})"
    result = server.psql(sql, check=False)
    assert result.returncode != 0
    assert f"ERROR:  {name}: {reason}" in result.stderr
    try_name = name.replace("sealwort_", "sealwort_try_", 1)
    if (try_name, len(arguments)) in sql_cases.functions():
        assert call(server, try_name, arguments) is None
    assert server.value("SELECT 1") == "1"  # the connection and the server go on


def test_a_latin1_database_converts_text_with_the_servers_conversion(server: Server) -> None:
    server.psql("CREATE DATABASE latin TEMPLATE template0 ENCODING 'LATIN1' "
                "LC_COLLATE 'C' LC_CTYPE 'C'")
    server.psql("CREATE EXTENSION sealwort", "latin")
    word = "caf\u00e9"
    assert server.value(f"SELECT sealwort_encrypt('{word}', 'pw')", "latin") == \
        sql_cases.sealwort.encrypt_message_with_password_utf8("pw", word)
    c = sql_cases.sealwort.encrypt_message_utf8(word)
    assert server.value(f"SELECT sealwort_decrypt('{c}') = '{word}'", "latin") == "t"


def test_a_hundred_thousand_rows_round_trip_and_re_encrypt(server: Server) -> None:
    server.psql("CREATE TABLE t (id int PRIMARY KEY, plain text, secret text);"
                "INSERT INTO t SELECT i, 'row ' || i || ': caf\u00e9 ' || (i * 7919 % 100003), NULL"
                " FROM generate_series(1, 100000) i;"
                "UPDATE t SET secret = sealwort_encrypt(plain, 'old');"
                "UPDATE t SET secret = sealwort_encrypt(sealwort_decrypt(secret, 'old'), 'new')")
    assert server.value("SELECT count(*) FROM t WHERE sealwort_decrypt(secret, 'new') = plain") \
        == "100000"
    server.psql("UPDATE t SET secret = 'damaged' || secret WHERE id % 1000 = 0")
    assert server.value("SELECT count(*) FROM t WHERE sealwort_try_decrypt(secret, 'new') IS NULL") \
        == "100"
    server.psql("DROP TABLE t")


def test_a_restart_in_a_batch_keeps_committed_rows_and_leaves_the_rest(server: Server) -> None:
    server.psql("CREATE TABLE batch (id int PRIMARY KEY, secret text, plain text);"
                "INSERT INTO batch SELECT i, sealwort_encrypt('message ' || i, 'pw'), NULL"
                " FROM generate_series(1, 20000) i")
    # Chunks of 500 rows, each its own transaction, a pause between them.
    script = "".join(f"UPDATE batch SET plain = sealwort_decrypt(secret, 'pw') "
                     f"WHERE id > {start} AND id <= {start + 500};SELECT pg_sleep(0.1);"
                     for start in range(0, 20000, 500))
    batch = threading.Thread(target=lambda: server.psql(script, check=False, script=True))
    batch.start()
    # Killed once a chunk is in, long before the last could be.
    deadline = time.monotonic() + 60
    while server.value("SELECT count(*) FROM batch WHERE plain IS NOT NULL") == "0":
        assert time.monotonic() < deadline, "no chunk was committed in a minute"
        time.sleep(0.02)
    server.stop("immediate")
    batch.join()
    server.start()
    done = int(server.value("SELECT count(*) FROM batch WHERE plain IS NOT NULL"))
    assert 0 < done < 20000 and done % 500 == 0, done
    assert server.value("SELECT count(*) FROM batch WHERE plain IS NOT NULL AND "
                        "plain <> 'message ' || id") == "0"
    assert server.value("SELECT count(*) FROM batch WHERE plain IS NULL AND "
                        "sealwort_decrypt(secret, 'pw') <> 'message ' || id") == "0"
    server.psql("DROP TABLE batch")


# The encoding table in each database encoding: SQL_ASCII takes the bytes
# the client sends (UTF-8 here) as they are.
DATABASES = [("utf8", "UTF8", "utf-8"), ("latin1", "LATIN1", "latin-1"),
             ("win1252", "WIN1252", "cp1252"), ("sqlascii", "SQL_ASCII", None)]


def make_table(server: Server, database: str, cases: List[Tuple[str, Tuple[object, ...], object]]
               ) -> None:
    """Every case's arguments as a row of `arg`, each beside a column that
    holds text, as a datum of a real row does."""
    rows = []
    for i, (_, arguments, _) in enumerate(cases):
        columns = [literal(a) if isinstance(a, str) else "NULL" for a in arguments]
        blobs = [literal(a) if isinstance(a, bytes) else "NULL" for a in arguments]
        columns += ["NULL"] * (3 - len(columns))
        blobs += ["NULL"] * (3 - len(blobs))
        rows.append(f"({i}, {', '.join(columns)}, {', '.join(blobs)}, "
                    f"{literal(sql_cases.NEIGHBOUR)})")
    server.psql("CREATE TABLE arg (id int, t1 text, t2 text, t3 text, b1 bytea, b2 bytea,"
                " b3 bytea, note text);"
                f"INSERT INTO arg VALUES {', '.join(rows)}", database)


def case_query(i: int, name: str, arguments: Tuple[object, ...]) -> str:
    columns = ", ".join(f"{'t' if isinstance(a, str) else 'b'}{j + 1}"
                        for j, a in enumerate(arguments))
    return f"SELECT {name}({columns}) FROM arg WHERE id = {i}"


@pytest.fixture(scope="module")
def databases(server: Server) -> List[str]:
    for database, encoding, _ in DATABASES:
        server.psql(f"CREATE DATABASE {database} TEMPLATE template0 ENCODING '{encoding}' "
                    "LC_COLLATE 'C' LC_CTYPE 'C'")
        server.psql("CREATE EXTENSION sealwort", database)
        make_table(server, database, sql_cases.encoding_cases())
    return [database for database, _, _ in DATABASES]


@pytest.mark.parametrize("database, encoding, codec", DATABASES)
def test_the_encoding_table_gives_the_librarys_answers_in_every_database_encoding(
        server: Server, databases: List[str], database: str, encoding: str,
        codec: Optional[str]) -> None:
    wrong = []
    for i, (name, arguments, answer) in enumerate(sql_cases.encoding_cases()):
        expected = sql_cases.in_encoding(name, answer, codec, encoding)
        query = case_query(i, name, arguments)
        kind = server.value(f"SELECT DISTINCT prorettype::regtype FROM pg_proc"
                            f" WHERE proname = '{name}'", database)
        as_bytes = "r" if kind == "bytea" else "convert_to(r, 'UTF8')"
        result = server.psql(f"SELECT coalesce(encode({as_bytes}, 'hex'), '<null>') "
                             f"FROM ({query}) AS q(r)", database, check=False)
        if isinstance(expected, sql_cases.Refused):
            if "try_" in name:  # NULL instead of the error
                if result.stdout.strip() != "<null>":
                    wrong.append((name, arguments, result.stdout + result.stderr, None))
            elif f"ERROR:  {name}: {expected}\n" not in result.stderr:
                wrong.append((name, arguments, result.stdout + result.stderr, expected))
            continue
        if result.returncode != 0:
            wrong.append((name, arguments, result.stderr.strip(), expected))
            continue
        raw = bytes.fromhex(result.stdout.strip())
        got = raw if kind == "bytea" else raw.decode("utf-8")
        if got != expected:
            wrong.append((name, arguments, got, expected))
    assert not wrong, "\n".join(map(repr, wrong))


def test_the_encoding_table_runs_clean_under_valgrind(server: Server,
                                                      databases: List[str]) -> None:
    """Each database's table in a single-user backend under memcheck: no
    error report with a frame in the extension or the library."""
    valgrind = os.environ.get("SEALWORT_VALGRIND", "")
    if not valgrind:
        pytest.skip("valgrind is missing: the memcheck run of the encoding table")
    server.stop()
    try:
        def run(database: str) -> str:
            script = "".join(case_query(i, name, arguments) + ";\n"
                             for i, (name, arguments, _) in enumerate(sql_cases.encoding_cases()))
            result = subprocess.run(
                as_user() + [valgrind, "--quiet", "--num-callers=30", "--error-limit=no",
                             os.path.join(server.bin, "postgres"), "--single", "-D", server.data,
                             "-c", "client_encoding=UTF8", database],
                input=script, capture_output=True, encoding="utf-8", errors="replace",
                cwd=server.root,
                env={**os.environ, "LD_LIBRARY_PATH": server.libraries})
            assert "ERROR:  sealwort_encrypt: empty message" in result.stdout + result.stderr
            reports = [block for block in result.stderr.split("==\n")
                       if "sealwort" in block and ("at 0x" in block or "by 0x" in block)]
            return "\n".join(reports)
        # One backend at a time: each holds the data folder's lock.
        reports = [run(database) for database in databases]
    finally:
        server.start()
    assert not any(reports), "\n".join(reports)


def test_a_rekey_and_its_swap_restore_every_row_byte_for_byte(server: Server) -> None:
    message = b"card 4111-1111-1111-1111"  # 24 bytes
    tenant = sql_cases.confused_password("old", message)
    server.psql(f"CREATE TABLE rekey (id int PRIMARY KEY, note text, original text,"
                f" rekeyed bool DEFAULT false);"
                f"INSERT INTO rekey (id, note) SELECT i, sealwort_encrypt("
                f"'card 4111' || lpad(i::text, 15, '0'),"
                f" CASE WHEN i <= 1000 THEN 'old' ELSE '{tenant}' END)"
                f" FROM generate_series(1, 2000) i;"
                f"UPDATE rekey SET original = note")
    # The recipe: re-encrypt what decrypts under the old password, and keep
    # which rows it changed.
    server.psql("UPDATE rekey SET note = sealwort_reencrypt(note, 'old', 'new'), rekeyed = true"
                " WHERE sealwort_try_reencrypt(note, 'old', 'new') IS NOT NULL")
    assert server.value("SELECT count(*) FROM rekey WHERE id <= 1000 AND sealwort_decrypt(note,"
                        " 'new') = 'card 4111' || lpad(id::text, 15, '0')") \
        == "1000"
    # The check passes nearly all of the foreign rows: the risk the swap undoes.
    assert int(server.value("SELECT count(*) FROM rekey WHERE rekeyed AND id > 1000")) > 800
    server.psql("UPDATE rekey SET note = sealwort_reencrypt(note, 'new', 'old') WHERE rekeyed")
    assert server.value("SELECT count(*) FROM rekey WHERE note = original") == "2000"
    server.psql("DROP TABLE rekey")


def libpq() -> ctypes.CDLL:
    name = ctypes.util.find_library("pq")
    if name is None:
        pytest.fail("libpq is missing (libpq5): the bound-parameter test needs it")
    pq = ctypes.CDLL(name)
    pq.PQconnectdb.restype = ctypes.c_void_p
    pq.PQconnectdb.argtypes = [ctypes.c_char_p]
    pq.PQexecParams.restype = ctypes.c_void_p
    pq.PQexecParams.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_void_p,
                                ctypes.POINTER(ctypes.c_char_p), ctypes.c_void_p, ctypes.c_void_p,
                                ctypes.c_int]
    pq.PQresultErrorMessage.restype = ctypes.c_char_p
    pq.PQresultErrorMessage.argtypes = [ctypes.c_void_p]
    pq.PQresultStatus.argtypes = [ctypes.c_void_p]
    pq.PQntuples.argtypes = [ctypes.c_void_p]
    pq.PQgetisnull.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    pq.PQgetvalue.restype = ctypes.c_char_p
    pq.PQgetvalue.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    pq.PQclear.argtypes = [ctypes.c_void_p]
    pq.PQfinish.argtypes = [ctypes.c_void_p]
    pq.PQstatus.argtypes = [ctypes.c_void_p]
    return pq


def test_a_failing_call_logs_a_literal_secret_but_never_a_bound_one(server: Server) -> None:
    log = os.path.join(server.socket, "log")
    bound, literal_secret = "Bound-Secret-4711", "Literal-Secret-0815"
    pq = libpq()
    connection = pq.PQconnectdb(f"host={server.socket} user=postgres dbname=postgres".encode())
    assert pq.PQstatus(connection) == 0
    try:
        values = (ctypes.c_char_p * 2)(b"x4io", bound.encode())
        result = pq.PQexecParams(connection, b"SELECT sealwort_decrypt($1, $2)", 2, None,
                                 values, None, None, 0)
        assert b"wrong password or damaged message" in pq.PQresultErrorMessage(result)
        pq.PQclear(result)
    finally:
        pq.PQfinish(connection)
    server.psql(f"SELECT sealwort_decrypt('x4io', '{literal_secret}')", check=False)
    server.psql("SELECT pg_sleep(0.2)")  # the logger has written both
    text = open(log, encoding="utf-8", errors="replace").read()
    assert "STATEMENT:  SELECT sealwort_decrypt($1, $2)" in text
    assert bound not in text
    assert literal_secret in text  # what the README warns of


def test_a_database_owner_installs_the_trusted_extension(server: Server) -> None:
    server.psql("CREATE ROLE owner LOGIN")
    server.psql("CREATE DATABASE owned OWNER owner")
    result = subprocess.run(
        [os.path.join(BINDIR, "psql"), "-h", server.socket, "-U", "owner", "-d", "owned", "-X",
         "-qAt", "-v", "ON_ERROR_STOP=1", "-c", "CREATE EXTENSION sealwort",
         "-c", "SELECT sealwort_decrypt(sealwort_encrypt('x', 'pw'), 'pw')"],
        capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["x"]


@pytest.mark.parametrize("version", ["1.0.0", "1.1.0"])
def test_an_update_keeps_the_rows_and_adds_the_new_functions(server: Server,
                                                             version: str) -> None:
    database = "upgraded_" + version.replace(".", "_")
    server.psql(f"CREATE DATABASE {database}")
    server.psql(f"CREATE EXTENSION sealwort VERSION '{version}';"
                "CREATE TABLE t (id int, note text);"
                "INSERT INTO t SELECT i, sealwort_encrypt('row ' || i, 'pw')"
                " FROM generate_series(1, 100) i", database)
    assert server.value("SELECT count(*) FROM pg_proc WHERE proname = 'sealwort_passes_check'",
                        database) == "0"
    # A view made before the update keeps the bytea key its literal meant.
    key_sql = "encode(sealwort_aes_encrypt('\\x78'::bytea, '\\x6b6579'), 'hex')"
    server.psql(f"CREATE VIEW keyed AS SELECT {key_sql} AS a", database)
    server.psql("ALTER EXTENSION sealwort UPDATE", database)
    aes = sql_cases.sealwort.aes_encrypt
    assert server.value("SELECT a FROM keyed", database) == aes(b"x", b"key").hex()
    assert server.value(f"SELECT {key_sql}", database) == aes(b"x", b"\\x6b6579").hex()
    assert server.value("SELECT extversion FROM pg_extension WHERE extname = 'sealwort'",
                        database) == "1.2.0"
    assert server.value("SELECT count(*) FROM t WHERE sealwort_decrypt("
                        "sealwort_reencrypt(note, 'pw', 'new'), 'new') = 'row ' || id"
                        " AND sealwort_passes_check(note, 'pw')", database) == "100"
    # The same functions as a fresh install of the newest version.
    fresh = server.value("SELECT string_agg(oid::regprocedure::text, ' ' ORDER BY 1)"
                         " FROM pg_proc WHERE proname LIKE 'sealwort%'")
    assert server.value("SELECT string_agg(oid::regprocedure::text, ' ' ORDER BY 1)"
                        " FROM pg_proc WHERE proname LIKE 'sealwort%'", database) == fresh


def test_a_result_too_long_for_a_value_is_refused_before_any_work(server: Server) -> None:
    result = server.psql("SELECT sealwort_encrypt(repeat('x', 810000000))", check=False)
    assert "ERROR:  sealwort_encrypt: the result would be 1080000004 bytes; the longest value" \
        " is 1073741819" in result.stderr


@pytest.mark.parametrize("verdict", contract.verdicts(), ids=lambda v: str(v.case))
def test_the_message_check_gives_the_contracts_verdict(server: Server,
                                                       verdict: contract.Verdict) -> None:
    arguments = (verdict.ciphertext, verdict.password)
    if verdict.plaintext is None:
        result = server.psql(f"SELECT sealwort_decrypt({literal(arguments[0])},"
                             f" {literal(arguments[1])})", check=False)
        assert "ERROR:  sealwort_decrypt: wrong password or damaged message" in result.stderr
        assert call(server, "sealwort_try_decrypt", arguments) is None
    else:
        assert call(server, "sealwort_decrypt", arguments) == verdict.plaintext.decode()
