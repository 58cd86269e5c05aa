"""Run by the installation tests in a fresh venv: the module imported is the
installed one, it loaded the library it was meant to ("bundled": the wheel's
copy; "system": the loader's libsealwort.so.1), and it gives the known
answers.  usage: check_installed.py bundled|system"""
import importlib.metadata
import os
import sys
from typing import List, Tuple

import sealwort
from sealwort import _native

# The call contract's reader, beside the tests (the venv runs isolated,
# where PYTHONDONTWRITEBYTECODE does not reach: nothing is left in the tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "support"))
import contract  # noqa: E402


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
    installed = importlib.metadata.version("sealwort")
    if installed != sealwort.__version__:
        print(f"installed as {installed}, sealwort.__version__ is {sealwort.__version__}",
              file=sys.stderr)
        return 1
    euro = "\u20ac".encode()
    answers: List[Tuple[bytes, bytes]] = [
        (sealwort.decrypt_message_utf8(sealwort.encrypt_message_utf8(euro.decode())).encode(), euro)]
    for row in contract.rows("default") + contract.rows("answer"):
        if row.name == "EncryptMessage":
            answers.append((sealwort.encrypt_message(*row.arguments).encode(), row.result))
        elif row.name == "DecryptMessageWithPassword":
            answers.append((sealwort.decrypt_message_with_password(*row.arguments), row.result))
        elif row.name == "AES_Encrypt":
            answers.append((sealwort.aes_encrypt(*row.arguments), row.result))
    for got, want in answers:
        if got != want:
            print(f"got {got!r}, want {want!r}", file=sys.stderr)
            return 1
    print(f"known answers from {package} with {_native.path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
