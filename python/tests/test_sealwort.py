"""The Python module against the library just built (SEALWORT_LIBRARY): known
answers, AES against Python's cryptography package, argument types, limits
and errors.  The suite runs under a UTF-8 and under a Latin-1 locale: no
result may depend on it."""
import array
import mmap
import pathlib
import inspect
import re
from typing import Callable, Dict, List, Tuple, Union

import pytest
from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

import contract
import sealwort

ROOT = pathlib.Path(__file__).resolve().parents[2]


def reference_aes(data: bytes, key: bytes) -> bytes:
    """The same format with another implementation: the key then 0x80 up to 32
    bytes, the build's IV, PKCS #7."""
    block = key + b"\x80" * (32 - len(key))
    iv = bytes.fromhex(contract.settings()["iv"])
    padder = padding.PKCS7(128).padder()
    encryptor = Cipher(algorithms.AES(block), modes.CBC(iv)).encryptor()
    return encryptor.update(padder.update(data) + padder.finalize()) + encryptor.finalize()


# The contract's functions as the module offers them, over the rows' bytes.
FUNCTIONS: Dict[str, Callable[..., object]] = {
    "EncryptMessage": lambda m: sealwort.encrypt_message(m).encode(),
    "DecryptMessage": lambda c: sealwort.decrypt_message(c),
    "EncryptMessageWithPassword": lambda p, m: sealwort.encrypt_message_with_password(p, m).encode(),
    "DecryptMessageWithPassword": lambda p, c: sealwort.decrypt_message_with_password(p, c),
    "EncryptMessageWithPasswordAndUTF8":
        lambda p, m: sealwort.encrypt_message_with_password_utf8(p, m.decode()).encode(),
    "AES_Encrypt": lambda d, k: sealwort.aes_encrypt(d, k),
    "AES_Decrypt": lambda c, k: sealwort.aes_decrypt(c, k),
}


def row_id(row: contract.Row) -> str:
    return f"{row.kind}-{row.name}-{row.result[:12]!r}"


def verdict_id(verdict: contract.Verdict) -> str:
    return verdict.case


@pytest.mark.parametrize("row", contract.rows("answer") + contract.rows("default"), ids=row_id)
def test_known_answers(row: contract.Row) -> None:
    assert FUNCTIONS[row.name](*row.arguments) == row.result


@pytest.mark.parametrize("verdict", contract.verdicts(), ids=verdict_id)
def test_the_message_check_gives_the_contracts_verdict(verdict: contract.Verdict) -> None:
    decrypts: List[Callable[..., Union[bytes, str]]] = [
        sealwort.decrypt_message_with_password, sealwort.decrypt_message_with_password_utf8]
    for decrypt in decrypts:
        if verdict.plaintext is None:
            with pytest.raises(sealwort.DecryptionError,
                               match="^wrong password or damaged message$"):
                decrypt(verdict.password, verdict.ciphertext)
            assert decrypt(verdict.password, verdict.ciphertext, check=False) is not None
        else:
            got = decrypt(verdict.password, verdict.ciphertext)
            assert got == (verdict.plaintext if isinstance(got, bytes)
                           else verdict.plaintext.decode())


@pytest.mark.parametrize("row", contract.rows("failure"), ids=row_id)
def test_the_contracts_refusals(row: contract.Row) -> None:
    with pytest.raises(sealwort.SealwortError) as error:
        FUNCTIONS[row.name](*row.arguments)
    assert str(error.value).startswith(row.result.decode())


