"""What both extensions' tests share: the functions as the C header
describes them, and the answers the library itself gives (through the
Python module) for each, so that every SQL function is held to the C
library's result."""
import functools
import pathlib
import re
from typing import Callable, Dict, List, Optional, Tuple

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
        add("sealwort_reencrypt", (c2, "pw", "n\u00e9w"),
            sealwort.encrypt_message_with_password_utf8("n\u00e9w", m))
        add("sealwort_try_reencrypt", (c2, "pw", "n\u00e9w"),
            sealwort.encrypt_message_with_password_utf8("n\u00e9w", m))
        add("sealwort_reencrypt", (b2, b"p\xe4ss", b"n\xe9w"),
            sealwort.encrypt_message_with_password(b"n\xe9w", latin1))
        add("sealwort_try_reencrypt", (b2, b"p\xe4ss", b"n\xe9w"),
            sealwort.encrypt_message_with_password(b"n\xe9w", latin1))
        # A text password or key is its UTF-8 form in every function.
        p_text = "p\u00e4ss"
        b3 = sealwort.encrypt_message_with_password(_utf8(p_text), latin1)
        add("sealwort_encrypt_bytes", (latin1, p_text), b3)
        add("sealwort_decrypt_bytes", (b3, p_text), latin1)
        add("sealwort_try_decrypt_bytes", (b3, p_text), latin1)
        k_text = "cl\u00e9 \u65e5"
        a_text = sealwort.aes_encrypt(raw, _utf8(k_text))
        add("sealwort_aes_encrypt", (raw, k_text), a_text)
        add("sealwort_aes_decrypt", (a_text, k_text), raw)
        add("sealwort_try_aes_decrypt", (a_text, k_text), raw)
        add("sealwort_aes_encrypt_text", (m, k_text), a_text)
        add("sealwort_aes_decrypt_text", (a_text, k_text), m)
        add("sealwort_try_aes_decrypt_text", (a_text, k_text), m)
        # The verdict, whatever the plaintext's characters.
        add("sealwort_passes_check", (c1,), True)
        add("sealwort_passes_check", (c2, "pw"), True)
        add("sealwort_passes_check", (c2, "other-pw-123"), False)
        add("sealwort_passes_check", (b2, b"p\xe4ss"), True)
        add("sealwort_passes_check", (b3, p_text), True)
    add("sealwort_passes_check", ("", "pw"), False)
    add("sealwort_passes_check", ("x4io",), False)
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
    ("sealwort_aes_decrypt_text", (b"", KEY), "empty ciphertext"),
    ("sealwort_encrypt", ("message", ""), "empty password"),
    ("sealwort_encrypt", ("",), "empty message"),
    ("sealwort_decrypt", ("", "pw"), "empty ciphertext"),
    ("sealwort_aes_encrypt", (b"data", b"k" * 33), "key is 33 bytes; the longest is 32"),
    ("sealwort_reencrypt", ("x4io", "pw", "new"), "wrong password or damaged message"),
    ("sealwort_reencrypt", (sealwort.encrypt_message_with_password("old", "text"), "old", ""),
     "empty new password"),
    ("sealwort_aes_decrypt_text", (sealwort.aes_encrypt(b"a\x00b", KEY), KEY),
     "the decrypted text holds a NUL byte, which text cannot hold; sealwort_aes_decrypt gives it"
     " as bytes"),
]


# The encoding table: values stored in a table beside a non-empty column,
# through every function that takes or gives text, with the answer the C
# library gives.  Each case: (name, arguments, answer), where the answer is
# the value, or Refused(reason) for an error (NULL from the try_ twin).
# Text arguments are ones every database encoding of the table can store.
class Refused(str):
    pass


NEIGHBOUR = "4111-1111-1111-1111 Confidential note"
NUL_TEXT = b"a\x00b"


def _utf8(text: str) -> bytes:
    return text.encode("utf-8")


