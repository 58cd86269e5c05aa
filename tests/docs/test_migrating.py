"""The recipes of docs/migrating.md, run as they are written against the
real peers: pgcrypto in a PostgreSQL server the test starts, Debian's age,
and cryptography's Fernet.  Each first migrates good ciphertexts, then is
shown to stop on a planted row that fails the message check.

SEALWORT_COMMAND: the command.  The server's settings as test_postgresql's."""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path
from typing import Dict, List

import pytest
from cryptography.fernet import Fernet

# The SQL tests' fixture: one server with the extension for the module.
from test_postgresql import Server, server  # noqa: F401

DOCS = Path(__file__).resolve().parents[2] / "docs" / "migrating.md"
COMMAND = os.environ["SEALWORT_COMMAND"]
MESSAGES = [f"note {i}: café № {i} 日本" for i in range(200)] + ["Hello, world", "\ufeffa BOM"]


def recipes() -> Dict[str, str]:
    text = DOCS.read_text(encoding="utf-8")
    return dict(re.findall(r"<!-- recipe: (\w+) -->\n```\w+\n(.*?)^```", text, re.S | re.M))


def owner_only(path: Path, text: str) -> None:
    path.write_text(text)
    path.chmod(0o600)


def encrypt(messages: List[str], password_file: Path) -> str:
    return subprocess.run([COMMAND, "encrypt", "--password-file", str(password_file)],
                          input="\n".join(messages) + "\n", capture_output=True, text=True,
                          check=True).stdout


@pytest.fixture
def work(tmp_path: Path) -> Path:
    owner_only(tmp_path / "pw.txt", "old secret\n")
    (tmp_path / "ciphertexts.txt").write_text(encrypt(MESSAGES, tmp_path / "pw.txt"))
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "sealwort").symlink_to(COMMAND)
    return tmp_path


def plant_foreign_row(work: Path) -> None:
    owner_only(work / "other.txt", "another secret\n")
    foreign = encrypt(["written under another password"], work / "other.txt")
    with open(work / "ciphertexts.txt", "a") as file:
        file.write(foreign)


def shell(work: Path, script: str) -> "subprocess.CompletedProcess[str]":
    path = f"{work / 'bin'}:{os.environ['PATH']}"
    return subprocess.run(["bash", "-o", "pipefail", "-ec", script], cwd=work, capture_output=True,
                          text=True, env={**os.environ, "PATH": path})


@pytest.mark.skipif(shutil.which("age") is None, reason="age is missing")
def test_age_migrates_and_round_trips(work: Path) -> None:
    result = shell(work, recipes()["age"])
    assert result.returncode == 0, result.stderr
    assert (work / "key.txt").stat().st_mode & 0o077 == 0
    plain = subprocess.run(["age", "-d", "-i", "key.txt", "messages.age"], cwd=work,
                           capture_output=True, text=True, check=True).stdout
    assert plain.split("\n")[:-1] == MESSAGES


@pytest.mark.skipif(shutil.which("age") is None, reason="age is missing")
def test_age_stops_on_a_row_that_fails_the_check(work: Path) -> None:
    plant_foreign_row(work)
    result = shell(work, recipes()["age"])
    assert result.returncode != 0
    assert f"line {len(MESSAGES) + 1}" in result.stderr


def test_fernet_migrates_every_line(work: Path) -> None:
    subprocess.run([sys.executable, "-c", recipes()["fernet"]], cwd=work, check=True)
    fernet = Fernet((work / "fernet.key").read_bytes())
    assert (work / "fernet.key").stat().st_mode & 0o077 == 0
    tokens = (work / "messages.fernet").read_text().split()
    assert [fernet.decrypt(t.encode()).decode() for t in tokens] == MESSAGES


def test_fernet_stops_before_writing_a_row_that_fails_the_check(work: Path) -> None:
    plant_foreign_row(work)
    result = subprocess.run([sys.executable, "-c", recipes()["fernet"]], cwd=work,
                            capture_output=True, text=True)
    assert result.returncode != 0 and "DecryptionError" in result.stderr
    assert len((work / "messages.fernet").read_text().split()) == len(MESSAGES)


def migrate(server: Server, work: Path, database: str) -> "subprocess.CompletedProcess[str]":
    owner_only(work / "old-password.txt", "old secret")
    owner_only(work / "new-password.txt", "new secret")
    return server.psql(recipes()["postgresql"], database, check=False, script=True, cwd=str(work))


def make_notes(server: Server, database: str, messages: List[str], password: str) -> None:
    server.psql(f"CREATE DATABASE {database}")
    server.psql("CREATE EXTENSION sealwort; CREATE TABLE notes (id int PRIMARY KEY, note text)",
                database)
    values = ", ".join(f"({i}, sealwort_encrypt($m${m}$m$, '{password}'))"
                       for i, m in enumerate(messages))
    server.psql(f"INSERT INTO notes VALUES {values}", database)


def test_pgcrypto_migrates_the_column(server: Server, tmp_path: Path) -> None:
    make_notes(server, "good", MESSAGES, "old secret")
    result = migrate(server, tmp_path, "good")
    assert result.returncode == 0, result.stderr
    assert server.value("SELECT string_agg(attname, ',') FROM pg_attribute WHERE attrelid = "
                        "'notes'::regclass AND attnum > 0 AND NOT attisdropped", "good") == "id,note_pgp"
    back = server.value("SELECT string_agg(pgp_sym_decrypt(note_pgp, 'new secret'), E'\\x01' "
                        "ORDER BY id) FROM notes", "good")
    assert back.split("\x01") == MESSAGES


def test_pgcrypto_leaves_the_table_on_a_row_that_fails_the_check(server: Server,
                                                                 tmp_path: Path) -> None:
    make_notes(server, "planted", MESSAGES, "old secret")
    server.psql("INSERT INTO notes VALUES (9999, sealwort_encrypt('foreign', 'another secret'))",
                "planted")
    before = server.value("SELECT md5(string_agg(note, ',' ORDER BY id)) FROM notes", "planted")
    result = migrate(server, tmp_path, "planted")
    assert result.returncode != 0
    assert server.value("SELECT md5(string_agg(note, ',' ORDER BY id)) FROM notes", "planted") == before
