#!/usr/bin/python3
"""Reads sealwort_bench's JSON output, prints Sealwort/OpenSSL ratios (and
message calls against the floor), and draws AES throughput against size.

usage: bench/plot.py RESULTS.json [PLOT.png]
Needs Debian's python3-matplotlib for the plot."""
import json
import sys
from collections import defaultdict


def load(path):
    runs = defaultdict(dict)
    for b in json.load(open(path))["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        family, _, rest = name.partition("/")
        runs[family][rest] = b
    return runs


def value(b):
    return b.get("bytes_per_second") or b.get("items_per_second")


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runs = load(sys.argv[1])
    print("AES throughput, Sealwort / OpenSSL (target: 0.85 encrypt, 0.75 decrypt at 64 KiB and 16 MiB; 0.6 at 16 B)")
    for op in ("Encrypt", "Decrypt"):
        for size, b in runs["SealwortAes" + op].items():
            other = runs["OpenSslAes" + op].get(size)
            if other:
                print(f"  {op:8} {size:>9} B  {value(b) / 2**20:9.1f} MiB/s vs {value(other) / 2**20:9.1f}"
                      f"  ratio {value(b) / value(other):.2f}")
    print("Message calls, time per call / floor's (target: at most 1.6 at 16 and 256 bytes)")
    for op in ("Encrypt", "Decrypt"):
        ours, floor = runs["Sealwort" + op + "Message"], runs["Floor" + op + "Message"]
        for key, b in ours.items():
            if key.endswith("threads:1") and key in floor:
                print(f"  {op:8} {key.split('/')[0]:>5} B  {value(floor[key]) / value(b):.2f}")
    print("Per-thread throughput with 8 threads / single-threaded (target: at least 0.85)")
    for family in sorted(k for k in runs if "Message" in k):
        for key, b in runs[family].items():
            if key.endswith("threads:8"):
                single = runs[family].get(key.replace("threads:8", "threads:1"))
                if single:
                    print(f"  {family:24} {key.split('/')[0]:>5} B  {value(b) / 8 / value(single):.2f}")

    if len(sys.argv) == 3:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, axes = plt.subplots(1, 2, figsize=(11, 4.2))
        for ax, op in zip(axes, ("Encrypt", "Decrypt")):
            for library, style in (("SealwortAes", "o-"), ("OpenSslAes", "s--")):
                points = sorted((int(size), value(b)) for size, b in runs[library + op].items())
                ax.plot([p[0] for p in points], [p[1] / 2**20 for p in points], style,
                        label={"SealwortAes": "Sealwort", "OpenSslAes": "OpenSSL"}[library])
            ax.set_xscale("log", base=2)
            ax.set_yscale("log")
            ax.set_xlabel("buffer size (bytes)")
            ax.set_ylabel("MiB/s")
            ax.set_title(f"AES-256-CBC {op.lower()}ion, allocate + transform + free")
            ax.grid(True, which="both", alpha=0.3)
            ax.legend()
        fig.tight_layout()
        fig.savefig(sys.argv[2], dpi=110)
        print("plot written to", sys.argv[2])


if __name__ == "__main__":
    main()
