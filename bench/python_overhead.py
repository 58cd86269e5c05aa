#!/usr/bin/env python3
"""The cost of the Python binding: calls per second of
encrypt_message_with_password on a 16-byte message through the module,
beside the same call made through bare ctypes (the floor any ctypes
binding has) and from C (sealwort_bench's SealwortEncryptMessage/16 on one
thread), in one run.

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


def ctypes_rate(library: str) -> float:
    import ctypes

    lib = ctypes.CDLL(library)
    encrypt = lib.Sealwort_EncryptMessageWithPassword
    encrypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
    encrypt.restype = ctypes.c_int
    release = lib.Sealwort_FreeBuffer
    release.argtypes = [ctypes.c_void_p]
    release.restype = None
    password, message = b"benchmark password", b"abcdefghijklmnop"
    out = ctypes.c_void_p()

    def call() -> None:
        if encrypt(password, message, ctypes.byref(out)) != 1:
            raise SystemExit("the bare ctypes call failed")
        release(out)

    number = 20000
    best = min(timeit.repeat(call, number=number, repeat=5))
    return number / best


def main() -> int:
    build = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build").resolve()
    os.environ["SEALWORT_LIBRARY"] = str(build / "src" / "libsealwort.so")
    sys.path.insert(0, str(ROOT / "python"))
    c, bare, py = c_rate(build), ctypes_rate(os.environ["SEALWORT_LIBRARY"]), python_rate()
    print(f"{'call':40} {'calls/s':>12}")
    print(f"{'C: Sealwort_EncryptMessageWithPassword':40} {c:12.0f}")
    print(f"{'bare ctypes: the same function':40} {bare:12.0f}")
    print(f"{'Python: encrypt_message_with_password':40} {py:12.0f}")
    print(f"binding cost per call: {1e6 / py - 1e6 / c:.2f} us ({py / c:.2f} of C's rate), "
          f"of which bare ctypes {1e6 / bare - 1e6 / c:.2f} us")
    return 0


if __name__ == "__main__":
    sys.exit(main())
