"""The shared edge table (tests/data/edges.tsv) as SQL calls: each row as
the function both extensions give for its call, its arguments as text,
bytes or NULL, and its outcome; or the reason the row cannot be written in
SQL, by which the harness skips it by name."""
import pathlib
import re
from typing import List, NamedTuple, Optional, Tuple

TABLE = pathlib.Path(__file__).resolve().parents[1] / "data" / "edges.tsv"

# A refusal's words in the extensions' errors.
REASONS = {
    "nul": "holds a NUL byte",
    "empty": "empty ",
    "damaged": "wrong ",
    "limit": "; the longest is ",
    "type": "does not exist",  # PostgreSQL: no function takes a number there
}


class Unwritable(Exception):
    """A field SQL cannot express."""


class Row(NamedTuple):
    case: str
    function: str
    arguments: Tuple[object, ...]  # str (text), bytes (BLOB/bytea), None (NULL) or int
    ok: bool
    result: object  # the value, or the refusal's reason
    skip: Optional[str]


_ESCAPE = re.compile(r"\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|0|t|n|\\)")


def text(field: str) -> str:
    def one(match: "re.Match[str]") -> str:
        e = match.group(1)
        if e[0] in "uU":
            return chr(int(e[1:], 16))
        return {"0": "\0", "t": "\t", "n": "\n", "\\": "\\"}[e]
    value = _ESCAPE.sub(one, field)
    try:
        value.encode("utf-8")
    except UnicodeEncodeError:
        raise Unwritable("a lone surrogate has no UTF-8 form, and SQL text is UTF-8")
    return value


def value(field: str) -> object:
    if field == "none":
        return None
    if field == "empty":
        return ""
    kind, _, rest = field.partition(":")
    if kind == "str":
        return text(rest)
    if kind == "hex":
        return bytes.fromhex(rest)
    if kind == "int":
        return int(rest)
    if kind in ("utf16", "utf32", "cp1252"):
        raise Unwritable(f"{kind}: a caller's own encoding, which SQL text has no way to name")
    raise ValueError(f"edges.tsv: unknown field {field!r}")


def sql_call(call: str, first: object, second: object, ok: bool,
             result: object) -> Tuple[str, Tuple[object, ...]]:
    """The function and its SQL arguments (input first, then the password
    or key) for a C call (password or key first)."""
    bytes_in = isinstance(second, bytes)
    if call in ("encrypt", "encrypt_utf8"):
        # A password given as bytes goes with the message's UTF-8 bytes: the
        # text form takes a text password only (PostgreSQL).
        if isinstance(first, bytes) and isinstance(second, str):
            return "sealwort_encrypt_bytes", (second.encode("utf-8"), first)
        return ("sealwort_encrypt_bytes" if bytes_in else "sealwort_encrypt"), (second, first)
    if call in ("decrypt", "decrypt_utf8"):
        name = "sealwort_decrypt_bytes" if ok and isinstance(result, bytes) else "sealwort_decrypt"
        return name, (second, first)
    if call == "encrypt_default":
        return ("sealwort_encrypt_bytes" if isinstance(first, bytes) else "sealwort_encrypt"), \
            (first,)
    if call == "decrypt_default":
        return "sealwort_decrypt", (first,)
    if call == "aes_encrypt":
        return ("sealwort_aes_encrypt" if bytes_in or second is None
                else "sealwort_aes_encrypt_text"), (second, first)
    if call == "aes_decrypt":
        return "sealwort_aes_decrypt", (second, first)
    if call == "aes_encrypt_text":
        return "sealwort_aes_encrypt_text", (second, first)
    if call == "aes_decrypt_text":
        return "sealwort_aes_decrypt_text", (second, first)
    raise ValueError(f"edges.tsv: unknown call {call!r}")


def rows() -> List[Row]:
    table = []
    for line in TABLE.read_text(encoding="utf-8").splitlines():
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        case, call, outcome = fields[:3]
        args = (fields[3:] + ["", ""])[:2]
        kind, _, rest = outcome.partition(":")
        ok = kind == "ok"
        try:
            first = value(args[0])
            second = value(args[1]) if args[1] != "" else None
            result: object = value(rest) if ok else rest
        except Unwritable as why:
            table.append(Row(case, call, (), ok, rest, str(why)))
            continue
        if call.endswith("_default") and args[1] == "":
            second = None
        function, arguments = sql_call(call, first, second, ok, result)
        if call.endswith("_default"):
            arguments = arguments[:1]
        table.append(Row(case, function, arguments, ok, result, None))
    return table


def expected_error(row: Row) -> Optional[str]:
    """The words a refusal's error holds (None: a SQL NULL stands for it)."""
    if any(a is None for a in row.arguments):
        return None
    return REASONS.get(str(row.result), str(row.result))
