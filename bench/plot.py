#!/usr/bin/python3
"""Reads sealwort_bench's JSON output, prints Sealwort/OpenSSL ratios (and
message calls against the floor), and draws AES throughput against size;
given bench/sql_bench.py's output, prints and draws the SQL extensions'
rows per second instead.

usage: bench/plot.py RESULTS.json [PLOT.png]
Needs Debian's python3-matplotlib for the plot."""
import json
import sys
from collections import defaultdict


def load(path):
    """Each case's fastest repetition where the run has one ("_min"), else
    its median, else its single run."""
    runs = defaultdict(dict)
    rank = {}
    for b in json.load(open(path))["benchmarks"]:
        aggregate = b.get("aggregate_name") if b.get("run_type") == "aggregate" else "run"
        order = {"min": 0, "median": 1, "run": 2}.get(aggregate)
        if order is None:
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        if rank.get(name, 3) <= order:
            continue
        rank[name] = order
        family, _, rest = name.partition("/")
        runs[family][rest] = b
    return runs


def seconds(b):
    return b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b.get("time_unit", "ns")]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    runs = load(sys.argv[1])
    if "SqlDecryptCLoop" in runs:
        return sql(runs)
    print("AES throughput, Sealwort / OpenSSL (target: 0.95 encrypting, 0.93 decrypting at 64 KiB and 16 MiB)")
    for op in ("Encrypt", "Decrypt"):
        for size, b in runs["SealwortAes" + op].items():
            other = runs["OpenSslAes" + op].get(size)
            if other:
                print(f"  {op:8} {size:>9} B  {int(size) / seconds(b) / 2**20:9.1f} MiB/s"
                      f" vs {int(size) / seconds(other) / 2**20:9.1f}  ratio {seconds(other) / seconds(b):.2f}")
    print("AES throughput, Sealwort's loops / Crypto++ keyed once (its hand-written loops stay where at least 1.10)")
    for op in ("Encrypt", "Decrypt"):
        for size, b in runs["SealwortAes" + op].items():
            other = runs["CryptoppAes" + op].get(size)
            if other:
                print(f"  {op:8} {size:>9} B  ratio {seconds(other) / seconds(b):.2f}")
    print("Message calls, time per call / floor's (target: at most 1.3)")
    for ours, floor in (("SealwortEncryptMessage", "FloorEncryptMessage"),
                        ("SealwortDecryptMessage", "FloorDecryptMessage"),
                        ("SealwortEncryptMessageDefault", "FloorEncryptMessageDefault")):
        for key, b in runs[ours].items():
            if key in runs[floor] and ("threads:" not in key or key.endswith("threads:1")):
                print(f"  {ours[8:]:22} {key.split('/')[0]:>5} B  {seconds(b) / seconds(runs[floor][key]):.2f}")
    for direction, pass_name in (("Encrypt", "BareIconvToUtf8"), ("Decrypt", "BareIconvFromUtf8")):
        print(f"UTF-8 AES {direction.lower()}ion's time beyond the plain form / one bare iconv pass"
              " (target: at most 1.3)")
        for key, b in runs[f"SealwortAes{direction}WithUtf8"].items():
            plain, iconv = runs[f"SealwortAes{direction}PlainText"].get(key), runs[pass_name].get(key)
            if plain and iconv:
                locale = {"0": "Latin-1", "1": "UTF-8"}.get(key.split("/")[0], key)
                print(f"  {locale:8} {(seconds(b) - seconds(plain)) / seconds(iconv):.2f}")
    print("Per-thread throughput with 8 threads / single-threaded (target: at least 0.85)")
    for family in sorted(k for k in runs if "Message" in k):
        for key, b in runs[family].items():
            if key.endswith("threads:8"):
                single = runs[family].get(key.replace("threads:8", "threads:1"))
                if single:
                    # A threaded case's time is the wall time per call of all threads.
                    print(f"  {family:24} {key.split('/')[0]:>5} B  {seconds(single) / seconds(b) / 8:.2f}")

    if len(sys.argv) == 3:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, axes = plt.subplots(1, 2, figsize=(11, 4.2))
        for ax, op in zip(axes, ("Encrypt", "Decrypt")):
            for library, style in (("SealwortAes", "o-"), ("OpenSslAes", "s--")):
                points = sorted((int(size), int(size) / seconds(b)) for size, b in runs[library + op].items())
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


def sql(runs):
    rate = {f"{family}/{key}".split("/")[0] + ("/" + key.split("/")[-1] if "workers" in key else ""):
            1 / seconds(b) for family, cases in runs.items() for key, b in cases.items()
            if not family.startswith("SqlAes")}
    loop, sqlite = rate["SqlDecryptCLoop"], rate["SqlDecryptSqlite"]
    print(f"SQLite decrypting a column / the C loop's rate (target: at least 0.8): {sqlite / loop:.2f}")
    one = rate["SqlDecryptPostgres/workers:1"]
    for workers in (2, 4):
        print(f"PostgreSQL, {workers} workers / 1 (target for 4: at least 3): "
              f"{rate[f'SqlDecryptPostgres/workers:{workers}'] / one:.2f}")
    aes = {f"{family}/{size}": 1 / seconds(b) for family, cases in runs.items()
           if family.startswith("SqlAesEncrypt") for size, b in cases.items()}
    for size in sorted({int(k.split("/")[1]) for k in aes}):
        loop = aes[f"SqlAesEncryptCLoop/{size}"]
        print(f"AES encryption of {size}-byte values, rows/s and the C loop's share:")
        for name, value in sorted(aes.items()):
            if name.endswith(f"/{size}"):
                print(f"  {name.split('/')[0]:34} {value:12.0f}  {value / loop:.2f}")
    if len(sys.argv) == 3:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        fig, ax = plt.subplots(figsize=(7, 3.8))
        names = list(rate)
        ax.barh(names, [rate[n] / 1e6 for n in names])
        ax.set_xlabel("million rows per second, decrypting short messages")
        ax.grid(True, axis="x", alpha=0.3)
        fig.tight_layout()
        fig.savefig(sys.argv[2], dpi=110)
        print("plot written to", sys.argv[2])


if __name__ == "__main__":
    main()
