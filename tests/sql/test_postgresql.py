"""The PostgreSQL extension in a real server that the test starts itself:
a copy of Debian's PostgreSQL in a scratch folder (PostgreSQL finds its
share and lib folders beside its own binaries), with the extension
installed into it by `cmake --install --component PostgreSQL`, a Unix
socket in that folder and no TCP listener, run as an unprivileged user
when the test runs as root, and stopped at the end whatever happens.

SEALWORT_PG_BINDIR: pg_config --bindir.  SEALWORT_BUILD_DIR: the build.
SEALWORT_LIBRARY: the library the module and the server load."""
import os
import shutil
import subprocess
import tempfile
import threading
import time
from typing import Iterator, List, Optional, Tuple

import pytest

import sql_cases

BINDIR = os.environ["SEALWORT_PG_BINDIR"]
BUILD = os.environ["SEALWORT_BUILD_DIR"]
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
LIBRARY = os.environ["SEALWORT_LIBRARY"]


def as_user() -> List[str]:
    """What runs a server command: as nobody when we are root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]


class Server:
    def __init__(self) -> None:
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
        subprocess.run([CMAKE, "--install", BUILD, "--component", "PostgreSQL", "--prefix", prefix],
                       check=True, capture_output=True,
                       env={**os.environ, "DESTDIR": self.root})
        # The server may not reach the build folder: it loads a copy.
        self.libraries = os.path.join(self.root, "libraries")
        os.mkdir(self.libraries)
        shutil.copy2(os.path.realpath(LIBRARY), os.path.join(self.libraries, "libsealwort.so.1"))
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
                 f"-c listen_addresses='' -k {self.socket} -c fsync=off", "start")

    def stop(self, mode: str = "fast") -> None:
        self.run("pg_ctl", "-D", self.data, "-w", "-m", mode, "stop")

    def psql(self, sql: str, database: str = "postgres", check: bool = True,
             script: bool = False) -> "subprocess.CompletedProcess[str]":
        """Runs `sql` as one command, or with `script` as a script: each
        statement then its own transaction."""
        result = subprocess.run(
            [os.path.join(BINDIR, "psql"), "-h", self.socket, "-U", "postgres", "-d", database,
             "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1"] + (["-f", "-"] if script else ["-c", sql]),
            input=sql if script else None, capture_output=True, text=True,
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
