"""The module against the C library called through ctypes directly, over
random inputs: texts with a leading BOM, non-ASCII and whitespace inside
ciphertexts, ill-formed UTF-8, wrong passwords, str and bytes keys.  The
library's UTF-8 forms are called in a UTF-8 locale, where their local code
page is UTF-8 itself."""
import ctypes
import locale
import random
from typing import Callable, Iterator, List, Optional, Tuple

import pytest

import sealwort
from sealwort import _native

CASES = 100_000

_library = ctypes.CDLL(_native.path)
_out = ctypes.POINTER(ctypes.c_void_p)
_length = ctypes.POINTER(ctypes.c_int32)
for _name, _argtypes in {
        "EncryptMessage": [ctypes.c_char_p, _out], "DecryptMessage": [ctypes.c_char_p, _out],
        "EncryptMessageWithPassword": [ctypes.c_char_p, ctypes.c_char_p, _out],
        "DecryptMessageWithPassword": [ctypes.c_char_p, ctypes.c_char_p, _out],
        "EncryptMessageWithPasswordAndUTF8": [ctypes.c_char_p, ctypes.c_char_p, _out],
        "DecryptMessageWithPasswordAndUTF8": [ctypes.c_char_p, ctypes.c_char_p, _out],
        "AES_Encrypt": [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32, _out,
                        _length],
        "AES_Decrypt": [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32, _out,
                        _length],
        "AES_EncryptWithUTF8": [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                _out, _length],
        "AES_DecryptWithUTF8": [ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
                                _out, _length]}.items():
    getattr(_library, "Sealwort_" + _name).argtypes = _argtypes
_library.Sealwort_FreeBuffer.argtypes = [ctypes.c_void_p]


def c_text(name: str, *arguments: bytes) -> Optional[bytes]:
    out = ctypes.c_void_p()
    if getattr(_library, "Sealwort_" + name)(*arguments, ctypes.byref(out)) != 1:
        return None
    try:
        return ctypes.string_at(out)
    finally:
        _library.Sealwort_FreeBuffer(out)


def c_bytes(name: str, data: bytes, key: bytes) -> Optional[bytes]:
    out, length = ctypes.c_void_p(), ctypes.c_int32()
    if getattr(_library, "Sealwort_" + name)(data, len(data), key, len(key), ctypes.byref(out),
                                             ctypes.byref(length)) != 1:
        return None
    try:
        return ctypes.string_at(out, length.value)
    finally:
        _library.Sealwort_FreeBuffer(out)


# Characters to build texts from: ASCII, Latin-1, CJK, a supplementary
# character, a combining mark, U+FFFD and the BOM itself.
POOL = list("abcXYZ019 ,.!\t") + ["\u00e9", "\u00ff", "\u20ac", "\u65e5", "\U0001f600", "\u0301",
                                   "\ufffd", "\ufeff", "\u00a0", "\u2028"]
NOISE = ["\u00e9", "\u65e5", " ", "\t", "\n", "!", "\ufeff", "\u00a0", "-", "_", "="]


def text(rng: random.Random, shortest: int = 1) -> str:
    body = "".join(rng.choice(POOL) for _ in range(rng.randint(shortest, 24)))
    # One text in four starts with a BOM, which must be kept both ways.
    return ("\ufeff" + body) if rng.random() < 0.25 else body


def damaged(rng: random.Random, ciphertext: str) -> str:
    """The ciphertext with non-ASCII, whitespace or other noise put in, cut,
    or with a character changed, or left as it is."""
    choice = rng.randrange(4)
    characters = list(ciphertext)
    if choice == 0:
        for _ in range(rng.randint(1, 4)):
            characters.insert(rng.randint(0, len(characters)), rng.choice(NOISE))
    elif choice == 1 and len(characters) > 1:
        characters = characters[:rng.randint(1, len(characters) - 1)]
    elif choice == 2:
        characters[rng.randrange(len(characters))] = rng.choice("AZaz09+/\u00e9")
    return "".join(characters)


def decrypted(call: Callable[[], object]) -> object:
    try:
        return call()
    except sealwort.DecryptionError:
        return None