@functools.lru_cache(maxsize=None)
def encoding_cases() -> List[Tuple[str, Tuple[object, ...], object]]:
    s = sealwort
    hello, cafe = "hello", "caf\u00e9"
    c_hello = s.encrypt_message_with_password(b"pw", b"hello")
    c_cafe = s.encrypt_message_with_password(_utf8("p\u00e4ss"), _utf8(cafe))
    c_japanese = s.encrypt_message(_utf8("\u65e5\u672c"))
    c_repaired = s.encrypt_message(b"a\xe2z")
    nul = s.aes_encrypt(NUL_TEXT, KEY)
    cases: List[Tuple[str, Tuple[object, ...], object]] = []
    for name in ("sealwort_encrypt", "sealwort_encrypt_bytes"):
        as_bytes = name.endswith("_bytes")
        for message in ("", hello, cafe):
            value: object = _utf8(message) if as_bytes else message
            answer: object = (s.encrypt_message(_utf8(message)) if message
                              else Refused("empty message"))
            cases.append((name, (value,), answer))
            answer = (s.encrypt_message_with_password(b"pw", _utf8(message)) if message
                      else Refused("empty message"))
            cases.append((name, (value, b"pw" if as_bytes else "pw"), answer))
        cases.append((name, (_utf8(hello) if as_bytes else hello, b"" if as_bytes else ""),
                      Refused("empty password")))
    for prefix in ("sealwort_", "sealwort_try_"):
        decrypt, decrypt_bytes = prefix + "decrypt", prefix + "decrypt_bytes"
        cases += [
            (decrypt, (c_hello, "pw"), hello),
            (decrypt, (c_cafe, "p\u00e4ss"), cafe),
            (decrypt, (c_hello, ""), Refused("empty password")),
            (decrypt, ("",), Refused("empty ciphertext")),
            (decrypt, (c_japanese,), "\u65e5\u672c"),
            (decrypt, (c_repaired,), "a\ufffdz"),
            (decrypt, (c_hello, "wrong-password"), Refused("wrong password or damaged message")),
            (decrypt_bytes, (c_hello, b"pw"), b"hello"),
            (decrypt_bytes, (c_repaired,), b"a\xe2z"),
            (decrypt_bytes, ("",), Refused("empty ciphertext")),
            (prefix + "aes_decrypt_text", (s.aes_encrypt(b"", KEY), KEY), ""),
            (prefix + "aes_decrypt_text", (s.aes_encrypt(_utf8(cafe), KEY), KEY), cafe),
            (prefix + "aes_decrypt_text", (s.aes_encrypt(b"\xff", KEY), KEY), "\ufffd"),
            (prefix + "aes_decrypt_text", (nul, KEY), Refused(
                "the decrypted text holds a NUL byte, which text cannot hold; "
                f"{prefix}aes_decrypt gives it as bytes")),
            (prefix + "reencrypt", (c_hello, "pw", "n\u00e9w"),
             s.encrypt_message_with_password(_utf8("n\u00e9w"), b"hello")),
            (prefix + "reencrypt", (c_repaired, b"x", b"y"),
             Refused("wrong password or damaged message")),
            (prefix + "reencrypt", (c_hello, "pw", ""), Refused("empty new password")),
        ]
    for data in ("", hello, cafe):
        cases.append(("sealwort_aes_encrypt_text", (data, KEY), s.aes_encrypt(_utf8(data), KEY)))
    cases.append(("sealwort_aes_encrypt_text", (hello, b""), s.aes_encrypt(b"hello", b"")))
    return cases


def in_encoding(name: str, answer: object, codec: Optional[str], database: str) -> object:
    """The answer in a database whose text is `codec` (None: any bytes): a
    decrypted text it cannot hold is refused, naming the bytes form."""
    if codec is None or not isinstance(answer, str) or isinstance(answer, Refused):
        return answer
    try:
        answer.encode(codec)
    except UnicodeEncodeError:
        bytes_form = ("sealwort_try_decrypt_bytes" if "try_" in name else "sealwort_decrypt_bytes") \
            if "aes" not in name else ("sealwort_try_aes_decrypt" if "try_" in name
                                       else "sealwort_aes_decrypt")
        return Refused(f"the decrypted text has no form in the database encoding {database}; "
                       f"{bytes_form} gives it as bytes")
    return answer


def confused_password(old: str, message: bytes) -> str:
    """A tenant password whose ciphertexts of `message`'s length the check
    takes for ones under `old`: the false accepts a rekey must survive."""
    for n in range(100000):
        tenant = f"tenant-{n}"
        c = sealwort.encrypt_message_with_password(tenant, message)
        plain = sealwort.decrypt_message_with_password(old, c, check=False)
        if plain != message and len(plain) == len(message):
            return tenant
    raise AssertionError("no password pair the check confuses")
