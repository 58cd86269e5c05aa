"""The Sealwort library over ctypes: finding it, its signatures, and one call
of each shape with its result buffer released whatever happens."""
import ctypes
import os
from typing import List, Optional, Tuple, Union

#: The header's version and limits (sealwort.h); a test compares them with it.
VERSION = "1.0.0"
MAX_KEY_LENGTH = 32
AES_MAX_PLAINTEXT = 2147483631
MAX_MESSAGE_LENGTH = 1610612732
#: The longest input the int32_t length or the ciphertext's text can carry.
MAX_INPUT_LENGTH = 2**31 - 1

_SONAME = "Sealwort.dll" if os.name == "nt" else "libsealwort.so.1"


def _candidates() -> List[str]:
    """Where to look, in order: the copy a wheel carries, the copy the
    install recorded, then the loader's own search."""
    names = []
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), _SONAME)
    if os.path.exists(bundled):
        names.append(bundled)
    try:
        from sealwort import _location  # type: ignore[attr-defined]  # written by cmake --install

        names.append(str(_location.LIBRARY))
    except ImportError:
        pass
    names.append(_SONAME)
    return names


def _load() -> Tuple[ctypes.CDLL, str]:
    """SEALWORT_LIBRARY, when set, is the one library loaded: one it cannot
    load is an error naming it, never a quiet fall back to another copy."""
    chosen = os.environ.get("SEALWORT_LIBRARY")
    if chosen:
        try:
            return ctypes.CDLL(chosen), chosen
        except OSError as error:
            raise ImportError(f"SEALWORT_LIBRARY={chosen}: cannot load it: {error}") from None
    errors = []
    for name in _candidates():
        try:
            return ctypes.CDLL(name), name
        except OSError as error:
            errors.append(str(error))
    raise ImportError("cannot load the Sealwort library: " + "; ".join(errors))


library, path = _load()

_out_text = ctypes.POINTER(ctypes.c_void_p)
_out_length = ctypes.POINTER(ctypes.c_int32)
# The module converts text to UTF-8 itself, so it calls only the plain forms.
_SIGNATURES = {
    "FreeBuffer": [ctypes.c_void_p],
    "EncryptMessage": [ctypes.c_char_p, _out_text],
    "DecryptMessage": [ctypes.c_char_p, _out_text],
    "EncryptMessageWithPassword": [ctypes.c_char_p, ctypes.c_char_p, _out_text],
    "DecryptMessageWithPassword": [ctypes.c_char_p, ctypes.c_char_p, _out_text],
    "AES_Encrypt": [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32, _out_text,
                    _out_length],
    "AES_Decrypt": [ctypes.c_void_p, ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32, _out_text,
                    _out_length],
}
for _name, _argtypes in _SIGNATURES.items():
    try:
        getattr(library, "Sealwort_" + _name).argtypes = _argtypes
    except AttributeError:
        raise ImportError(f"{path} is not the Sealwort library: it has no Sealwort_{_name}") from None
library.Sealwort_FreeBuffer.restype = None

#: What ctypes takes for a pointer to bytes: the bytes object itself (no
#: copy), a ctypes array laid over a writable buffer (no copy), or None.
Pointer = Union[bytes, "ctypes.Array[ctypes.c_char]", None]


def pointer_to(view: memoryview) -> Pointer:
    """A pointer to the bytes of a C-contiguous byte view, copied only when
    the buffer is read-only and not a bytes object."""
    if view.nbytes == 0:
        return None
    if isinstance(view.obj, bytes) and view.nbytes == len(view.obj):
        return view.obj
    if not view.readonly:
        return (ctypes.c_char * view.nbytes).from_buffer(view)
    return view.tobytes()


# Looked up once: a call is about a microsecond, and so is a look-up by name.
_functions = {name[len("Sealwort_"):]: getattr(library, name) for name in (
    "Sealwort_EncryptMessage", "Sealwort_DecryptMessage", "Sealwort_EncryptMessageWithPassword",
    "Sealwort_DecryptMessageWithPassword", "Sealwort_AES_Encrypt", "Sealwort_AES_Decrypt")}
_free = library.Sealwort_FreeBuffer
_string_at = ctypes.string_at
_byref = ctypes.byref


def call_text(name: str, *arguments: bytes) -> Optional[bytes]:
    """Calls a message function; its text result, or None when it returned 0.
    The call stands inside the try: an exception a signal handler raises
    once it has returned still releases the result."""
    out = ctypes.c_void_p()
    try:
        ok = _functions[name](*arguments, _byref(out))
        return _string_at(out.value) if ok == 1 and out.value else None
    finally:
        if out.value:
            _free(out)


def call_bytes(name: str, data: Pointer, data_length: int, key: Pointer,
               key_length: int) -> Optional[bytes]:
    """Calls an AES function; its byte result, or None when it returned 0.
    The lengths have been checked against the limits: they fit an int32_t."""
    out = ctypes.c_void_p()
    length = ctypes.c_int32(0)
    try:
        ok = _functions[name](data, data_length, key, key_length, _byref(out), _byref(length))
        if ok != 1 or not out.value:
            return None
        return _string_at(out.value, length.value)
    finally:
        if out.value:
            _free(out)
