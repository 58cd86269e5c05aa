"""The Dask recipe (docs/recipes/dask_rekey.py, which docs/scale.md shows)
on a real distributed.LocalCluster of 4 worker processes on 127.0.0.1:
1,000,000 rows in 16 CSV files, 1% of them under a foreign password or
damaged.  Every good row must come out as the same code gives in this
process, every planted row must be reported, and the cluster must be gone
at the end.  The input is made by forked children of this process, the
cluster's workers are spawned: the module must serve both."""
import multiprocessing
import os
import pathlib
import pickle
import random
import shutil
import subprocess
import sys
import tempfile
from typing import Dict, Iterator, List, NamedTuple, Set, Tuple

import pytest

dd = pytest.importorskip("dask.dataframe", reason="python3-dask is missing: the Dask cluster test")
distributed = pytest.importorskip("distributed",
                                  reason="python3-distributed is missing: the Dask cluster test")
pd = pytest.importorskip("pandas", reason="python3-pandas is missing: the Dask cluster test")

import dask_rekey  # noqa: E402
import sealwort  # noqa: E402

ROWS = 1_000_000
FILES = 16
OLD, NEW = b"old-password", b"new-password"
ROOT = pathlib.Path(__file__).resolve().parents[2]


def damage(rng: random.Random, ciphertext: str) -> str:
    """A damage the format can see: cut, extended, not Base64, or empty."""
    kind = rng.randrange(4)
    if kind == 0:
        return ciphertext[:rng.randint(1, len(ciphertext) - 4)]
    if kind == 1:
        return ciphertext + "AAAA"
    return "\u00e9!!" if kind == 2 else ""


def confusable(rng: random.Random, message: str) -> str:
    """The message under a foreign password that the message check takes for
    OLD's (about 1 in 300 are): only its decrypted bytes can tell."""
    while True:
        ciphertext = sealwort.encrypt_message_with_password(f"tenant-{rng.random()}", message)
        try:
            sealwort.decrypt_message_with_password(OLD, ciphertext)
            return ciphertext
        except sealwort.DecryptionError:
            pass


def make_file(folder: pathlib.Path, number: int) -> Tuple[Dict[int, str], Set[int]]:
    """One input file; the messages of its good rows and its planted ids."""
    rng = random.Random(48 + number)
    messages: Dict[int, str] = {}
    planted: Set[int] = set()
    per_file = ROWS // FILES
    ids, notes = [], []
    for row in range(number * per_file, (number + 1) * per_file):
        message = f"account {row}: balance {row * 7919 % 100003} EUR, {rng.random():.6f}"
        roll = rng.random()
        if row % per_file < 8:
            notes.append(confusable(rng, message))
            planted.add(row)
        elif roll < 0.005:
            notes.append(sealwort.encrypt_message_with_password(
                f"tenant-{rng.randrange(100)}", message))
            planted.add(row)
        elif roll < 0.01:
            notes.append(damage(rng, sealwort.encrypt_message_with_password(OLD, message)))
            planted.add(row)
        else:
            notes.append(sealwort.encrypt_message_with_password(OLD, message))
            messages[row] = message
        ids.append(row)
    pd.DataFrame({"id": ids, "note": notes}).to_csv(folder / f"legacy-{number:02}.csv",
                                                     index=False)
    return messages, planted


def make_files(folder: pathlib.Path) -> Tuple[Dict[int, str], Set[int]]:
    """The input files, made by forked children of this process, which has
    used the module already: what it holds must serve them as it is."""
    assert sealwort.encrypt_message_with_password(OLD, "before the fork")
    messages: Dict[int, str] = {}
    planted: Set[int] = set()
    with multiprocessing.get_context("fork").Pool(4) as pool:
        for file_messages, file_planted in pool.starmap(
                make_file, [(folder, number) for number in range(FILES)]):
            messages.update(file_messages)
            planted |= file_planted
    return messages, planted


