"""Sealwort from Python: the library's message and AES functions over ctypes.

Message ciphertexts are Base64 text (str).  The plain message functions
encrypt the message's bytes as they are (a str is taken as UTF-8) and
decrypt to bytes; the ``*_utf8`` ones take and give str, which the library
converts between the locale's character set and UTF-8.  The AES functions
take and give bytes; their ``*_utf8`` forms take and give str the same way.
A call the library refuses raises SealwortError; every result buffer is
released with Sealwort_FreeBuffer, whatever happens.
"""
import ctypes
import locale
import os

__all__ = [
    "SealwortError", "encrypt_message", "decrypt_message", "encrypt_message_with_password",
    "decrypt_message_with_password", "encrypt_message_utf8", "decrypt_message_utf8",
    "encrypt_message_with_password_utf8", "decrypt_message_with_password_utf8", "aes_encrypt",
    "aes_decrypt", "aes_encrypt_utf8", "aes_decrypt_utf8",
]


class SealwortError(ValueError):
    """The library returned 0: the input was refused (a wrong AES key or damaged
    ciphertext, an empty message or password, a length past the limits)."""


def _load():
    names = []
    if os.environ.get("SEALWORT_LIBRARY"):
        names.append(os.environ["SEALWORT_LIBRARY"])
    try:
        from sealwort import _location  # written when the module is installed
        names.append(_location.LIBRARY)
    except ImportError:
        pass
    names.append("Sealwort.dll" if os.name == "nt" else "libsealwort.so.1")
    errors = []
    for name in names:
        try:
            return ctypes.CDLL(name)
        except OSError as error:
            errors.append(str(error))
    raise ImportError("cannot load the Sealwort library: " + "; ".join(errors))


_lib = _load()
_char_pp = ctypes.POINTER(ctypes.c_char_p)
_byte_p = ctypes.POINTER(ctypes.c_ubyte)
_lib.Sealwort_FreeBuffer.argtypes = [ctypes.c_void_p]
_lib.Sealwort_FreeBuffer.restype = None
for _name in ["EncryptMessage", "DecryptMessage", "EncryptMessageWithUTF8", "DecryptMessageWithUTF8"]:
    getattr(_lib, "Sealwort_" + _name).argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
for _name in ["EncryptMessageWithPassword", "DecryptMessageWithPassword",
              "EncryptMessageWithPasswordAndUTF8", "DecryptMessageWithPasswordAndUTF8"]:
    getattr(_lib, "Sealwort_" + _name).argtypes = [
        ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]
for _name in ["AES_Encrypt", "AES_Decrypt", "AES_EncryptWithUTF8", "AES_DecryptWithUTF8"]:
    getattr(_lib, "Sealwort_" + _name).argtypes = [
        ctypes.c_char_p, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32,
        ctypes.POINTER(ctypes.c_void_p), ctypes.POINTER(ctypes.c_int32)]


def _local(text):
    return text.encode(locale.getpreferredencoding(False))


def _text(value, what):
    """Bytes of a message or password, which a NUL byte would cut short."""
    data = value.encode("utf-8") if isinstance(value, str) else bytes(value)
    if b"\0" in data:
        raise ValueError(what + " holds a NUL byte, which the library cannot carry")
    return data


def _call_text(name, *arguments):
    out = ctypes.c_void_p()
    ok = getattr(_lib, "Sealwort_" + name)(*arguments, ctypes.byref(out))
    try:
        if ok != 1:
            raise SealwortError("Sealwort_" + name + " failed")
        return ctypes.string_at(out.value)
    finally:
        if out.value:
            _lib.Sealwort_FreeBuffer(out)


def _call_bytes(name, data, key):
    data, key = bytes(data), bytes(key)
    out = ctypes.c_void_p()
    length = ctypes.c_int32(0)
    ok = getattr(_lib, "Sealwort_" + name)(data, len(data), key, len(key), ctypes.byref(out),
                                           ctypes.byref(length))
    try:
        if ok != 1:
            raise SealwortError("Sealwort_" + name + " failed")
        return ctypes.string_at(out.value, length.value)
    finally:
        if out.value:
            _lib.Sealwort_FreeBuffer(out)


def encrypt_message(message):
    """Base64 ciphertext of a message under the build's default passphrase."""
    return _call_text("EncryptMessage", _text(message, "the message")).decode("ascii")


def decrypt_message(ciphertext):
    """The bytes of a message encrypted under the default passphrase."""
    return _call_text("DecryptMessage", _text(ciphertext, "the ciphertext"))


def encrypt_message_with_password(password, message):
    return _call_text("EncryptMessageWithPassword", _text(password, "the password"),
                      _text(message, "the message")).decode("ascii")


def decrypt_message_with_password(password, ciphertext):
    return _call_text("DecryptMessageWithPassword", _text(password, "the password"),
                      _text(ciphertext, "the ciphertext"))


def encrypt_message_utf8(message):
    """As encrypt_message over the UTF-8 form of a str."""
    return _call_text("EncryptMessageWithUTF8", _text(_local(message), "the message")).decode("ascii")


def decrypt_message_utf8(ciphertext):
    """As decrypt_message, the UTF-8 message given back as a str."""
    local = _call_text("DecryptMessageWithUTF8", _text(ciphertext, "the ciphertext"))
    return local.decode(locale.getpreferredencoding(False))


def encrypt_message_with_password_utf8(password, message):
    return _call_text("EncryptMessageWithPasswordAndUTF8", _text(password, "the password"),
                      _text(_local(message), "the message")).decode("ascii")


def decrypt_message_with_password_utf8(password, ciphertext):
    local = _call_text("DecryptMessageWithPasswordAndUTF8", _text(password, "the password"),
                       _text(ciphertext, "the ciphertext"))
    return local.decode(locale.getpreferredencoding(False))


def aes_encrypt(data, key):
    """AES-256-CBC ciphertext of bytes under a key of 0 to 32 bytes."""
    return _call_bytes("AES_Encrypt", data, key)


def aes_decrypt(ciphertext, key):
    return _call_bytes("AES_Decrypt", ciphertext, key)


def aes_encrypt_utf8(text, key):
    """AES-256-CBC ciphertext of the UTF-8 form of a str."""
    return _call_bytes("AES_EncryptWithUTF8", _local(text), key)


def aes_decrypt_utf8(ciphertext, key):
    return _call_bytes("AES_DecryptWithUTF8", ciphertext, key).decode(
        locale.getpreferredencoding(False))
