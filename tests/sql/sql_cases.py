"""What both extensions' tests share: the functions as the C header
describes them, and the answers the library itself gives (through the
Python module) for each, so that every SQL function is held to the C
library's result."""
import functools
import pathlib
import re
from typing import Callable, Dict, List, Tuple

import sealwort

ROOT = pathlib.Path(__file__).resolve().parents[2]


@functools.lru_cache(maxsize=None)
def functions() -> List[Tuple[str, int]]:
    """(name, arity) of every SQL function, from sql/common/sql_functions.h."""
    header = (ROOT / "sql" / "common" / "sql_functions.h").read_text()
    return [(name, int(arity)) for name, arity in
            re.findall(r"X\((sealwort_\w+), \w+, (\d)", header)]


MESSAGES = ["Hello, world", "Gr\u00fc\u00dfe, caf\u00e9", "\u65e5\u672c\u8a9e \U0001f600", "x" * 300]
KEY = b"0123456789abcdef"

# name -> (SQL arguments, the library's answer) for each case.
Oracle = Callable[[], List[Tuple[Tuple[object, ...], object]]]


@functools.lru_cache(maxsize=None)
def known_answers() -> Dict[Tuple[str, int], List[Tuple[Tuple[object, ...], object]]]:
    answers: Dict[Tuple[str, int], List[Tuple[Tuple[object, ...], object]]] = {}

    def add(name: str, arguments: Tuple[object, ...], answer: object) -> None:
        answers.setdefault((name, len(arguments)), []).append((arguments, answer))

    for m in MESSAGES:
        raw = m.encode("utf-8")
        c1 = sealwort.encrypt_message_utf8(m)
        c2 = sealwort.encrypt_message_with_password_utf8("pw", m)
        add("sealwort_encrypt", (m,), c1)
        add("sealwort_encrypt", (m, "pw"), c2)
        add("sealwort_decrypt", (c1,), m)
        add("sealwort_decrypt", (c2, "pw"), m)
        add("sealwort_try_decrypt", (c1,), m)
        add("sealwort_try_decrypt", (c2, "pw"), m)
        latin1 = m.encode("latin-1", "replace")
        b1 = sealwort.encrypt_message(latin1)
        b2 = sealwort.encrypt_message_with_password(b"p\xe4ss", latin1)
        add("sealwort_encrypt_bytes", (latin1,), b1)
        add("sealwort_encrypt_bytes", (latin1, b"p\xe4ss"), b2)
        add("sealwort_decrypt_bytes", (b1,), latin1)
        add("sealwort_decrypt_bytes", (b2, b"p\xe4ss"), latin1)
        add("sealwort_try_decrypt_bytes", (b1,), latin1)
        add("sealwort_try_decrypt_bytes", (b2, b"p\xe4ss"), latin1)
        a = sealwort.aes_encrypt(raw, KEY)
        add("sealwort_aes_encrypt", (raw, KEY), a)
        add("sealwort_aes_decrypt", (a, KEY), raw)
        add("sealwort_try_aes_decrypt", (a, KEY), raw)
        add("sealwort_aes_encrypt_text", (m, KEY), sealwort.aes_encrypt_utf8(m, KEY))
        add("sealwort_aes_decrypt_text", (a, KEY), m)
        add("sealwort_try_aes_decrypt_text", (a, KEY), m)
    # Ill-formed UTF-8 comes back as the library repairs it.
    bad = sealwort.aes_encrypt(b"a\xe2z", b"")
    add("sealwort_aes_decrypt_text", (bad, b""), "a\ufffdz")
    add("sealwort_decrypt", (sealwort.encrypt_message(b"a\xe2z"),), "a\ufffdz")
    return answers


# Calls that must fail: (name, arguments, reason); the try_ twin of a
# decryption gives NULL instead.
FAILURES: List[Tuple[str, Tuple[object, ...], str]] = [
    ("sealwort_decrypt", ("x4io", "pw"), "wrong password or damaged message"),
    ("sealwort_decrypt", ("!!!",), "wrong password or damaged message"),
    ("sealwort_decrypt", (sealwort.encrypt_message_with_password("right", "text"), "other-pw-123"),
     "wrong password or damaged message"),
    ("sealwort_decrypt_bytes", ("x4io", b"pw"), "wrong password or damaged message"),
    ("sealwort_aes_decrypt", (b"x" * 15, KEY), "wrong key or damaged ciphertext"),
    ("sealwort_aes_decrypt", (sealwort.aes_encrypt(b"data", b"right"), b"wrong key!"),
     "wrong key or damaged ciphertext"),
    ("sealwort_aes_decrypt_text", (b"", KEY), "wrong key or damaged ciphertext"),
    ("sealwort_encrypt", ("message", ""), "empty password"),
    ("sealwort_encrypt", ("",), "empty message"),
    ("sealwort_decrypt", ("", "pw"), "empty ciphertext"),
    ("sealwort_aes_encrypt", (b"data", b"k" * 33), "key is 33 bytes; the longest is 32"),
]
