"""Sealwort from Python: the library's message and AES functions.

Two families, with the formats of the C library and Sealwort.dll:

- Messages: a text is encrypted into Base64 text (``str``) under a password
  or under the build's default passphrase, and back.
- AES: bytes are encrypted with AES-256-CBC under a key of 0 to 32 bytes,
  and back.

Bytes and text:

- Data, keys and bytes passwords are bytes-like objects (``bytes``,
  ``bytearray``, ``memoryview``, ...); ``bytes`` and writable buffers are
  read in place, without a copy.  Anything else is a ``TypeError``.
- The ``*_utf8`` functions take and give ``str``.  The module converts
  between ``str`` and UTF-8 itself, whatever the process's locale, so their
  ciphertexts are those of the library's UTF-8 forms in a UTF-8 locale;
  decrypted bytes that are not valid UTF-8 become U+FFFD, one per maximal
  ill-formed subpart, as the library makes them.
- The plain message functions encrypt bytes as they are; given ``str`` they
  encode it with ``encoding`` (UTF-8 unless said otherwise), and a character
  the encoding lacks raises ``UnicodeEncodeError``, never becomes ``?``.
  Their decryptions give ``bytes``.

Errors: every refusal raises a subclass of :class:`SealwortError` (itself a
``ValueError``) that names the argument and the reason; lengths are checked
against the library's limits before any copy or call.

The message check: a message ciphertext has no check value, but under the
right password the decrypted text ends exactly at the last byte the Base64
decodes to.  Decryption checks that, as the command and the SQL functions
do, and raises :class:`DecryptionError` ("wrong password or damaged
message") where it fails: a cut, extended or non-Base64 ciphertext, and
about 299 of 300 wrong passwords (for one pair of passwords, whole message
lengths pass or fail together).  It cannot catch a change that keeps the
length and the last byte: the format has no integrity protection, so keep
a check value of your own where that matters.  ``check=False`` gives the
decrypted bytes whatever they are, for forensics.

Every function may be called from any thread.
"""
import array
import mmap
from typing import Optional, Union

from sealwort import _native
from sealwort._native import AES_MAX_PLAINTEXT, MAX_KEY_LENGTH, MAX_MESSAGE_LENGTH

__all__ = [
    "SealwortError", "LimitError", "EmptyInputError", "DecryptionError",
    "MAX_KEY_LENGTH", "AES_MAX_PLAINTEXT", "MAX_MESSAGE_LENGTH",
    "encrypt_message", "decrypt_message", "encrypt_message_with_password",
    "decrypt_message_with_password", "encrypt_message_utf8", "decrypt_message_utf8",
    "encrypt_message_with_password_utf8", "decrypt_message_with_password_utf8", "aes_encrypt",
    "aes_decrypt", "aes_encrypt_utf8", "aes_decrypt_utf8",
]

#: What the byte arguments take: any object with the buffer protocol (the
#: common ones named, for type checkers).
BytesLike = Union[bytes, bytearray, memoryview, "array.array[int]", mmap.mmap]
#: A message, password or ciphertext: bytes-like, or str to be encoded.
TextLike = Union[str, BytesLike]


class SealwortError(ValueError):
    """An input the library refuses; the message says which and why."""


class LimitError(SealwortError, OverflowError):
    """A length past one of the library's limits (key, data or message)."""


class EmptyInputError(SealwortError):
    """An empty password, message or ciphertext, which the library refuses."""


class DecryptionError(SealwortError):
    """A ciphertext that does not decrypt: a wrong key or password, or a
    damaged, cut or extended ciphertext, as far as the format can tell."""


def _view(value: object, name: str) -> memoryview:
    """A C-contiguous byte view of a bytes-like argument."""
    if isinstance(value, str):
        raise TypeError(f"{name} must be a bytes-like object, not str")
    try:
        view = memoryview(value)  # type: ignore[arg-type]
    except TypeError:
        raise TypeError(f"{name} must be a bytes-like object, not {type(value).__name__}") from None
    if not view.c_contiguous:
        view = memoryview(view.tobytes())
    return view.cast("B") if view.format != "B" or view.ndim != 1 else view


def _check_length(length: int, limit: int, name: str) -> None:
    if length > limit:
        raise LimitError(f"{name} is {length} bytes; the longest is {limit}")


def _text(value: object, name: str, encoding: str, limit: int = _native.MAX_INPUT_LENGTH) -> bytes:
    """The bytes of a message, password or ciphertext, checked as the library
    would refuse them: not empty, no NUL byte (it ends a C string), not too
    long.  A buffer's length is checked before its one copy."""
    if type(value) is bytes:
        data = value
    elif isinstance(value, str):
        data = value.encode(encoding)
    else:
        view = _view(value, name)
        _check_length(view.nbytes, limit, name)
        data = view.obj if type(view.obj) is bytes and view.nbytes == len(view.obj) \
            else view.tobytes()
    if not data:
        raise EmptyInputError(f"empty {name}")
    _check_length(len(data), limit, name)
    if b"\0" in data:
        raise SealwortError(f"{name} holds a NUL byte, which ends a C string")
    return data


