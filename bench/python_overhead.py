#!/usr/bin/env python3
"""The cost of the Python binding: calls per second of
encrypt_message_with_password on a 16-byte message through the module,
against the same call from C (sealwort_bench's SealwortEncryptMessage/16 on
one thread), in one run.

usage: bench/python_overhead.py [BUILD_DIR]   (default: build)
The module is the source tree's, the library BUILD_DIR/src/libsealwort.so."""
import json
import os
import pathlib
import subprocess
import sys
import timeit

ROOT = pathlib.Path(__file__).resolve().parents[1]


def c_rate(build: pathlib.Path) -> float:
    out = subprocess.run(
        [str(build / "bench" / "sealwort_bench"), "--benchmark_filter=^SealwortEncryptMessage/16/",
         "--benchmark_format=json", "--benchmark_repetitions=5"],
        check=True, capture_output=True, text=True).stdout
    rates = [1e9 / run["real_time"] for run in json.loads(out)["benchmarks"]
             if run["run_type"] == "iteration" and run["name"].endswith("threads:1")]
    if not rates:
        raise SystemExit("sealwort_bench gave no SealwortEncryptMessage/16 row")
    return max(rates)


def python_rate() -> float:
    import sealwort

    # sealwort_bench's password and 16-byte message.
    password, message = b"benchmark password", b"abcdefghijklmnop"
    call = lambda: sealwort.encrypt_message_with_password(password, message)  # noqa: E731
    number = 20000
    best = min(timeit.repeat(call, number=number, repeat=5))
    return number / best


def main() -> int:
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
    os.environ["SEALWORT_LIBRARY"] = str(build / "src" / "libsealwort.so")
    sys.path.insert(0, str(ROOT / "python"))
    c, py = c_rate(build), python_rate()
    print(f"{'call':40} {'calls/s':>12}")
    print(f"{'C: Sealwort_EncryptMessageWithPassword':40} {c:12.0f}")
    print(f"{'Python: encrypt_message_with_password':40} {py:12.0f}")
    print(f"binding cost per call: {1e6 / py - 1e6 / c:.2f} us ({py / c:.2f} of C's rate)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