@pytest.mark.parametrize("size", [0, 1, 15, 16, 17, 1000])
@pytest.mark.parametrize("key", [b"", b"k", b"0123456789abcdef0123456789abcdef"])
def test_aes_matches_a_second_implementation(size: int, key: bytes) -> None:
    data = (bytes(range(256)) * (size // 256 + 1))[:size]
    cipher = sealwort.aes_encrypt(data, key)
    assert cipher == reference_aes(data, key)
    assert sealwort.aes_decrypt(cipher, key) == data


def decoding_cases() -> List[Tuple[bytes, str]]:
    """The table the C tests check the library's UTF-8 forms against."""
    cases = []
    for line in (ROOT / "tests" / "data" / "utf8_decoding.txt").read_text().splitlines():
        if line and not line.startswith("#"):
            raw, text = line.split()
            cases.append((bytes.fromhex(raw), bytes.fromhex(text).decode("utf-8")))
    return cases


@pytest.mark.parametrize("raw, text", decoding_cases())
def test_utf8_forms_give_the_librarys_utf8_answers(raw: bytes, text: str) -> None:
    message = sealwort.encrypt_message_with_password(b"pw", raw)
    assert sealwort.decrypt_message_with_password_utf8(b"pw", message) == text
    assert sealwort.decrypt_message_utf8(sealwort.encrypt_message(raw)) == text
    assert sealwort.aes_decrypt_utf8(sealwort.aes_encrypt(raw, b"k"), b"k") == text
    utf8 = text.encode("utf-8")
    assert (sealwort.encrypt_message_with_password_utf8("pw", text)
            == sealwort.encrypt_message_with_password(b"pw", utf8))
    assert sealwort.encrypt_message_utf8(text) == sealwort.encrypt_message(utf8)
    assert sealwort.aes_encrypt_utf8(text, b"k") == sealwort.aes_encrypt(utf8, b"k")


@pytest.mark.parametrize("text", ["\u20ac", "Gr\u00fc\u00dfe, caf\u00e9", "\u65e5\u672c\u8a9e",
                                  "\U0001f600 \u0133"])
def test_utf8_forms_round_trip_any_text_in_any_locale(text: str) -> None:
    assert sealwort.decrypt_message_utf8(sealwort.encrypt_message_utf8(text)) == text
    assert sealwort.decrypt_message_with_password_utf8(
        "pw", sealwort.encrypt_message_with_password_utf8("pw", text)) == text
    cipher = sealwort.aes_encrypt_utf8(text, b"key")
    assert sealwort.aes_decrypt(cipher, b"key") == text.encode("utf-8")
    assert sealwort.aes_decrypt_utf8(cipher, b"key") == text


def test_plain_forms_encode_str_as_told_and_never_substitute() -> None:
    latin1 = sealwort.encrypt_message_with_password("pw", "caf\u00e9", encoding="latin-1")
    assert sealwort.decrypt_message_with_password("pw", latin1) == b"caf\xe9"
    assert sealwort.decrypt_message_with_password("pw", sealwort.encrypt_message_with_password(
        "pw", "caf\u00e9")) == "caf\u00e9".encode("utf-8")
    with pytest.raises(UnicodeEncodeError):
        sealwort.encrypt_message("\u20ac", encoding="latin-1")
    with pytest.raises(UnicodeEncodeError):
        sealwort.encrypt_message_utf8("\udc80")


@pytest.mark.parametrize("data", [
    bytearray(b"0123456789"), memoryview(b"xx0123456789xx")[2:12],
    memoryview(bytearray(b"0123456789")), array.array("B", b"0123456789"),
    memoryview(b"0_1_2_3_4_5_6_7_8_9_")[::2],
])
def test_every_bytes_like_object_is_read_as_its_bytes(data: sealwort.BytesLike) -> None:
    expected = sealwort.aes_encrypt(b"0123456789", b"key")
    assert sealwort.aes_encrypt(data, b"key") == expected
    assert sealwort.aes_encrypt(b"0123456789", bytearray(b"key")) == expected
    assert sealwort.aes_decrypt(bytearray(expected), memoryview(b"key")) == b"0123456789"


@pytest.mark.parametrize("call, argument", [
    (lambda: sealwort.aes_encrypt(b"secret", 32), "^key must be"),  # type: ignore[arg-type]
    (lambda: sealwort.aes_encrypt(1000, b"key"), "^data must be"),  # type: ignore[arg-type]
    (lambda: sealwort.aes_encrypt("text", b"key"), "^data must be"),  # type: ignore[arg-type]
    (lambda: sealwort.aes_decrypt(None, b"key"), "^ciphertext must be"),  # type: ignore[arg-type]
    (lambda: sealwort.encrypt_message_with_password("pw", 12), "^message must be"),  # type: ignore[arg-type]
    (lambda: sealwort.encrypt_message_with_password(12, "m"), "^password must be"),  # type: ignore[arg-type]
    (lambda: sealwort.decrypt_message(3.5), "^ciphertext must be"),  # type: ignore[arg-type]
    (lambda: sealwort.encrypt_message_utf8(b"bytes"), "^message must be"),  # type: ignore[arg-type]
    (lambda: sealwort.aes_encrypt_utf8(b"bytes", b"k"), "^text must be"),  # type: ignore[arg-type]
])
def test_other_types_are_refused_naming_the_argument(call: Callable[[], object],
                                                     argument: str) -> None:
    with pytest.raises(TypeError, match=argument):
        call()


def test_a_length_past_four_gigabytes_is_refused_not_wrapped() -> None:
    # An anonymous mapping reports its length without any page being touched.
    with mmap.mmap(-1, 2**32 + 16) as huge:
        with pytest.raises(sealwort.LimitError, match="2147483631"):
            sealwort.aes_encrypt(huge, b"key")
        with pytest.raises(sealwort.LimitError):
            sealwort.aes_decrypt(memoryview(huge)[:2**31 + 16], b"key")
    with mmap.mmap(-1, sealwort.AES_MAX_PLAINTEXT + 1) as over:
        with pytest.raises(OverflowError, match="data is 2147483632 bytes"):
            sealwort.aes_encrypt(over, b"key")


@pytest.mark.parametrize("call, error, reason", [
    (lambda: sealwort.aes_decrypt(b"x" * 15, b"k"), sealwort.DecryptionError,
     "wrong key or damaged ciphertext"),
    (lambda: sealwort.aes_decrypt(b"", b"k"), sealwort.EmptyInputError, "^empty ciphertext$"),
    (lambda: sealwort.aes_decrypt(b"x" * 17, b"k"), sealwort.DecryptionError, "not a multiple"),
    (lambda: sealwort.aes_decrypt(sealwort.aes_encrypt(b"data", b"right"), b"wrong key!"),
     sealwort.DecryptionError, "^wrong key or damaged ciphertext$"),
    (lambda: sealwort.aes_encrypt(b"data", b"k" * 33), sealwort.LimitError, "key is 33 bytes"),
    (lambda: sealwort.encrypt_message(""), sealwort.EmptyInputError, "^empty message$"),
    (lambda: sealwort.encrypt_message_with_password("", "message"), sealwort.EmptyInputError,
     "^empty password$"),
    (lambda: sealwort.decrypt_message_with_password("pw", b""), sealwort.EmptyInputError,
     "^empty ciphertext$"),
    (lambda: sealwort.encrypt_message("a\0b"), sealwort.SealwortError, "message holds a NUL"),
    (lambda: sealwort.encrypt_message("m", encoding="bogus"), sealwort.SealwortError,
     "^encoding 'bogus' is not a known encoding$"),
    (lambda: sealwort.encrypt_message_with_password("pw", b"m", encoding="rot13"),
     sealwort.SealwortError, "^encoding 'rot13' is not a text encoding$"),
])
def test_refusals_say_why(call: Callable[[], object], error: type, reason: str) -> None:
    with pytest.raises(error, match=reason):
        call()


def test_a_message_over_the_limit_is_refused_before_the_call(
        monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.setattr(sealwort, "MAX_MESSAGE_LENGTH", 4)
    with pytest.raises(sealwort.LimitError, match="message is 5 bytes"):
        sealwort.encrypt_message(b"12345")
    assert sealwort.encrypt_message(b"1234")


def test_limits_are_the_headers() -> None:
    header = (ROOT / "include" / "sealwort.h").read_text()
    for name in ("MAX_KEY_LENGTH", "AES_MAX_PLAINTEXT", "MAX_MESSAGE_LENGTH"):
        found = re.search(rf"#define SEALWORT_{name} (\d+)", header)
        assert found is not None, name
        assert getattr(sealwort, name) == int(found.group(1)), name


# A valid argument of each name the public functions take.
_VALID: Dict[str, object] = {"message": "m", "password": "pw", "ciphertext": "AAAA",
                             "data": b"d", "key": b"k", "text": "t"}


def _documented(function: Callable[..., object]) -> str:
    """A function's docstring with those it refers to ("Raises as :func:`x`")."""
    doc = function.__doc__ or ""
    for other in re.findall(r"as :func:`(\w+)`", doc):
        doc += _documented(getattr(sealwort, other))
    return doc


def test_every_function_raises_what_its_docstring_says() -> None:
    """The refusals each docstring names, provoked one at a time with
    otherwise valid arguments: a wrong type, an empty text, a long key."""
    functions = 0
    for name in sealwort.__all__:
        function = getattr(sealwort, name)
        if not callable(function) or isinstance(function, type):
            continue
        doc = _documented(function)
        params = [p.name for p in inspect.signature(function).parameters.values()
                  if p.kind is p.POSITIONAL_OR_KEYWORD]
        valid = {p: _VALID[p] for p in params}
        if "key" in valid and "ciphertext" in valid:
            valid["ciphertext"] = bytes(16)  # AES ciphertext is bytes
        provoked: List[Tuple[type, Dict[str, object]]] = []
        if "TypeError" in doc:
            provoked.append((TypeError, {**valid, params[0]: 42}))
        if "EmptyInputError" in doc:
            first_text = next(p for p in params if p in ("message", "ciphertext", "password"))
            empty = b"" if "key" in params else ""  # AES ciphertext is bytes
            provoked.append((sealwort.EmptyInputError, {**valid, first_text: empty}))
        if "LimitError" in doc and "key" in params:
            provoked.append((sealwort.LimitError, {**valid, "key": b"k" * 33}))
        assert provoked, f"{name}: its docstring names no refusal"
        for error, arguments in provoked:
            with pytest.raises(error):
                function(**arguments)
        functions += 1
    assert functions == 12


def test_package_version_is_the_headers() -> None:
    import tomllib

    header = (ROOT / "include" / "sealwort.h").read_text()
    parts = [re.search(rf"#define SEALWORT_VERSION_{part} (\d+)", header) for part in
             ("MAJOR", "MINOR", "PATCH")]
    version = ".".join(part.group(1) for part in parts if part is not None)
    assert sealwort.__version__ == version
    pyproject = tomllib.loads((ROOT / "python" / "pyproject.toml").read_text())
    assert pyproject["project"]["dynamic"] == ["version"]
    assert pyproject["tool"]["setuptools"]["dynamic"]["version"] == {
        "attr": "sealwort._native.VERSION"}


@pytest.mark.parametrize("call", [
    lambda **k: sealwort.decrypt_message_with_password("password", "+ipoYT4heZQnB5moM", **k),
    lambda **k: sealwort.decrypt_message_with_password("password", "+ipoYT4heZQnB5moMg==AAAA", **k),
    lambda **k: sealwort.decrypt_message_with_password("wrong-password", "+ipoYT4heZQnB5moMg==",
                                                       **k),
    lambda **k: sealwort.decrypt_message("!!!!", **k),
    lambda **k: sealwort.decrypt_message_utf8("!!!!", **k),
    lambda **k: sealwort.decrypt_message_with_password_utf8("password", "+ipoYT4heZQn", **k),
])
def test_a_decryption_that_fails_the_message_check_raises_unless_told(
        call: Callable[..., object]) -> None:
    with pytest.raises(sealwort.DecryptionError, match="^wrong password or damaged message$"):
        call()
    assert call(check=False) is not None


def rss_kib() -> int:
    with open("/proc/self/status") as status:
        return int(status.read().split("VmRSS:")[1].split()[0])


def test_an_exception_from_a_signal_handler_never_leaks_a_result() -> None:
    """A handler that raises while calls run, as a timeout or ^C does: the
    results still go back to the library.  The timer is one-shot, armed
    again only once the exception is caught."""
    import random
    import signal

    class Tick(Exception):
        pass

    # The last timer may still be pending when the calls are done: the
    # handler raises only while they run, and stops before the loop is
    # left, inside the try that catches it.
    running = [True]

    def tick(signum: int, frame: object) -> None:
        if running[0]:
            raise Tick()

    def arm() -> None:
        signal.setitimer(signal.ITIMER_REAL, rng.uniform(0.0002, 0.004))

    rng = random.Random(7)
    data, key = bytes(256 * 1024), b"key"
    old = signal.signal(signal.SIGALRM, tick)
    start, ticks, calls = rss_kib(), 0, 0
    try:
        while running[0]:
            try:
                arm()
                while calls < 2000:
                    sealwort.aes_encrypt(data, key)
                    sealwort.encrypt_message_with_password(b"pw", b"m" * 4096)
                    calls += 1
                running[0] = False
            except Tick:
                ticks += 1
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, old)
    assert ticks > 100
    assert rss_kib() - start < 64 * 1024, "results leaked"


def test_a_buffer_past_the_limit_is_refused_before_it_is_copied() -> None:
    # Untouched pages of an anonymous mapping cost nothing; a copy would.
    over = mmap.mmap(-1, 2**31 + 16)
    start = rss_kib()
    calls: List[Callable[[], object]] = [
        lambda: sealwort.encrypt_message(over),
        lambda: sealwort.encrypt_message_with_password(over, b"m"),
        lambda: sealwort.decrypt_message(over)]
    for call in calls:
        with pytest.raises(sealwort.LimitError):
            call()
    assert rss_kib() - start < 64 * 1024