def _str(value: object, name: str) -> str:
    if not isinstance(value, str):
        raise TypeError(f"{name} must be str, not {type(value).__name__}")
    return value


def _ciphertext(value: object) -> bytes:
    """A message ciphertext: Base64 text, as str or ASCII bytes."""
    if isinstance(value, str) and not value.isascii():
        raise SealwortError("ciphertext is not Base64 text: it holds non-ASCII characters")
    return _text(value, "ciphertext", "ascii")


_BASE64_ALPHABET = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"


def _decrypted(name: str, ciphertext: bytes, password: Optional[bytes], check: bool) -> bytes:
    """The decryption, with the format's one check: the Base64 text's
    alphabet characters (the only ones it reads, 6 bits each) decode to the
    message and its terminating zero."""
    arguments = (ciphertext,) if password is None else (password, ciphertext)
    plain = _run_text(name, *arguments)
    characters = len(ciphertext) - len(ciphertext.translate(None, _BASE64_ALPHABET))
    if check and characters * 3 // 4 != len(plain) + 1:
        raise DecryptionError("wrong password or damaged message")
    return plain


def _run_text(name: str, *arguments: bytes) -> bytes:
    result = _native.call_text(name, *arguments)
    if result is None:
        # Every refusal was checked above: what is left is memory.
        raise MemoryError(f"Sealwort_{name} ran out of memory")
    return result


def _message(message: object, encoding: str) -> bytes:
    return _text(message, "message", encoding, MAX_MESSAGE_LENGTH)


def _password(password: object, encoding: str) -> bytes:
    return _text(password, "password", encoding)


def _utf8_message(message: object) -> bytes:
    return _message(_str(message, "message"), "utf-8")


def _from_utf8(data: bytes) -> str:
    return data.decode("utf-8", "replace")


def encrypt_message(message: TextLike, *, encoding: str = "utf-8") -> str:
    """Encrypts a message under the build's default passphrase.

    Takes the message as bytes-like (used as it is) or str (encoded with
    ``encoding``).  Gives the Base64 ciphertext.  Raises EmptyInputError for
    an empty message, SealwortError for a NUL byte, LimitError past
    MAX_MESSAGE_LENGTH bytes, UnicodeEncodeError for a character
    ``encoding`` lacks, TypeError for any other type.
    """
    return _run_text("EncryptMessage", _message(message, encoding)).decode("ascii")


def decrypt_message(ciphertext: TextLike, *, check: bool = True) -> bytes:
    """Decrypts a ciphertext of :func:`encrypt_message` (or the library's).

    Takes the Base64 text as str or ASCII bytes; characters outside the
    Base64 alphabet are skipped, as the library reads it.  Gives the
    message's bytes.  Raises DecryptionError ("wrong password or damaged
    message") where the message check fails, unless ``check`` is False;
    EmptyInputError for an empty ciphertext, SealwortError for non-ASCII
    text or a NUL byte, TypeError for any other type.
    """
    return _decrypted("DecryptMessage", _ciphertext(ciphertext), None, check)


def encrypt_message_with_password(password: TextLike, message: TextLike, *,
                                  encoding: str = "utf-8") -> str:
    """Encrypts a message under a password.

    Takes the password and the message as bytes-like (used as they are) or
    str (encoded with ``encoding``).  Gives the Base64 ciphertext.  Raises
    EmptyInputError for an empty password or message, and otherwise as
    :func:`encrypt_message`.
    """
    return _run_text("EncryptMessageWithPassword", _password(password, encoding),
                     _message(message, encoding)).decode("ascii")


def decrypt_message_with_password(password: TextLike, ciphertext: TextLike, *,
                                  encoding: str = "utf-8", check: bool = True) -> bytes:
    """Decrypts a ciphertext of :func:`encrypt_message_with_password`.

    Takes the password as bytes-like or str (encoded with ``encoding``) and
    the ciphertext as :func:`decrypt_message` does.  Gives the message's
    bytes.  Raises DecryptionError where the message check fails (a wrong
    password, about 299 times in 300, or a damaged ciphertext) unless
    ``check`` is False, EmptyInputError for an empty password or
    ciphertext, and otherwise as :func:`decrypt_message`.
    """
    return _decrypted("DecryptMessageWithPassword", _ciphertext(ciphertext),
                      _password(password, encoding), check)


def encrypt_message_utf8(message: str) -> str:
    """Encrypts the UTF-8 form of a str under the default passphrase.

    Gives the ciphertext Sealwort_EncryptMessageWithUTF8 makes of the same
    text, whatever the locale.  Raises TypeError unless the message is str,
    UnicodeEncodeError for a lone surrogate, and otherwise as
    :func:`encrypt_message`.
    """
    return _run_text("EncryptMessage", _utf8_message(message)).decode("ascii")


