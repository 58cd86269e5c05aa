"""The call contract (tests/data/contract.tsv) for the Python harnesses:
SEALWORT_CONTRACT names the build's own copy, whose default-passphrase
rows are that build's."""
import os
import pathlib
from typing import Dict, List, NamedTuple, Tuple

PATH = pathlib.Path(os.environ.get("SEALWORT_CONTRACT") or
                    pathlib.Path(__file__).resolve().parents[1] / "data" / "contract.tsv")


def value(field: str) -> bytes:
    return bytes.fromhex(field[4:]) if field.startswith("hex:") else field.encode("utf-8")


class Row(NamedTuple):
    kind: str
    name: str  # the function, the verdict's case or the setting
    result: bytes  # the answer, the verdict's outcome or the refusal's reason
    arguments: Tuple[bytes, ...]


def rows(kind: str) -> List[Row]:
    found = []
    for line in PATH.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if fields[0] == kind:
            found.append(Row(fields[0], fields[1], value(fields[2]),
                             tuple(value(f) for f in fields[3:])))
    return found


def settings() -> Dict[str, str]:
    return {row.name: row.result.decode() for row in rows("setting")}


class Verdict(NamedTuple):
    case: str
    ciphertext: str
    password: str
    plaintext: "bytes | None"  # None: refused


def verdicts() -> List[Verdict]:
    return [Verdict(r.name, r.arguments[0].decode(), r.arguments[1].decode(),
                    r.arguments[2] if r.result == b"ok" else None) for r in rows("verdict")]