def library_in_worker() -> Tuple[int, str, int, List[str]]:
    """Which library the worker's module loaded, and what the process maps."""
    with open("/proc/self/maps") as maps:
        mapped = sorted({line.split()[-1] for line in maps if "libsealwort" in line})
    return os.getpid(), sealwort._native.path, id(sealwort._native.library), mapped


def read(pattern: str) -> "pd.DataFrame":
    frames = [pd.read_csv(path, dtype=str, keep_default_na=False)
              for path in sorted(pathlib.Path().glob(pattern))]
    return pd.concat(frames).set_index("id").sort_index()


@pytest.mark.parametrize("recipe", ["dask_rekey.py", "dask_rekey_postgresql.py"])
def test_the_page_shows_each_recipe_as_it_is(recipe: str) -> None:
    page = (ROOT / "docs" / "scale.md").read_text(encoding="utf-8")
    code = (ROOT / "docs" / "recipes" / recipe).read_text(encoding="utf-8")
    assert f"```python\n{code}```\n" in page


def test_the_module_goes_to_workers_as_a_reference() -> None:
    for function in (sealwort.decrypt_message_with_password, dask_rekey.open_partition):
        data = pickle.dumps(function)
        assert len(data) < 120 and pickle.loads(data) is function


class Legacy(NamedTuple):
    folder: pathlib.Path
    messages: Dict[int, str]
    planted: Set[int]


def test_the_recipe_opens_each_partition_once(tmp_path: pathlib.Path,
                                              monkeypatch: pytest.MonkeyPatch) -> None:
    """The files and the count come from one pass, in this process."""
    import dask

    calls: List[int] = []
    original = dask_rekey.open_partition

    def counted(frame: "pd.DataFrame", *arguments: object) -> "pd.DataFrame":
        calls.append(len(frame))
        return original(frame, *arguments)  # type: ignore[arg-type]

    monkeypatch.setattr(dask_rekey, "open_partition", counted)
    for number in range(4):
        pd.DataFrame({"id": range(10), "note": [""] * 10}).to_csv(tmp_path / f"{number}.csv",
                                                                  index=False)
    with dask.config.set(scheduler="sync"):
        assert dask_rekey.run(str(tmp_path / "*.csv"), str(tmp_path / "out"), "note", OLD,
                              NEW) == 40
    assert calls == [10] * 4


@pytest.fixture(scope="module")
def legacy(tmp_path_factory: pytest.TempPathFactory) -> Legacy:
    folder = tmp_path_factory.mktemp("in")
    return Legacy(folder, *make_files(folder))


@pytest.fixture(scope="module")
def client(tmp_path_factory: pytest.TempPathFactory,
           legacy: Legacy) -> Iterator["distributed.Client"]:
    """A LocalCluster of 4 worker processes on 127.0.0.1, no dashboard; at
    the end it must be closed and its processes gone.  It starts once the
    input is made: no fork of a process that runs the cluster's threads."""
    cluster = distributed.LocalCluster(
        n_workers=4, threads_per_worker=1, processes=True, host="127.0.0.1", scheduler_port=0,
        dashboard_address=None, local_directory=str(tmp_path_factory.mktemp("dask")))
    try:
        with distributed.Client(cluster) as client:
            pids = list(client.run(os.getpid).values())
            yield client
    finally:
        cluster.close()
    assert cluster.status == distributed.core.Status.closed
    assert len(set(pids)) == 4
    for pid in pids:
        with pytest.raises(ProcessLookupError):
            os.kill(pid, 0)


