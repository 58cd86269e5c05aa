#!/usr/bin/python3
"""Rows per second decrypting a column of 40-byte messages under one
password: the SQLite extension against the same calls from a C loop, and
PostgreSQL with 1, 2 and 4 parallel workers; and encrypting a column of 64-byte and 1 KiB
values with AES, in SQLite and PostgreSQL against the C loop and
pgcrypto's encrypt(); in one run.  Writes Google Benchmark's JSON shape,
which bench/plot.py reads with sealwort_bench's.  With BASELINE, a build
folder of another version, its extensions' AES rows are measured in the
same run, interleaved, for a before and after: its decryptions too.

usage: bench/sql_bench.py [ROWS] [OUT.json] [BASELINE]   (after
scripts/test.sh; default 1000000 rows, sql.json)"""
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build"
os.environ.setdefault("SEALWORT_LIBRARY", str(BUILD / "src" / "libsealwort.so"))
os.environ.setdefault("SEALWORT_BUILD_DIR", str(BUILD))
os.environ.setdefault("SEALWORT_PG_BINDIR", "/usr/lib/postgresql/15/bin")
sys.path[:0] = [str(ROOT / "python"), str(ROOT / "tests" / "sql"), str(ROOT / "tests" / "support")]

import sealwort  # noqa: E402
from test_postgresql import Server  # noqa: E402


def row(name, rows, seconds):
    print(f"  {name:34} {rows / seconds:12.0f} rows/s")
    return {"name": name, "run_name": name, "run_type": "iteration", "iterations": rows,
            "real_time": seconds / rows * 1e9, "time_unit": "ns"}


MESSAGE_LENGTH = 40

SQLITE_DECRYPT = """
import sqlite3, sys, time
module, path = sys.argv[1], sys.argv[2]
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(module)
db.execute("CREATE TABLE t (c TEXT)")
db.executemany("INSERT INTO t VALUES (?)", ((line.rstrip("\\n"),) for line in open(path)))
query = "SELECT count(sealwort_decrypt(c, 'pw')) FROM t"
db.execute(query).fetchone()
start = time.perf_counter()
db.execute(query).fetchone()
print(time.perf_counter() - start)
"""


def main():
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    out = sys.argv[2] if len(sys.argv) > 2 else "sql.json"
    baseline = sys.argv[3] if len(sys.argv) > 3 else None
    builds = [("", BUILD)] + ([("Baseline", pathlib.Path(baseline))] if baseline else [])
    ciphertexts = [sealwort.encrypt_message_with_password("pw", f"row {i:07d}: " + "x" * 27)
                   for i in range(rows)]
    results = []
    print(f"Decrypting {rows} messages of {MESSAGE_LENGTH} bytes under one password")
    servers = []
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "ciphertexts.txt")
        with open(path, "w") as file:
            file.write("\n".join(ciphertexts) + "\n")
        count, seconds = subprocess.run([str(BUILD / "bench" / "sealwort_decrypt_loop"), path, "pw"],
                                        check=True, capture_output=True, text=True).stdout.split()
        results.append(row(f"SqlDecryptCLoop/{count}", int(count), float(seconds)))
        for label, build in builds:
            # A process each: two builds of one module do not share one.
            seconds = float(subprocess.run(
                [sys.executable, "-c", SQLITE_DECRYPT, str(build / "sql" / "libsealwort_sqlite.so"),
                 path], check=True, capture_output=True, text=True).stdout)
            results.append(row(f"SqlDecryptSqlite{label}/{rows}", rows, seconds))
        try:
            for label, build in builds:
                server = Server(str(build), str(build / "src" / "libsealwort.so"))
                servers.append((label, server))
                server.psql("CREATE EXTENSION sealwort; CREATE TABLE t (c text)")
                copy = os.path.join(server.root, "ciphertexts.txt")
                shutil.copy(path, copy)
                os.chmod(copy, 0o644)
                server.psql(f"COPY t FROM '{copy}'")
                server.psql("VACUUM ANALYZE t")
            for workers in (1, 2, 4):
                settings = (f"SET max_parallel_workers_per_gather = {workers};"
                            "SET parallel_leader_participation = off; SET parallel_setup_cost = 0;"
                            "SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0;"
                            f"ALTER TABLE t SET (parallel_workers = {workers});")
                query = "SELECT count(sealwort_decrypt(c, 'pw')) FROM t;"
                for label, server in servers:
                    server.psql(settings + query, script=True)  # warm
                    start = time.perf_counter()
                    server.psql(settings + query, script=True)
                    results.append(row(f"SqlDecryptPostgres{label}/{rows}/workers:{workers}", rows,
                                       time.perf_counter() - start))
        finally:
            for _, server in servers:
                server.close()
    results += aes_rows(rows, baseline)
    json.dump({"context": {"rows": rows}, "benchmarks": results}, open(out, "w"), indent=1)
    print(f"written to {out}; bench/plot.py {out} prints the ratios")


