"""Decrypts a column of Sealwort message ciphertexts in CSV files on a Dask
cluster, and re-encrypts it under a new password or writes the plaintext.

    python3 dask_rekey.py --input 'legacy/*.csv' --output rekeyed/ --column note \\
        --old-password-file old.txt [--new-password-file new.txt] \\
        [--encoding cp1252] [--scheduler tcp://10.0.0.5:8786]

Each input file is one partition.  Every row comes out: re-encrypted (or
decrypted), with an empty "error" column, or as it came in, with the reason
it was refused in "error".  The count of refused rows is printed, and the
exit status is 1 when there are any.  Without --scheduler a LocalCluster of
this machine's cores runs the job.
"""
import argparse
import os
import pathlib
import sys
from typing import Optional, Tuple

import dask
import dask.dataframe as dd
import pandas as pd
from distributed import Client, LocalCluster

import sealwort


def open_one(ciphertext: str, old: bytes, new: Optional[bytes],
             encoding: str) -> Tuple[str, str]:
    """(the new ciphertext, or the plaintext when new is None; "") where the
    row decrypts, else (the ciphertext as it was, the reason).  The message
    check finds damaged rows and most wrong passwords; a wrong password that
    passes it gives bytes that are seldom text in the column's encoding."""
    try:
        plain = sealwort.decrypt_message_with_password(old, ciphertext)
        text = plain.decode(encoding)
    except sealwort.SealwortError as error:
        return ciphertext, str(error)
    except UnicodeDecodeError as error:
        return ciphertext, f"not {encoding} text: {error.reason} at byte {error.start}"
    if new is None:
        return text, ""
    return sealwort.encrypt_message_with_password(new, plain), ""


def open_partition(frame: pd.DataFrame, column: str, old: bytes, new: Optional[bytes],
                   encoding: str) -> pd.DataFrame:
    """One partition: the column opened row by row, and an "error" column."""
    opened = [open_one(value, old, new, encoding) for value in frame[column]]
    return frame.assign(**{column: [value for value, _ in opened],
                           "error": [reason for _, reason in opened]})


def run(pattern: str, output: str, column: str, old: bytes, new: Optional[bytes],
        encoding: str = "utf-8") -> int:
    """The job on the current Dask client: reads the files matching pattern,
    writes output/part-N.csv, gives the number of refused rows."""
    # Every value as a string, an empty cell as "" (refused as "empty
    # ciphertext"), never NaN; one partition per file.
    frames = dd.read_csv(pattern, dtype=str, keep_default_na=False, blocksize=None)
    opened = frames.map_partitions(open_partition, column, old, new, encoding,
                                   meta=frames._meta.assign(error=""))
    written = opened.to_csv(os.path.join(output, "part-*.csv"), index=False, compute=False)
    refused = (opened["error"] != "").sum()
    # One pass over the data: the files and the count share the partitions,
    # which the graph's optimisation would fuse into two chains of their own.
    _, count = dask.compute(written, refused, optimize_graph=False)
    return int(count)


def password(path: str) -> bytes:
    """A password file's first line, as bytes: the legacy application's own
    bytes, in whatever code page it used."""
    return pathlib.Path(path).read_bytes().split(b"\n")[0].rstrip(b"\r")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--input", required=True, help="a glob of CSV files")
    parser.add_argument("--output", required=True, help="a folder for part-N.csv")
    parser.add_argument("--column", required=True)
    parser.add_argument("--old-password-file", required=True)
    parser.add_argument("--new-password-file", help="without it, the plaintext is written")
    parser.add_argument("--encoding", default="utf-8", help="the plaintext's (default utf-8)")
    parser.add_argument("--scheduler", help="a Dask scheduler's address")
    args = parser.parse_args()
    old = password(args.old_password_file)
    new = password(args.new_password_file) if args.new_password_file else None
    cluster = None if args.scheduler else LocalCluster(dashboard_address=None)
    with Client(args.scheduler or cluster):
        refused = run(args.input, args.output, args.column, old, new, args.encoding)
    if cluster is not None:
        cluster.close()
    print(f"{refused} rows refused: their reasons are in the error column under {args.output}")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