def test_the_recipe_on_a_local_cluster(tmp_path: pathlib.Path, monkeypatch: pytest.MonkeyPatch,
                                       legacy: Legacy, client: "distributed.Client") -> None:
    monkeypatch.chdir(tmp_path)
    (tmp_path / "in").symlink_to(legacy.folder)
    messages, planted = legacy.messages, legacy.planted
    assert len(planted) > ROWS // 100 * 0.9

    before = client.run(library_in_worker)
    refused = dask_rekey.run("in/legacy-*.csv", str(tmp_path / "out"), "note", OLD, NEW)
    after = client.run(library_in_worker)
    # One library per worker, the one SEALWORT_LIBRARY names, kept for the job.
    assert before == after
    for _, path, _, mapped in before.values():
        assert path == os.environ["SEALWORT_LIBRARY"]
        assert mapped == [os.path.realpath(path)]

    got = read("out/part-*.csv")
    assert len(got) == ROWS
    # The same code in this process, over the same files.
    single = pd.concat(dask_rekey.open_partition(
        pd.read_csv(path, dtype=str, keep_default_na=False), "note", OLD, NEW, "utf-8")
        for path in sorted((tmp_path / "in").glob("*.csv"))).set_index("id").sort_index()
    assert got.equals(single)
    reported = {int(row) for row in got.index[got["error"] != ""]}
    assert reported == planted
    assert refused == len(planted)
    # The good rows, re-encrypted: a sample against the messages themselves.
    for row in random.Random(1).sample(sorted(messages), 2000):
        assert sealwort.decrypt_message_with_password(NEW, got.loc[str(row), "note"]) == \
            messages[row].encode()
    # The planted rows, kept as they came in.
    given = read("in/legacy-*.csv")
    kept = got.loc[got["error"] != "", "note"]
    assert kept.equals(given.loc[kept.index, "note"])
    # Those the check passed were told by their bytes.
    reasons = got.loc[got["error"] != "", "error"]
    assert (reasons == "wrong password or damaged message").sum() > len(planted) * 0.7
    assert reasons.str.startswith("not utf-8 text: ").sum() >= 8 * FILES


class Server:
    """A scratch PostgreSQL: its data and its Unix socket in a folder of its
    own, no TCP listener, run as nobody when we are root, removed at the end."""

    def __init__(self, bindir: str) -> None:
        self.bindir = bindir
        self.root = tempfile.mkdtemp(prefix="sealwort-dask-pg-")
        os.chmod(self.root, 0o755)
        self.data, self.socket = os.path.join(self.root, "data"), os.path.join(self.root, "socket")
        for folder in (self.data, self.socket):
            os.mkdir(folder, 0o700)
            if os.geteuid() == 0:
                os.chown(folder, 65534, 65534)
        self.run("initdb", "-D", self.data, "-A", "trust", "-U", "postgres", "--no-sync",
                 "-E", "UTF8", "--locale=C.UTF-8")
        self.run("pg_ctl", "-D", self.data, "-w", "-l", os.path.join(self.socket, "log"), "-o",
                 f"-c listen_addresses='' -k {self.socket} -c fsync=off", "start")
        self.dsn = f"host={self.socket} user=postgres dbname=postgres"

    def run(self, program: str, *arguments: str) -> None:
        user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"] \
            if os.geteuid() == 0 else []
        subprocess.run(user + [os.path.join(self.bindir, program), *arguments], check=True,
                       capture_output=True, cwd=self.root)

    def close(self) -> None:
        try:
            self.run("pg_ctl", "-D", self.data, "-w", "-m", "immediate", "stop")
        finally:
            shutil.rmtree(self.root, ignore_errors=True)


