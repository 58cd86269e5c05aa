"""What may come back from the module: a ciphertext str read as its UTF-8
bytes, every failed check a DecryptionError, no exception type beyond the
documented ones, and SEALWORT_LIBRARY loaded or refused, never passed over."""
import array
import itertools
import mmap
import os
import subprocess
import sys
from typing import Callable, Dict, List

import pytest

import sealwort
from sealwort import _native

DECRYPTIONS: List[Callable[..., object]] = [
    lambda c, **k: sealwort.decrypt_message_with_password("password", c, **k),
    lambda c, **k: sealwort.decrypt_message_with_password_utf8("password", c, **k),
    lambda c, **k: sealwort.decrypt_message(c, **k),
    lambda c, **k: sealwort.decrypt_message_utf8(c, **k),
]


@pytest.mark.parametrize("ciphertext", [
    "+ipoYT4heZQnB5moMg==\u00e9", "+ipo\u00e9YT4heZQnB5moMg==", "\u65e5+ipoYT4heZQnB5moMg==",
    "+ipoYT4h\u00a0eZQnB5moMg==", "\U0001f600+ipoYT4heZQnB5moMg==\u2028", " +ipoYT4h\teZQnB5\nmoMg== ",
    "\u00e9!!", "\u00ff\u00fe", "+ipoYT4heZQn\u00e9",
])
@pytest.mark.parametrize("decrypt", DECRYPTIONS)
def test_a_ciphertext_str_is_read_as_its_utf8_bytes(ciphertext: str,
                                                    decrypt: Callable[..., object]) -> None:
    as_bytes = ciphertext.encode("utf-8")
    assert decrypt(ciphertext, check=False) == decrypt(as_bytes, check=False)
    try:
        expected: object = decrypt(as_bytes)
    except sealwort.DecryptionError:
        with pytest.raises(sealwort.DecryptionError, match="^wrong password or damaged message$"):
            decrypt(ciphertext)
    else:
        assert decrypt(ciphertext) == expected


def test_non_ascii_around_a_ciphertext_is_skipped() -> None:
    assert sealwort.decrypt_message_with_password(
        "password", "+ipo\u00e9YT4heZQnB5moMg==\u00e9") == b"Hello, world"


@pytest.mark.parametrize("ciphertext", [
    "\u00e9!!", "!!!!", "\u65e5\u672c", "\u00a0", "====", "A", b"\xff\xfe", "AAAAAAAA", "\u00e9AB",
])
@pytest.mark.parametrize("decrypt", DECRYPTIONS)
def test_every_failure_of_the_check_is_a_decryption_error(
        ciphertext: str, decrypt: Callable[..., object]) -> None:
    with pytest.raises(sealwort.DecryptionError, match="^wrong password or damaged message$"):
        decrypt(ciphertext)


def released() -> memoryview:
    view = memoryview(bytearray(b"0123456789abcdef"))
    view.release()
    return view


def closed_mmap() -> mmap.mmap:
    mapping = mmap.mmap(-1, 16)
    mapping.close()
    return mapping


# Arguments of every kind a caller may pass by mistake, and good ones.
ARGUMENTS: List[Callable[[], object]] = [
    lambda: None, lambda: 5, lambda: 3.5, lambda: object(), lambda: ["a"], lambda: "",
    lambda: "pw", lambda: "\u00e9", lambda: "\ud800", lambda: "a\0b", lambda: "k" * 33,
    lambda: "+ipoYT4heZQnB5moMg==\u00e9", lambda: b"", lambda: b"\0", lambda: b"pw",
    lambda: b"\xff" * 16, lambda: bytes(33), lambda: bytearray(b"0123456789abcdef"),
    released, closed_mmap, lambda: array.array("d", [1.0, 2.0]),
    lambda: memoryview(b"0_1_2_3_4_5_6_7_")[::2],
]
ENCODINGS = ["utf-8", "cp1252", "utf-16", "idna", "bogus", "rot13", "hex", "base64", "", 5, None]
DOCUMENTED = (sealwort.SealwortError, TypeError, UnicodeEncodeError)


