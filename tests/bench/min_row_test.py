#!/usr/bin/env python3
"""The benchmark's "_min" row is its fastest repetition's: the least time
and the greatest rate of the repetitions, in the JSON file and on the
console.  usage: min_row_test.py SEALWORT_BENCH"""
import json
import re
import subprocess
import sys
import tempfile

CASE = "SealwortAesEncrypt/1024"
SCALE = {"": 1, "k": 2**10, "M": 2**20, "G": 2**30}


def main():
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        console = subprocess.run(
            [sys.argv[1], f"--benchmark_filter=^{CASE}$", "--benchmark_repetitions=5",
             "--benchmark_min_time=0.01", f"--benchmark_out={out.name}"],
            check=True, capture_output=True, text=True).stdout
        rows = json.load(open(out.name))["benchmarks"]
    runs = [r for r in rows if r["run_type"] == "iteration"]
    low = [r for r in rows if r.get("aggregate_name") == "min"]
    if len(runs) != 5 or len(low) != 1:
        sys.exit(f"FAIL: {len(runs)} repetitions and {len(low)} min rows")
    failures = []
    least = min(r["real_time"] for r in runs)
    if abs(low[0]["real_time"] - least) > 1e-9 * least:
        failures.append("the JSON min row's time is not the least")
    fastest = max(r["bytes_per_second"] for r in runs)
    if abs(low[0]["bytes_per_second"] - fastest) > 1e-9 * fastest:
        failures.append(f"the JSON min row's rate {low[0]['bytes_per_second']:.0f} is not the "
                        f"fastest repetition's {fastest:.0f}")
    shown = {}
    for line in console.splitlines():
        m = re.match(r"(\S+) .* bytes_per_second=([0-9.]+)([kMG]?)/s$", line)
        if m:
            shown.setdefault(m[1], []).append(float(m[2]) * SCALE[m[3]])
    if shown.get(f"{CASE}_min") != [max(shown.get(CASE, [0]))]:
        failures.append(f"the console's min row shows {shown.get(CASE + '_min')}, "
                        f"the repetitions {shown.get(CASE)}")
    for failure in failures:
        print("FAIL", failure)
    print(f"min row: {3 - len(failures)} passed, {len(failures)} failed")
    sys.exit(1 if failures else 0)


main()
