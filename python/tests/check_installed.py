"""Run by the installation tests in a fresh venv: the module imported is the
installed one, it loaded the library it was meant to ("bundled": the wheel's
copy; "system": the loader's libsealwort.so.1), and it gives the known
answers.  usage: check_installed.py bundled|system"""
import os
import sys

import sealwort
from sealwort import _native


def main() -> int:
    where = sys.argv[1]
    package = os.path.dirname(os.path.abspath(sealwort.__file__))
    if not package.startswith(sys.prefix):
        print(f"imported {package}, not the venv's ({sys.prefix})", file=sys.stderr)
        return 1
    expected = os.path.join(package, "libsealwort.so.1") if where == "bundled" else "libsealwort.so.1"
    if _native.path != expected:
        print(f"loaded {_native.path}, expected {expected}", file=sys.stderr)
        return 1
    answers = [
        (sealwort.encrypt_message("Hello, world"), "x4io/L4WM+XW4yJMnw=="),
        (sealwort.decrypt_message_with_password("password", "+ipoYT4heZQnB5moMg=="), b"Hello, world"),
        (sealwort.decrypt_message_utf8(sealwort.encrypt_message_utf8("\u20ac")), "\u20ac"),
        (sealwort.aes_encrypt(b"", b"").hex(), "783ba765b8ae27909364945c57dcf917"),
    ]
    for got, want in answers:
        if got != want:
            print(f"got {got!r}, want {want!r}", file=sys.stderr)
            return 1
    print(f"known answers from {package} with {_native.path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