def test_only_the_documented_exception_types_leave_the_module() -> None:
    """Every public function over every pair of arguments from the list,
    and every encoding name with the functions that take one."""
    import inspect

    calls = 0
    for name in sealwort.__all__:
        function = getattr(sealwort, name)
        if not callable(function) or isinstance(function, type):
            continue
        parameters = inspect.signature(function).parameters
        positional = [p for p in parameters.values() if p.kind is p.POSITIONAL_OR_KEYWORD]
        keywords: List[Dict[str, object]] = [{}]
        if "encoding" in parameters:
            keywords += [{"encoding": e} for e in ENCODINGS]
        for chosen in itertools.product(ARGUMENTS, repeat=len(positional)):
            for keyword in keywords:
                calls += 1
                try:
                    function(*(make() for make in chosen), **keyword)
                except DOCUMENTED:
                    pass
    assert calls > 10000


@pytest.mark.parametrize("call, argument", [
    (lambda: sealwort.aes_decrypt(b"", None), "^key must be"),  # type: ignore[arg-type]
    (lambda: sealwort.aes_decrypt(b"x" * 15, 5), "^key must be"),  # type: ignore[arg-type]
    (lambda: sealwort.aes_encrypt(b"x" * 15, None), "^key must be"),  # type: ignore[arg-type]
    (lambda: sealwort.aes_encrypt(released(), b"k"), "^data cannot be read: .*released"),
    (lambda: sealwort.aes_decrypt(bytes(16), released()), "^key cannot be read"),
    (lambda: sealwort.encrypt_message(closed_mmap()), "^message cannot be read"),
    (lambda: sealwort.decrypt_message(released()), "^ciphertext cannot be read"),
    (lambda: sealwort.encrypt_message("m", encoding=5), "^encoding must be str"),  # type: ignore[arg-type]
])
def test_a_bad_argument_is_a_type_error_naming_it(call: Callable[[], object], argument: str) -> None:
    with pytest.raises(TypeError, match=argument):
        call()


@pytest.mark.parametrize("encoding", ["bogus", "rot13", "hex", "base64", "zlib", ""])
def test_a_name_that_is_no_text_encoding_is_refused_whatever_the_argument_type(
        encoding: str) -> None:
    calls: List[Callable[[], object]] = [
        lambda: sealwort.encrypt_message("m", encoding=encoding),
        lambda: sealwort.encrypt_message(b"m", encoding=encoding),
        lambda: sealwort.decrypt_message_with_password(b"pw", "AAAA", encoding=encoding)]
    for call in calls:
        with pytest.raises(sealwort.SealwortError, match=f"^encoding '{encoding}' is not a"):
            call()


def test_a_str_key_is_its_utf8_bytes() -> None:
    key = "cl\u00e9"
    assert sealwort.aes_encrypt(b"x", key) == sealwort.aes_encrypt(b"x", key.encode("utf-8"))
    assert sealwort.aes_decrypt_utf8(sealwort.aes_encrypt_utf8("t", key), key.encode()) == "t"
    with pytest.raises(sealwort.LimitError, match="^key is 34 bytes"):
        sealwort.aes_encrypt(b"x", "\u00e9" * 17)


def import_with(library: str) -> "subprocess.CompletedProcess[str]":
    """Imports the module in a child whose loader would find the build's
    library by name, so that a fall back would succeed."""
    env = dict(os.environ, SEALWORT_LIBRARY=library,
               LD_LIBRARY_PATH=os.path.dirname(os.path.abspath(_native.path)))
    return subprocess.run([sys.executable, "-c", "import sealwort; print(sealwort._native.path)"],
                          env=env, capture_output=True, text=True)


@pytest.mark.parametrize("library, reason", [
    ("/nonexistent/libsealwort.so.1", "No such file"),
    (__file__, "cannot load it"),
    ("libc.so.6", "is not the Sealwort library: it has no Sealwort_FreeBuffer"),
])
def test_a_sealwort_library_that_cannot_be_loaded_is_an_import_error_naming_it(
        library: str, reason: str) -> None:
    child = import_with(library)
    assert child.returncode != 0, f"loaded {child.stdout.strip()} instead of {library}"
    last = child.stderr.strip().splitlines()[-1]
    assert last.startswith("ImportError: ") and library in last and reason in last, last


def test_sealwort_library_is_the_library_loaded() -> None:
    child = import_with(os.path.abspath(_native.path))
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip() == os.path.abspath(_native.path)
