"""Sealwort from Python: the library's message and AES functions.

Two families, with the formats of the C library and Sealwort.dll:

- Messages: a text is encrypted into Base64 text (``str``) under a password
  or under the build's default passphrase, and back.
- AES: bytes are encrypted with AES-256-CBC under a key of 0 to 32 bytes,
  and back.

Bytes and text:

- Data, keys and bytes passwords are bytes-like objects (``bytes``,
  ``bytearray``, ``memoryview``, ...); ``bytes`` and writable buffers are
  read in place, without a copy.  A key may also be a ``str``, taken as
  its UTF-8 bytes.  Anything else, a released ``memoryview`` included, is a
  ``TypeError``.
- The ``*_utf8`` functions take and give ``str``.  The module converts
  between ``str`` and UTF-8 itself, whatever the process's locale, so their
  ciphertexts are those of the library's UTF-8 forms in a UTF-8 locale;
  decrypted bytes that are not valid UTF-8 become U+FFFD, one per maximal
  ill-formed subpart, as the library makes them.
- The plain message functions encrypt bytes as they are; given ``str`` they
  encode it with ``encoding`` (UTF-8 unless said otherwise), and a character
  the encoding lacks raises ``UnicodeEncodeError``, never becomes ``?``;
  a name that is not a text encoding raises :class:`SealwortError`.
  Their decryptions give ``bytes``.
- A ciphertext ``str`` is its UTF-8 bytes, as if given as bytes: the
  library's Base64 reads the alphabet's characters and skips the rest,
  ASCII or not.

Errors: every refusal raises :class:`SealwortError` (itself a
``ValueError``) or a subclass of it, naming the argument and the reason;
lengths are checked against the library's limits before any copy or call.
Besides those, only ``TypeError`` (a wrong type), ``UnicodeEncodeError`` (a
character the encoding lacks, or a lone surrogate in a text) and
``MemoryError`` leave the module.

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
import codecs
import mmap
from typing import Optional, Union

from sealwort import _native
from sealwort._native import AES_MAX_PLAINTEXT, MAX_KEY_LENGTH, MAX_MESSAGE_LENGTH

__version__ = _native.VERSION

__all__ = [
    "__version__", "SealwortError", "LimitError", "EmptyInputError", "DecryptionError",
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
#: An AES key: bytes-like, or str for its UTF-8 bytes.
KeyLike = Union[str, BytesLike]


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
        if not view.c_contiguous:
            view = memoryview(view.tobytes())
        return view.cast("B") if view.format != "B" or view.ndim != 1 else view
    except TypeError:
        raise TypeError(f"{name} must be a bytes-like object, not {type(value).__name__}") from None
    except (ValueError, BufferError) as error:
        # A released memoryview, a closed mmap: an object with no bytes to read.
        raise TypeError(f"{name} cannot be read: {error}") from None


def _encode(value: str, name: str, encoding: str) -> bytes:
    """A str in a text encoding; a character it lacks is a UnicodeEncodeError
    whatever the codec raises."""
    try:
        return value.encode(encoding)
    except UnicodeEncodeError:
        raise
    except UnicodeError as error:
        raise UnicodeEncodeError(encoding, value, 0, len(value), f"{name}: {error}") from None


#: The encoding names already found to be text encodings: the look-up
#: costs more than a third of a microsecond, a message call a few.
_TEXT_ENCODINGS = {"utf-8"}


def _check_encoding(encoding: object) -> str:
    if type(encoding) is str and encoding in _TEXT_ENCODINGS:
        return encoding
    if not isinstance(encoding, str):
        raise TypeError(f"encoding must be str, not {type(encoding).__name__}")
    try:
        # Codecs such as rot13 or hex map bytes to bytes or str to str.
        text_encoding = getattr(codecs.lookup(encoding), "_is_text_encoding", True)
    except LookupError:
        raise SealwortError(f"encoding {encoding!r} is not a known encoding") from None
    if not text_encoding:
        raise SealwortError(f"encoding {encoding!r} is not a text encoding")
    _TEXT_ENCODINGS.add(encoding)
    return encoding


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
        data = _encode(value, name, encoding)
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
    """A message ciphertext: Base64 text, as bytes or as str (its UTF-8)."""
    return _text(value, "ciphertext", "utf-8")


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
    return _text(message, "message", _check_encoding(encoding), MAX_MESSAGE_LENGTH)


def _password(password: object, encoding: str) -> bytes:
    return _text(password, "password", _check_encoding(encoding))


def _utf8_message(message: object) -> bytes:
    return _message(_str(message, "message"), "utf-8")


def _from_utf8(data: bytes) -> str:
    return data.decode("utf-8", "replace")


def encrypt_message(message: TextLike, *, encoding: str = "utf-8") -> str:
    """Encrypts a message under the build's default passphrase.

    Takes the message as bytes-like (used as it is) or str (encoded with
    ``encoding``).  Gives the Base64 ciphertext.  Raises EmptyInputError for
    an empty message, SealwortError for a NUL byte or an ``encoding`` that
    is not a text encoding, LimitError past MAX_MESSAGE_LENGTH bytes,
    UnicodeEncodeError for a character ``encoding`` lacks, TypeError for
    any other type.
    """
    return _run_text("EncryptMessage", _message(message, encoding)).decode("ascii")


def decrypt_message(ciphertext: TextLike, *, check: bool = True) -> bytes:
    """Decrypts a ciphertext of :func:`encrypt_message` (or the library's).

    Takes the Base64 text as bytes or str (its UTF-8 bytes); bytes outside
    the Base64 alphabet, ASCII or not, are skipped, as the library reads
    it.  Gives the message's bytes.  Raises DecryptionError ("wrong
    password or damaged message") where the message check fails, unless
    ``check`` is False; EmptyInputError for an empty ciphertext,
    SealwortError for a NUL byte, UnicodeEncodeError for a lone surrogate,
    TypeError for any other type.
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
    ciphertext, UnicodeEncodeError for a character ``encoding`` lacks,
    SealwortError for an ``encoding`` that is not a text encoding, and
    otherwise as :func:`decrypt_message`.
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


def _key(key: object) -> memoryview:
    """The key's bytes: bytes-like as it is, str as its UTF-8; checked first,
    so that a wrong key is refused whatever the data."""
    view = memoryview(_encode(key, "key", "utf-8")) if isinstance(key, str) else _view(key, "key")
    _check_length(view.nbytes, MAX_KEY_LENGTH, "key")
    return view


def _aes(name: str, data_view: memoryview, key_view: memoryview) -> Optional[bytes]:
    return _native.call_bytes(name, _native.pointer_to(data_view), data_view.nbytes,
                              _native.pointer_to(key_view), key_view.nbytes)


def _aes_encrypt(name: str, data: BytesLike, key: KeyLike) -> bytes:
    key_view = _key(key)
    view = _view(data, "data")
    _check_length(view.nbytes, AES_MAX_PLAINTEXT, "data")
    result = _aes(name, view, key_view)
    if result is None:
        raise MemoryError(f"Sealwort_{name} ran out of memory")
    return result


def _aes_decrypt(name: str, ciphertext: BytesLike, key: KeyLike) -> bytes:
    key_view = _key(key)
    view = _view(ciphertext, "ciphertext")
    if view.nbytes == 0:
        raise EmptyInputError("empty ciphertext")
    _check_length(view.nbytes, _native.MAX_INPUT_LENGTH, "ciphertext")
    if view.nbytes % 16 != 0:
        raise DecryptionError(f"wrong key or damaged ciphertext: {view.nbytes} bytes is not a "
                              "multiple of the AES block (16)")
    result = _aes(name, view, key_view)
    if result is None:
        raise DecryptionError("wrong key or damaged ciphertext")
    return result


def aes_encrypt(data: BytesLike, key: KeyLike) -> bytes:
    """Encrypts bytes with AES-256-CBC under a key of 0 to 32 bytes.

    Takes the key as bytes-like or str (its UTF-8 bytes).  Gives
    16 * (len(data) // 16 + 1) bytes of raw ciphertext.  Raises LimitError
    for a key over MAX_KEY_LENGTH bytes or data over AES_MAX_PLAINTEXT
    bytes, UnicodeEncodeError for a lone surrogate in a str key, TypeError
    unless the data is bytes-like and the key bytes-like or str.
    """
    return _aes_encrypt("AES_Encrypt", data, key)


def aes_decrypt(ciphertext: BytesLike, key: KeyLike) -> bytes:
    """Decrypts an AES ciphertext of :func:`aes_encrypt` (or the library's).

    Takes the key as :func:`aes_encrypt` does.  Gives the plaintext bytes.
    Raises DecryptionError ("wrong key or damaged ciphertext") when the
    padding does not check or the length is not a multiple of 16,
    EmptyInputError for an empty ciphertext, LimitError for a key over
    MAX_KEY_LENGTH bytes, UnicodeEncodeError for a lone surrogate in a str
    key, TypeError unless the ciphertext is bytes-like and the key
    bytes-like or str.  There is no other integrity check: a wrong key may,
    rarely, give garbage.
    """
    return _aes_decrypt("AES_Decrypt", ciphertext, key)


def aes_encrypt_utf8(text: str, key: KeyLike) -> bytes:
    """Encrypts the UTF-8 form of a str with AES-256-CBC.

    Gives the ciphertext Sealwort_AES_EncryptWithUTF8 makes of the same text,
    whatever the locale.  Raises TypeError unless the text is str,
    UnicodeEncodeError for a lone surrogate, and otherwise as
    :func:`aes_encrypt`.
    """
    return _aes_encrypt("AES_Encrypt", _encode(_str(text, "text"), "text", "utf-8"), key)


def aes_decrypt_utf8(ciphertext: BytesLike, key: KeyLike) -> str:
    """Decrypts an AES ciphertext of UTF-8 text.

    Gives the text as str; bytes that are not valid UTF-8 become U+FFFD, one
    per maximal ill-formed subpart.  Raises as :func:`aes_decrypt`.
    """
    return _from_utf8(_aes_decrypt("AES_Decrypt", ciphertext, key))
