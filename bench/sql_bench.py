#!/usr/bin/python3
"""Rows per second decrypting a column of short messages: the SQLite
extension against the same calls from a C loop, and PostgreSQL with 1, 2
and 4 parallel workers, in one run.  Writes Google Benchmark's JSON shape,
which bench/plot.py reads with sealwort_bench's.

usage: bench/sql_bench.py [ROWS] [OUT.json]   (after scripts/test.sh;
default 1000000 rows, sql.json)"""
import json
import os
import pathlib
import sqlite3
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build"
os.environ.setdefault("SEALWORT_LIBRARY", str(BUILD / "src" / "libsealwort.so"))
os.environ.setdefault("SEALWORT_BUILD_DIR", str(BUILD))
os.environ.setdefault("SEALWORT_PG_BINDIR", "/usr/lib/postgresql/15/bin")
sys.path[:0] = [str(ROOT / "python"), str(ROOT / "tests" / "sql")]

import sealwort  # noqa: E402
from test_postgresql import Server  # noqa: E402


def row(name, rows, seconds):
    print(f"  {name:34} {rows / seconds:12.0f} rows/s")
    return {"name": name, "run_name": name, "run_type": "iteration", "iterations": rows,
            "real_time": seconds / rows * 1e9, "time_unit": "ns"}


def main():
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
    out = sys.argv[2] if len(sys.argv) > 2 else "sql.json"
    ciphertexts = [sealwort.encrypt_message_with_password("pw", f"message {i:07d}") for i in range(rows)]
    results = []
    print(f"Decrypting {rows} short messages")
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as file:
        file.write("\n".join(ciphertexts) + "\n")
        file.flush()
        count, seconds = subprocess.run([str(BUILD / "bench" / "sealwort_decrypt_loop"), file.name, "pw"],
                                        check=True, capture_output=True, text=True).stdout.split()
        results.append(row(f"SqlDecryptCLoop/{count}", int(count), float(seconds)))

    db = sqlite3.connect(":memory:")
    db.enable_load_extension(True)
    db.load_extension(str(BUILD / "sql" / "libsealwort_sqlite.so"))
    db.execute("CREATE TABLE t (c TEXT)")
    db.executemany("INSERT INTO t VALUES (?)", ((c,) for c in ciphertexts))
    start = time.perf_counter()
    db.execute("SELECT count(sealwort_decrypt(c, 'pw')) FROM t").fetchone()
    results.append(row(f"SqlDecryptSqlite/{rows}", rows, time.perf_counter() - start))

    server = Server()
    try:
        server.psql("CREATE EXTENSION sealwort; CREATE TABLE t (c text)")
        with tempfile.NamedTemporaryFile("w", suffix=".txt", dir=server.root) as file:
            file.write("\n".join(ciphertexts) + "\n")
            file.flush()
            os.chmod(file.name, 0o644)
            server.psql(f"COPY t FROM '{file.name}'")
        server.psql("VACUUM ANALYZE t")
        for workers in (1, 2, 4):
            settings = (f"SET max_parallel_workers_per_gather = {workers};"
                        "SET parallel_leader_participation = off; SET parallel_setup_cost = 0;"
                        "SET parallel_tuple_cost = 0; SET min_parallel_table_scan_size = 0;"
                        f"ALTER TABLE t SET (parallel_workers = {workers});")
            query = "SELECT count(sealwort_decrypt(c, 'pw')) FROM t;"
            server.psql(settings + query, script=True)  # warm
            start = time.perf_counter()
            server.psql(settings + query, script=True)
            results.append(row(f"SqlDecryptPostgres/{rows}/workers:{workers}", rows,
                               time.perf_counter() - start))
    finally:
        server.close()
    json.dump({"context": {"rows": rows}, "benchmarks": results}, open(out, "w"), indent=1)
    print(f"written to {out}; bench/plot.py {out} prints the ratios")


if __name__ == "__main__":
    main()
