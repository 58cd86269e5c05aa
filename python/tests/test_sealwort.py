"""The Python module against the library just built (SEALWORT_LIBRARY), its
known answers, and AES against Python's cryptography package."""
import locale

import pytest

import sealwort

cryptography = pytest.importorskip("cryptography.hazmat.primitives.ciphers")
from cryptography.hazmat.primitives import padding  # noqa: E402
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes  # noqa: E402


def reference_aes(data, key):
    """The same format with another implementation: the key then 0x80 up to 32
    bytes, the build's default IV, PKCS #7."""
    block = key + b"\x80" * (32 - len(key))
    iv = bytes.fromhex("412b50a9dddc06c2729a03eb1b2cedd3")
    padder = padding.PKCS7(128).padder()
    encryptor = Cipher(algorithms.AES(block), modes.CBC(iv)).encryptor()
    return encryptor.update(padder.update(data) + padder.finalize()) + encryptor.finalize()


@pytest.mark.parametrize("function, args, expected", [
    (sealwort.encrypt_message, ("Hello, world",), "x4io/L4WM+XW4yJMnw=="),
    (sealwort.decrypt_message, ("x4io/L4WM+XW4yJMnw==",), b"Hello, world"),
    (sealwort.encrypt_message_with_password, ("password", "Hello, world"), "+ipoYT4heZQnB5moMg=="),
    (sealwort.decrypt_message_with_password, ("password", "+ipoYT4heZQnB5moMg=="), b"Hello, world"),
    (sealwort.encrypt_message_utf8, ("Hello, world",), "x4io/L4WM+XW4yJMnw=="),
    (sealwort.decrypt_message_utf8, ("x4io/L4WM+XW4yJMnw==",), "Hello, world"),
])
def test_known_answers(function, args, expected):
    assert function(*args) == expected


@pytest.mark.parametrize("size", [0, 1, 15, 16, 17, 1000])
@pytest.mark.parametrize("key", [b"", b"k", b"0123456789abcdef0123456789abcdef"])
def test_aes_matches_a_second_implementation(size, key):
    data = bytes(range(256)) * (size // 256 + 1)
    data = data[:size]
    cipher = sealwort.aes_encrypt(data, key)
    assert cipher == reference_aes(data, key)
    assert sealwort.aes_decrypt(cipher, key) == data


def test_utf8_forms_round_trip_text():
    if locale.getpreferredencoding(False).lower().replace("-", "") != "utf8":
        pytest.skip("needs a UTF-8 locale")
    text = "Gr\u00fc\u00dfe, caf\u00e9"
    assert sealwort.decrypt_message_utf8(sealwort.encrypt_message_utf8(text)) == text
    assert sealwort.decrypt_message_with_password_utf8(
        "pw", sealwort.encrypt_message_with_password_utf8("pw", text)) == text
    cipher = sealwort.aes_encrypt_utf8(text, b"key")
    assert sealwort.aes_decrypt(cipher, b"key") == text.encode("utf-8")
    assert sealwort.aes_decrypt_utf8(cipher, b"key") == text


@pytest.mark.parametrize("call", [
    lambda: sealwort.aes_decrypt(b"x" * 15, b"k"),
    lambda: sealwort.aes_decrypt(sealwort.aes_encrypt(b"data", b"right"), b"wrong key!"),
    lambda: sealwort.aes_encrypt(b"data", b"k" * 33),
    lambda: sealwort.encrypt_message(""),
    lambda: sealwort.encrypt_message_with_password("", "message"),
])
def test_refusals_raise(call):
    with pytest.raises(sealwort.SealwortError):
        call()


def test_nul_bytes_are_refused_before_the_call():
    with pytest.raises(ValueError, match="NUL"):
        sealwort.encrypt_message("a\0b")