def message_cases(rng: random.Random) -> Iterator[Tuple[str, object, object]]:
    """(what, the module's answer, the library's) for one random input of
    each message call."""
    password, message = text(rng), text(rng)
    p, m = password.encode(), message.encode()
    ciphertext = sealwort.encrypt_message_with_password(password, message)
    yield "encrypt", ciphertext.encode(), c_text("EncryptMessageWithPassword", p, m)
    yield ("encrypt_utf8", sealwort.encrypt_message_with_password_utf8(password, message).encode(),
           c_text("EncryptMessageWithPasswordAndUTF8", p, m))
    yield ("encrypt_default", sealwort.encrypt_message(message).encode(),
           c_text("EncryptMessage", m))
    # The right password, or another one; the ciphertext perhaps damaged.
    under = password if rng.random() < 0.7 else text(rng)
    given = damaged(rng, ciphertext)
    u, g = under.encode(), given.encode()
    raw = c_text("DecryptMessageWithPassword", u, g)
    yield "decrypt", sealwort.decrypt_message_with_password(under, given, check=False), raw
    checked = decrypted(lambda: sealwort.decrypt_message_with_password(under, given))
    yield "decrypt checked", checked if checked is None else raw, checked
    if under == password and given == ciphertext:
        yield "decrypt round trip", checked, m
    yield ("decrypt_utf8",
           sealwort.decrypt_message_with_password_utf8(under, given, check=False).encode(),
           c_text("DecryptMessageWithPasswordAndUTF8", u, g))
    # Bytes that are not UTF-8, given back as U+FFFD per maximal subpart.
    raw_message = bytes(rng.choice([0x41, 0x80, 0xbf, 0xc3, 0xe0, 0xed, 0xf0, 0xf4, 0xff, 0xa9])
                        for _ in range(rng.randint(1, 12)))
    bytes_ciphertext = sealwort.encrypt_message_with_password(p, raw_message)
    yield ("decrypt_utf8 ill-formed",
           sealwort.decrypt_message_with_password_utf8(password, bytes_ciphertext).encode(),
           c_text("DecryptMessageWithPasswordAndUTF8", p, bytes_ciphertext.encode()))
    default = sealwort.encrypt_message(message)
    given = damaged(rng, default)
    yield ("decrypt_default", sealwort.decrypt_message(given, check=False),
           c_text("DecryptMessage", given.encode()))


def aes_cases(rng: random.Random) -> Iterator[Tuple[str, object, object]]:
    key: sealwort.KeyLike
    if rng.random() < 0.5:
        key = text(rng, 0)
        while len(key.encode()) > 32:
            key = key[:-1]
        k = key.encode()
    else:
        key = k = rng.randbytes(rng.randint(0, 32))
    data = rng.randbytes(rng.randint(0, 40))
    plain_text = text(rng, 0)
    ciphertext = sealwort.aes_encrypt(data, key)
    yield "aes_encrypt", ciphertext, c_bytes("AES_Encrypt", data, k)
    yield ("aes_encrypt_utf8", sealwort.aes_encrypt_utf8(plain_text, key),
           c_bytes("AES_EncryptWithUTF8", plain_text.encode(), k))
    if rng.random() < 0.5:
        changed = bytearray(ciphertext)
        changed[rng.randrange(len(changed))] ^= 1 << rng.randrange(8)
        ciphertext = bytes(changed)
    under = k if rng.random() < 0.8 else rng.randbytes(rng.randint(0, 32))
    yield ("aes_decrypt", decrypted(lambda: sealwort.aes_decrypt(ciphertext, under)),
           c_bytes("AES_Decrypt", ciphertext, under))
    text_ciphertext = c_bytes("AES_Encrypt", rng.randbytes(rng.randint(0, 20)) if
                              rng.random() < 0.5 else plain_text.encode(), k)
    assert text_ciphertext is not None
    sealed: bytes = text_ciphertext
    answer = decrypted(lambda: sealwort.aes_decrypt_utf8(sealed, key))
    yield ("aes_decrypt_utf8", answer if answer is None else str(answer).encode(),
           c_bytes("AES_DecryptWithUTF8", sealed, k))


@pytest.fixture
def utf8_locale() -> Iterator[None]:
    saved = locale.setlocale(locale.LC_ALL)
    try:
        locale.setlocale(locale.LC_ALL, "C.UTF-8")
    except locale.Error:
        pytest.skip("no C.UTF-8 locale: the library's UTF-8 forms' differential")
    try:
        yield
    finally:
        locale.setlocale(locale.LC_ALL, saved)


def test_the_module_gives_the_librarys_answers(utf8_locale: None) -> None:
    rng = random.Random(20270102)
    cases, mismatches, boms = 0, [], 0
    classes: List[str] = []
    while cases < CASES:
        for what, mine, theirs in [*message_cases(rng), *aes_cases(rng)]:
            cases += 1
            if mine != theirs:
                mismatches.append(f"{what}: module {mine!r}, library {theirs!r}")
            if what not in classes:
                classes.append(what)
            boms += isinstance(theirs, bytes) and theirs.startswith(b"\xef\xbb\xbf")
    assert not mismatches, f"{len(mismatches)} of {cases}: " + "; ".join(mismatches[:5])
    assert boms > 1000, "too few results start with a BOM"
    assert len(classes) == 13, classes
