"""The edge table (tests/data/edges.tsv) for the Python harnesses: its rows,
with their fields parsed into the values a Python caller passes."""
import pathlib
import re
from typing import List, NamedTuple, Optional, Tuple

PATH = pathlib.Path(__file__).resolve().parents[1] / "data" / "edges.tsv"

_ESCAPE = re.compile(r"\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|0|t|n|\\)")
_SIMPLE = {"0": "\0", "t": "\t", "n": "\n", "\\": "\\"}


def _unit(match: "re.Match[str]") -> str:
    escape = match.group(1)
    return _SIMPLE.get(escape) or chr(int(escape[1:], 16))


def text(escaped: str) -> str:
    """TEXT with its escapes; \\uXXXX is one UTF-16 code unit, so a high and
    a low one in a row make one character, and one alone stays a lone
    surrogate, as a str can hold it."""
    units = _ESCAPE.sub(_unit, escaped)
    return re.sub("[\ud800-\udbff][\udc00-\udfff]", lambda pair: chr(
        0x10000 + ((ord(pair.group()[0]) - 0xD800) << 10) + ord(pair.group()[1]) - 0xDC00), units)


class Field(NamedTuple):
    kind: str  # str, hex, utf16, utf32, cp1252, none, int, empty
    value: object  # str, bytes, int or None


def field(raw: str) -> Field:
    if raw in ("none", "empty"):
        return Field(raw, None if raw == "none" else "")
    kind, _, rest = raw.partition(":")
    if kind == "hex":
        return Field(kind, bytes.fromhex(rest))
    if kind == "int":
        return Field(kind, int(rest))
    if kind in ("str", "utf16", "utf32", "cp1252"):
        return Field(kind, text(rest))
    raise ValueError(f"{PATH}: unknown field {raw!r}")


class Row(NamedTuple):
    case: str
    call: str
    result: Optional[Field]  # None: a refusal
    reason: str  # the refusal's reason, "" for success
    arguments: Tuple[Field, ...]


def rows() -> List[Row]:
    found = []
    for number, line in enumerate(PATH.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 5:
            raise ValueError(f"{PATH}:{number}: {len(fields)} fields, not 5")
        case, call, outcome, first, second = fields
        arguments = (field(first),) + ((field(second),) if second else ())
        if outcome.startswith("ok:"):
            found.append(Row(case, call, field(outcome[3:]), "", arguments))
        elif outcome.startswith("refused:"):
            found.append(Row(case, call, None, outcome[len("refused:"):], arguments))
        else:
            raise ValueError(f"{PATH}:{number}: unknown outcome {outcome!r}")
    return found
