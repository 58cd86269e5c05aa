"""The Dask recipe (docs/recipes/dask_rekey.py) on a LocalCluster of 1 and
of 4 worker processes over the same rows, in one run, beside the module in
one process, and where the time goes: the same job with a partition
function that changes nothing (the CSV reader and writer and Dask), and the
module's two calls alone (the library and the Python around it).

usage: SEALWORT_LIBRARY=build/src/libsealwort.so.1 \\
       PYTHONPATH=python:docs/recipes python3 bench/dask_cluster.py [ROWS] [FILES]
"""
import multiprocessing
import pathlib
import pickle
import sys
import tempfile
import time

import pandas as pd
from distributed import Client, LocalCluster

import dask_rekey
import sealwort

OLD, NEW = b"old-password", b"new-password"


def make(folder: pathlib.Path, number: int, rows: int) -> None:
    start = number * rows
    notes = [sealwort.encrypt_message_with_password(OLD, f"account {n}: balance {n * 7919 % 100003}")
             for n in range(start, start + rows)]
    pd.DataFrame({"id": range(start, start + rows), "note": notes}).to_csv(
        folder / f"legacy-{number:02}.csv", index=False)


def unchanged(frame: pd.DataFrame, column: str, old: bytes, new: bytes,
              encoding: str) -> pd.DataFrame:
    return frame.assign(error="")


def timed(job) -> float:
    start = time.perf_counter()
    job()
    return time.perf_counter() - start


def main() -> None:
    rows = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 16
    work = pathlib.Path(tempfile.mkdtemp(prefix="sealwort-dask-bench-"))
    (work / "in").mkdir()
    with multiprocessing.get_context("fork").Pool(4) as pool:
        pool.starmap(make, [(work / "in", n, rows // files) for n in range(files)])
    pattern = str(work / "in" / "*.csv")
    paths = sorted((work / "in").glob("*.csv"))
    notes = [note for path in paths for note in pd.read_csv(path, dtype=str)["note"]]

    def module_alone() -> None:
        for note in notes:
            sealwort.encrypt_message_with_password(
                NEW, sealwort.decrypt_message_with_password(OLD, note))

    def pandas_one_process() -> None:
        for number, path in enumerate(paths):
            frame = pd.read_csv(path, dtype=str, keep_default_na=False)
            dask_rekey.open_partition(frame, "note", OLD, NEW, "utf-8").to_csv(
                work / f"single-{number}.csv", index=False)

    results = {"module alone, one process": timed(module_alone),
               "pandas, one process": timed(pandas_one_process)}
    partition = pd.read_csv(paths[0], dtype=str, keep_default_na=False)
    opened = dask_rekey.open_partition(partition, "note", OLD, NEW, "utf-8")
    pickling = timed(lambda: pickle.loads(pickle.dumps(opened))) * files
    for workers in (1, 4):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                          host="127.0.0.1", dashboard_address=None,
                          local_directory=str(work / "dask")) as cluster, Client(cluster):
            results[f"cluster, {workers} worker(s)"] = timed(lambda: dask_rekey.run(
                pattern, str(work / f"out-{workers}"), "note", OLD, NEW))
            if workers == 4:
                original = dask_rekey.open_partition
                dask_rekey.open_partition = unchanged
                try:
                    results["cluster, 4 workers, nothing opened"] = timed(lambda: dask_rekey.run(
                        pattern, str(work / "out-unchanged"), "note", OLD, NEW))
                finally:
                    dask_rekey.open_partition = original
    print(f"{rows:,} rows in {files} files, decrypted and re-encrypted")
    for what, seconds in results.items():
        print(f"{what:40} {seconds:6.2f} s {rows / seconds:12,.0f} rows/s "
              f"{seconds / rows * 1e6:6.2f} us/row")
    print(f"{'pickling every partition once':40} {pickling:6.2f} s")
    one, four = results["cluster, 1 worker(s)"], results["cluster, 4 worker(s)"]
    print(f"speedup, 4 workers against 1: {one / four:.2f}")


if __name__ == "__main__":
    main()