def test_the_postgresql_recipe_on_the_cluster(client: "distributed.Client") -> None:
    psycopg2 = pytest.importorskip("psycopg2",
                                   reason="python3-psycopg2 is missing: the PostgreSQL recipe's test")
    import dask_rekey_postgresql

    bindir = os.environ.get("SEALWORT_PG_BINDIR", "")
    if not os.path.exists(os.path.join(bindir, "postgres")):
        pytest.skip("the PostgreSQL server (postgresql-15) is missing: the PostgreSQL recipe's test")
    rng = random.Random(15)
    rows, planted = [], set()
    for key in range(1, 50_001):
        message = f"note {key}: {rng.random():.9f} caf\u00e9"
        if key % 100 == 0:
            ciphertext = confusable(rng, message) if key % 1000 == 0 else damage(
                rng, sealwort.encrypt_message_with_password(OLD, message))
            planted.add(key)
        else:
            ciphertext = sealwort.encrypt_message_with_password(OLD, message)
        rows.append((key, ciphertext))
    rows.append((60_000, None))
    server = Server(bindir)
    try:
        # Each statement its own transaction: a read here holds no lock
        # that the recipe's ALTER TABLE would wait for.
        connection = psycopg2.connect(server.dsn)
        connection.autocommit = True
        with connection.cursor() as cursor:
            cursor.execute("CREATE TABLE notes (id integer PRIMARY KEY, note text)")
            cursor.execute("INSERT INTO notes SELECT * FROM unnest(%s::integer[], %s::text[])",
                           ([key for key, _ in rows], [note for _, note in rows]))
        refused = dask_rekey_postgresql.run(server.dsn, "notes", "id", "note", OLD, NEW,
                                            ranges=16)
        state = "SELECT id, note, note_new, note_error FROM notes ORDER BY id"
        with connection.cursor() as cursor:
            cursor.execute(state)
            first = cursor.fetchall()
        # Run again, as Dask runs a task again: the same table.
        assert dask_rekey_postgresql.run(server.dsn, "notes", "id", "note", OLD, NEW,
                                         ranges=16) == refused
        with connection.cursor() as cursor:
            cursor.execute(state)
            assert cursor.fetchall() == first
        connection.close()
    finally:
        server.close()
    assert refused == len(planted)
    assert [(key, note) for key, note, _, _ in first] == rows
    for key, note, new, error in first:
        if note is None:
            assert new is None and error is None
            continue
        value, reason = dask_rekey.open_one(note, OLD, NEW, "utf-8")
        assert (new, error) == ((None, reason) if key in planted else (value, None)), key


def test_the_recipe_runs_as_a_command(tmp_path: pathlib.Path,
                                      client: "distributed.Client") -> None:
    """As the page shows it: password files, a scheduler's address, the
    count printed and the exit status."""
    (tmp_path / "old.txt").write_bytes(OLD + b"\n")
    (tmp_path / "new.txt").write_bytes(NEW + b"\r\n")
    notes = [sealwort.encrypt_message_with_password(OLD, f"row {n}") for n in range(100)]
    notes[7], notes[42] = notes[7][:-6], ""
    pd.DataFrame({"id": range(100), "note": notes}).to_csv(tmp_path / "a.csv", index=False)
    recipe = str(ROOT / "docs" / "recipes" / "dask_rekey.py")
    common = ["--input", str(tmp_path / "*.csv"), "--column", "note",
              "--old-password-file", str(tmp_path / "old.txt"),
              "--scheduler", client.scheduler.address]
    for output, extra in (("rekeyed", ["--new-password-file", str(tmp_path / "new.txt")]),
                          ("plain", [])):
        done = subprocess.run([sys.executable, recipe, *common, "--output",
                               str(tmp_path / output), *extra],
                              capture_output=True, text=True, timeout=120)
        assert done.returncode == 1, done.stderr
        assert done.stdout == f"2 rows refused: their reasons are in the error column under " \
            f"{tmp_path / output}\n"
    rekeyed = pd.read_csv(tmp_path / "rekeyed" / "part-0.csv", dtype=str, keep_default_na=False)
    plain = pd.read_csv(tmp_path / "plain" / "part-0.csv", dtype=str, keep_default_na=False)
    for n in range(100):
        if n in (7, 42):
            assert rekeyed.loc[n, "note"] == notes[n] and plain.loc[n, "error"] != ""
        else:
            assert sealwort.decrypt_message_with_password(NEW, rekeyed.loc[n, "note"]) == \
                f"row {n}".encode()
            assert plain.loc[n, "note"] == f"row {n}" and plain.loc[n, "error"] == ""
