"""Re-encrypts (or decrypts) a column of Sealwort message ciphertexts in a
PostgreSQL table on a Dask cluster, reading the table in ranges of its
integer key, one task a range.

    python3 dask_rekey_postgresql.py --dsn 'host=db.example dbname=app' \\
        --table notes --key id --column note --old-password-file old.txt \\
        [--new-password-file new.txt] [--encoding cp1252] [--ranges 64] \\
        [--scheduler tcp://10.0.0.5:8786]

Each task reads its range, opens each row with dask_rekey.open_one and
writes two new columns, COLUMN_new (the new ciphertext, or the plaintext
without --new-password-file) and COLUMN_error (NULL, or the reason the row
was refused), in one UPDATE and one transaction.  The source column is
never written, so a task Dask runs again gives the same result; swap the
columns once the counts are right.  The count of refused rows is printed,
and the exit status is 1 when there are any.
"""
import argparse
import sys
from typing import List, Optional, Tuple

import dask
import psycopg2
from distributed import Client, LocalCluster
from psycopg2 import sql

from dask_rekey import open_one, password


def names(table: str, key: str, column: str) -> "dict[str, sql.Identifier]":
    """The identifiers, quoted as identifiers: a name given on the command
    line can never become SQL."""
    return {"table": sql.Identifier(*table.split(".")), "key": sql.Identifier(key),
            "column": sql.Identifier(column), "new": sql.Identifier(column + "_new"),
            "error": sql.Identifier(column + "_error")}


def prepare(dsn: str, table: str, key: str, column: str, ranges: int) -> List[Tuple[int, int]]:
    """Adds the two columns where missing; the key's ranges, [low, high)."""
    with psycopg2.connect(dsn) as connection, connection.cursor() as cursor:
        cursor.execute(sql.SQL("ALTER TABLE {table} ADD COLUMN IF NOT EXISTS {new} text, "
                               "ADD COLUMN IF NOT EXISTS {error} text").format(
                                   **names(table, key, column)))
        cursor.execute(sql.SQL("SELECT min({key}), max({key}) FROM {table}").format(
            **names(table, key, column)))
        low, high = cursor.fetchone()
    connection.close()
    if low is None:
        return []
    step = max(1, -(-(high - low + 1) // ranges))
    return [(start, min(start + step, high + 1)) for start in range(low, high + 1, step)]


def open_range(dsn: str, table: str, key: str, column: str, bounds: Tuple[int, int],
               old: bytes, new: Optional[bytes], encoding: str) -> int:
    """One range, read, opened and written back in one transaction; gives
    its number of refused rows.  A NULL in the column stays NULL."""
    identifiers = names(table, key, column)
    with psycopg2.connect(dsn) as connection, connection.cursor() as cursor:
        cursor.execute(sql.SQL("SELECT {key}, {column} FROM {table} WHERE {key} >= %s "
                               "AND {key} < %s AND {column} IS NOT NULL").format(**identifiers),
                       bounds)
        keys, values, errors = [], [], []
        for row_key, ciphertext in cursor:
            value, reason = open_one(ciphertext, old, new, encoding)
            keys.append(row_key)
            values.append(None if reason else value)
            errors.append(reason or None)
        cursor.execute(sql.SQL("UPDATE {table} AS t SET {new} = v.value, {error} = v.error "
                               "FROM unnest(%s::bigint[], %s::text[], %s::text[]) "
                               "AS v(key, value, error) "
                               "WHERE t.{key} = v.key").format(**identifiers),
                       (keys, values, errors))
    connection.close()
    return sum(1 for reason in errors if reason)


def run(dsn: str, table: str, key: str, column: str, old: bytes, new: Optional[bytes],
        encoding: str = "utf-8", ranges: int = 64) -> int:
    """The job on the current Dask client; gives the number of refused rows."""
    tasks = [dask.delayed(open_range, pure=False)(dsn, table, key, column, bounds, old, new,
                                                  encoding)
             for bounds in prepare(dsn, table, key, column, ranges)]
    return sum(dask.compute(*tasks))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--dsn", required=True, help="libpq's connection string, no password in it")
    parser.add_argument("--table", required=True)
    parser.add_argument("--key", required=True, help="an integer column, unique")
    parser.add_argument("--column", required=True)
    parser.add_argument("--old-password-file", required=True)
    parser.add_argument("--new-password-file", help="without it, the plaintext is written")
    parser.add_argument("--encoding", default="utf-8", help="the plaintext's (default utf-8)")
    parser.add_argument("--ranges", type=int, default=64)
    parser.add_argument("--scheduler", help="a Dask scheduler's address")
    args = parser.parse_args()
    old = password(args.old_password_file)
    new = password(args.new_password_file) if args.new_password_file else None
    cluster = None if args.scheduler else LocalCluster(dashboard_address=None)
    with Client(args.scheduler or cluster):
        refused = run(args.dsn, args.table, args.key, args.column, old, new, args.encoding,
                      args.ranges)
    if cluster is not None:
        cluster.close()
    print(f"{refused} rows refused: their reasons are in {args.column}_error")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