AES_KEY = "\\x" + b"0123456789abcdef0123456789abcdef".hex()
AES_SIZES = (64, 1024)


SQLITE_AES = """
import sqlite3, sys, time
module, size, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
db = sqlite3.connect(":memory:")
db.enable_load_extension(True)
db.load_extension(module)
db.execute("CREATE TABLE t (v BLOB)")
db.executemany("INSERT INTO t VALUES (?)", ((i.to_bytes(4, "big") + bytes(size - 4),)
                                             for i in range(count)))
query = "SELECT count(sealwort_aes_encrypt(v, ?)) FROM t"
key = b"0123456789abcdef0123456789abcdef"
db.execute(query, (key,)).fetchone()
best = None
for _ in range(3):
    start = time.perf_counter()
    db.execute(query, (key,)).fetchone()
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(best)
"""


def aes_rows(rows, baseline):
    """AES encryption of a column: the C loop, then each build's SQLite and
    PostgreSQL extension, and pgcrypto, one size at a time."""
    results = []
    builds = [("", BUILD)] + ([("Baseline", pathlib.Path(baseline))] if baseline else [])
    servers = []
    try:
        for label, build in builds:
            servers.append((label, Server(str(build), str(build / "src" / "libsealwort.so"))))
        for label, server in servers:
            server.psql("CREATE EXTENSION sealwort; CREATE EXTENSION pgcrypto")
        for size in AES_SIZES:
            count = rows if size < 1024 else rows // 5
            print(f"Encrypting {count} values of {size} bytes with AES")
            loop_count, seconds = subprocess.run(
                [str(BUILD / "bench" / "sealwort_aes_loop"), str(size), str(count)],
                check=True, capture_output=True, text=True).stdout.split()
            results.append(row(f"SqlAesEncryptCLoop/{size}", int(loop_count), float(seconds)))
            fastest = {}
            for _ in range(3):  # interleaved, the fastest of all
                for label, build in builds:
                    # A process each: two builds of one module do not share one.
                    seconds = float(subprocess.run(
                        [sys.executable, "-c", SQLITE_AES,
                         str(build / "sql" / "libsealwort_sqlite.so"), str(size), str(count)],
                        check=True, capture_output=True, text=True).stdout)
                    fastest[label] = min(fastest.get(label, seconds), seconds)
            results += [row(f"SqlAesEncryptSqlite{label}/{size}", count, fastest[label])
                        for label, _ in builds]
            hex_value = ("decode(lpad(to_hex(i), 8, '0') || repeat('ab', {0} - 4), 'hex')"
                         .format(size))
            queries = [(f"SqlAesEncryptPostgres{label}/{size}", server,
                        f"SELECT count(sealwort_aes_encrypt(v, '{AES_KEY}'::bytea)) FROM a;")
                       for label, server in servers]
            queries.append((f"SqlAesEncryptPgcrypto/{size}", servers[0][1],
                            f"SELECT count(encrypt(v, '{AES_KEY}', 'aes-cbc/pad:pkcs')) FROM a;"))
            for _, server in servers:
                server.psql(f"DROP TABLE IF EXISTS a; CREATE TABLE a (v bytea);"
                            f"INSERT INTO a SELECT {hex_value} FROM generate_series(1, {count}) i")
                server.psql("VACUUM ANALYZE a")
            settings = "SET max_parallel_workers_per_gather = 0;"
            best = {}
            for _ in range(3):  # interleaved, the fastest of three
                for name, server, query in queries:
                    start = time.perf_counter()
                    server.psql(settings + query, script=True)
                    elapsed = time.perf_counter() - start
                    best[name] = min(best.get(name, elapsed), elapsed)
            results += [row(name, count, best[name]) for name, _, _ in queries]
    finally:
        for _, server in servers:
            server.close()
    return results


if __name__ == "__main__":
    main()
