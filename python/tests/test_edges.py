"""The edge table every front end is held to (tests/data/edges.tsv), through
the module's own functions and its own types: str, bytes, None, int."""
from typing import Callable, Dict, Tuple, Type

import pytest

import edges
import sealwort

# The table's calls as the module offers them, password or key first.
CALLS: Dict[str, Callable[..., object]] = {
    "encrypt": sealwort.encrypt_message_with_password,
    "decrypt": sealwort.decrypt_message_with_password,
    "encrypt_utf8": sealwort.encrypt_message_with_password_utf8,
    "decrypt_utf8": sealwort.decrypt_message_with_password_utf8,
    "encrypt_default": sealwort.encrypt_message,
    "decrypt_default": sealwort.decrypt_message,
    "aes_encrypt": lambda key, data: sealwort.aes_encrypt(data, key),
    "aes_decrypt": lambda key, data: sealwort.aes_decrypt(data, key),
    "aes_encrypt_text": lambda key, text: sealwort.aes_encrypt_utf8(text, key),
    "aes_decrypt_text": lambda key, data: sealwort.aes_decrypt_utf8(data, key),
}
# The calls that take a caller's encoding, as the encoding= argument.
ENCODED = {"encrypt", "decrypt", "encrypt_default", "decrypt_default"}

# Each refusal's reason as the module raises it: the type, and the words
# that tell the reasons apart where they share a type.
REFUSALS: Dict[str, Tuple[Type[BaseException], str]] = {
    "nul": (sealwort.SealwortError, "holds a NUL byte"),
    "not-text": (UnicodeEncodeError, "surrogates not allowed"),
    "encoding": (UnicodeEncodeError, "^(?!.*surrogates not allowed).*can't encode"),
    "type": (TypeError, "must be"),
    "empty": (sealwort.EmptyInputError, "^empty "),
    "damaged": (sealwort.DecryptionError, "^wrong (password|key) or damaged"),
    "limit": (sealwort.LimitError, " bytes; the longest is "),
}

# The fields no Python call can express: a .NET caller's Encoding object.
FOREIGN = {"utf16": "a .NET caller's Encoding.Unicode", "utf32": "a .NET caller's Encoding.UTF32"}


def skipped(row: edges.Row) -> str:
    for argument in row.arguments:
        if argument.kind in FOREIGN:
            return f"{row.case}: {FOREIGN[argument.kind]}, which Python has no form of"
    return ""


def call(row: edges.Row) -> object:
    encodings = {a.kind for a in row.arguments if a.kind == "cp1252"}
    if encodings and row.call not in ENCODED:
        raise AssertionError(f"{row.case}: {row.call} takes no encoding")
    keywords = {"encoding": "cp1252"} if encodings else {}
    return CALLS[row.call](*(a.value for a in row.arguments), **keywords)


def expected(row: edges.Row, got: object) -> object:
    """The row's result in the type the call gives: a text result of a
    call that gives bytes is its UTF-8 form."""
    assert row.result is not None
    value = row.result.value
    if isinstance(got, bytes) and isinstance(value, str):
        return value.encode("utf-8")
    return value


def case(row: edges.Row) -> str:
    return row.case


@pytest.mark.parametrize("row", edges.rows(), ids=case)
def test_each_edge_row_gives_its_outcome(row: edges.Row) -> None:
    reason = skipped(row)
    if reason:
        pytest.skip(reason)
    if row.result is not None:
        got = call(row)
        assert got == expected(row, got)
        return
    error, words = REFUSALS[row.reason]
    with pytest.raises(error, match=words) as raised:
        call(row)
    # A refusal of one reason is never a subclass that means another.
    for other, (other_error, _) in REFUSALS.items():
        if other != row.reason and other_error is not error and issubclass(other_error, error):
            assert not isinstance(raised.value, other_error), f"{row.reason} raised as {other}"


def test_the_table_has_every_call_and_reason() -> None:
    rows = edges.rows()
    assert {row.call for row in rows} <= set(CALLS)
    assert {row.reason for row in rows if row.result is None} == set(REFUSALS)
    assert len(rows) >= 50


@pytest.mark.parametrize("encoding", ["utf-16-le", "utf-16", "utf-32-le", "utf-32"])
def test_the_skipped_rows_inputs_through_the_encoding_argument_are_refused(encoding: str) -> None:
    """What the utf16: and utf32: rows hold, as a Python caller can pass it."""
    for arguments in (("password", "Hello, world"), ("pw", "Hello")):
        with pytest.raises(sealwort.SealwortError, match="^password holds a NUL byte"):
            sealwort.encrypt_message_with_password(*arguments, encoding=encoding)
        with pytest.raises(sealwort.SealwortError, match="^message holds a NUL byte"):
            sealwort.encrypt_message_with_password(b"password", arguments[1], encoding=encoding)