def decrypt_message_utf8(ciphertext: TextLike, *, check: bool = True) -> str:
    """Decrypts a ciphertext of UTF-8 text under the default passphrase.

    Gives the text as str; bytes that are not valid UTF-8 become U+FFFD, one
    per maximal ill-formed subpart.  Raises as :func:`decrypt_message`.
    """
    return _from_utf8(_decrypted("DecryptMessage", _ciphertext(ciphertext), None, check))


def encrypt_message_with_password_utf8(password: TextLike, message: str) -> str:
    """Encrypts the UTF-8 form of a str under a password.

    Takes the password as bytes-like (used as it is) or str (as UTF-8).
    Gives the ciphertext Sealwort_EncryptMessageWithPasswordAndUTF8 makes of
    the same text, whatever the locale.  Raises as
    :func:`encrypt_message_utf8`, and EmptyInputError for an empty password.
    """
    return _run_text("EncryptMessageWithPassword", _password(password, "utf-8"),
                     _utf8_message(message)).decode("ascii")


def decrypt_message_with_password_utf8(password: TextLike, ciphertext: TextLike, *,
                                       check: bool = True) -> str:
    """Decrypts a ciphertext of UTF-8 text under a password.

    Takes the password as bytes-like or str (as UTF-8).  Gives the text as
    str, ill-formed UTF-8 as U+FFFD as :func:`decrypt_message_utf8` does.
    Raises as :func:`decrypt_message_with_password`.
    """
    return _from_utf8(_decrypted("DecryptMessageWithPassword", _ciphertext(ciphertext),
                                 _password(password, "utf-8"), check))


def _aes(name: str, data_view: memoryview, key: BytesLike, data_name: str,
         limit: int) -> Optional[bytes]:
    key_view = _view(key, "key")
    _check_length(key_view.nbytes, MAX_KEY_LENGTH, "key")
    _check_length(data_view.nbytes, limit, data_name)
    return _native.call_bytes(name, _native.pointer_to(data_view), data_view.nbytes,
                              _native.pointer_to(key_view), key_view.nbytes)


def _aes_encrypt(name: str, data: BytesLike, key: BytesLike) -> bytes:
    result = _aes(name, _view(data, "data"), key, "data", AES_MAX_PLAINTEXT)
    if result is None:
        raise MemoryError(f"Sealwort_{name} ran out of memory")
    return result


def _aes_decrypt(name: str, ciphertext: BytesLike, key: BytesLike) -> bytes:
    view = _view(ciphertext, "ciphertext")
    if view.nbytes == 0 or view.nbytes % 16 != 0:
        raise DecryptionError(f"wrong key or damaged ciphertext: {view.nbytes} bytes is not a "
                              "positive multiple of the AES block (16)")
    result = _aes(name, view, key, "ciphertext", _native.MAX_INPUT_LENGTH)
    if result is None:
        raise DecryptionError("wrong key or damaged ciphertext")
    return result


def aes_encrypt(data: BytesLike, key: BytesLike) -> bytes:
    """Encrypts bytes with AES-256-CBC under a key of 0 to 32 bytes.

    Gives 16 * (len(data) // 16 + 1) bytes of raw ciphertext.  Raises
    LimitError for a key over MAX_KEY_LENGTH bytes or data over
    AES_MAX_PLAINTEXT bytes, TypeError unless both are bytes-like.
    """
    return _aes_encrypt("AES_Encrypt", data, key)


def aes_decrypt(ciphertext: BytesLike, key: BytesLike) -> bytes:
    """Decrypts an AES ciphertext of :func:`aes_encrypt` (or the library's).

    Gives the plaintext bytes.  Raises DecryptionError ("wrong key or
    damaged ciphertext") when the padding does not check or the length is
    not a positive multiple of 16, LimitError for a key over MAX_KEY_LENGTH
    bytes, TypeError unless both are bytes-like.  There is no other
    integrity check: a wrong key may, rarely, give garbage.
    """
    return _aes_decrypt("AES_Decrypt", ciphertext, key)


def aes_encrypt_utf8(text: str, key: BytesLike) -> bytes:
    """Encrypts the UTF-8 form of a str with AES-256-CBC.

    Gives the ciphertext Sealwort_AES_EncryptWithUTF8 makes of the same text,
    whatever the locale.  Raises TypeError unless the text is str,
    UnicodeEncodeError for a lone surrogate, and otherwise as
    :func:`aes_encrypt`.
    """
    return _aes_encrypt("AES_Encrypt", _str(text, "text").encode("utf-8"), key)


def aes_decrypt_utf8(ciphertext: BytesLike, key: BytesLike) -> str:
    """Decrypts an AES ciphertext of UTF-8 text.

    Gives the text as str; bytes that are not valid UTF-8 become U+FFFD, one
    per maximal ill-formed subpart.  Raises as :func:`aes_decrypt`.
    """
    return _from_utf8(_aes_decrypt("AES_Decrypt", ciphertext, key))
