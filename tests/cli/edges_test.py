#!/usr/bin/env python3
"""The sealwort command held to the edge table (tests/data/edges.tsv): each
row through the command as a user would give it, its result on standard
output or its refusal as an exit status and one line naming the reason.
A row the command cannot express is skipped by name, with the reason.
usage: edges_test.py SEALWORT EDGES_TSV
"""
import os
import re
import subprocess
import sys
import tempfile

SEALWORT, TABLE = sys.argv[1], sys.argv[2]
UNSET = "SEALWORT_EDGE_UNSET"
# The UTF-8 forms read and write the locale's text: UTF-8 here.
BASE_ENV = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != UNSET}
BASE_ENV.update(LANG="C.UTF-8", LC_ALL="C.UTF-8")

# What a refusal's line says for each reason of the table.
REASONS = {
    "nul": re.compile(rb"NUL byte"),
    "empty": re.compile(rb"\bempty\b"),
    "damaged": re.compile(rb"wrong password or damaged message|wrong key or damaged ciphertext"),
    "limit": re.compile(rb"key is \d+ bytes; the longest is 32"),
    "type": re.compile(rb"is not set|a key is needed"),
}


class Skip(Exception):
    pass


def field(text):
    """(kind, bytes): a string's UTF-8 form, bytes, or none/empty."""
    if text in ("none", "empty"):
        return text, b""
    if text.startswith("hex:"):
        return "bytes", bytes.fromhex(text[4:])
    if text.startswith("int:"):
        raise Skip("the command's arguments are text: no number stands apart from a string")
    if text.split(":", 1)[0] in ("utf16", "utf32", "cp1252"):
        raise Skip("a caller's own encoding: the command reads bytes")
    if not text.startswith("str:"):
        raise ValueError("unknown field " + text)
    units, body, i = [], text[4:], 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            e = body[i + 1]
            if e in "tn0\\":
                units.append({"t": "\t", "n": "\n", "0": "\0", "\\": "\\"}[e])
                i += 2
                continue
            digits = 4 if e == "u" else 8
            units.append(chr(int(body[i + 2:i + 2 + digits], 16)))
            i += 2 + digits
            continue
        units.append(c)
        i += 1
    # \uXXXX are UTF-16 code units: a pair is one scalar, a lone one none.
    try:
        text = "".join(units).encode("utf-16-le", "surrogatepass").decode("utf-16-le")
    except UnicodeDecodeError:
        raise Skip("argv and files are bytes: a lone surrogate has no UTF-8 form") from None
    return "str", text.encode()


def run(arguments, stdin=b"", env=None):
    job = subprocess.run([SEALWORT, *arguments], input=stdin, capture_output=True,
                         env={**BASE_ENV, **(env or {})}, timeout=60)
    return job.returncode, job.stdout, job.stderr


def password_options(kind, value, scratch):
    """How the command is given a password, and the environment for it."""
    if kind == "none":
        return ["--password-env", UNSET], {}
    if b"\0" in value:  # no environment variable holds one: a file does
        path = os.path.join(scratch, "password")
        with open(path, "wb") as f:
            f.write(value + b"\n")
        os.chmod(path, 0o600)
        return ["--password-file", path], {}
    return ["--password-env", "PW"], {"PW": os.fsdecode(value)}


def message_call(call, arguments, scratch):
    decrypt = call.startswith("decrypt")
    options = ["decrypt" if decrypt else "encrypt"]
    if call.endswith("_utf8"):
        options.append("--utf8")
    env = {}
    if call.endswith("_default"):
        (text_kind, text), = arguments
    else:
        (secret_kind, secret), (text_kind, text) = arguments
        more, env = password_options(secret_kind, secret, scratch)
        options += more
    if text_kind == "none":
        raise Skip("without TEXT the command reads the lines of standard input")
    if b"\0" in text:  # argv cannot carry one: a line of standard input can
        return run(options, stdin=text + b"\n", env=env), decrypt
    # -z: the result ends with a NUL, so that a line break in it is text.
    return run(options + ["-z", "--", os.fsdecode(text)], env=env), decrypt


def aes_call(call, arguments, scratch, lenient=False):
    (key_kind, key), (_, data) = arguments
    command = "aes-decrypt" if call.startswith("aes_decrypt") else "aes-encrypt"
    options = [command]
    if call.endswith("_text"):
        options.append("--utf8")
    if lenient:
        options.append("--lenient")
    if key_kind != "none":
        options += ["--key-hex", key.hex()]
    path, out = os.path.join(scratch, "data"), os.path.join(scratch, "out")
    with open(path, "wb") as f:
        f.write(data)
    if os.path.exists(out):
        os.remove(out)
    rc, stdout, stderr = run(options + [path, "-o", out])
    if rc == 0:
        with open(out, "rb") as f:
            stdout = f.read()
    return rc, stdout, stderr


def check(name, outcome, rc, stdout, stderr, record_end=None):
    if outcome.startswith("ok:"):
        _, want = field(outcome[3:])
        if record_end is not None:
            want += record_end
        if rc != 0 or stdout != want:
            return f"'{name}': status {rc}, {stdout!r} where {want!r} was due: {stderr!r}"
        return None
    reason = outcome[len("refused:"):]
    lines = stderr.splitlines()
    if rc == 0 or len(lines) != 1 or not REASONS[reason].search(lines[0]):
        return f"'{name}': status {rc}, {stderr!r} where a refusal ({reason}) was due"
    return None


def main():
    ran = skipped = 0
    failures = []
    with open(TABLE, encoding="utf-8") as table, tempfile.TemporaryDirectory() as scratch:
        for line in table:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            name, call, outcome, *fields = line.split("\t")
            try:
                arguments = [field(f) for f in fields if f]
                if outcome.startswith("ok:"):
                    field(outcome[3:])
                if call.startswith("aes_"):
                    # The library's substitutes, which the command writes
                    # only when asked; unasked it refuses them.
                    substitutes = call == "aes_decrypt_text" and "\\uFFFD" in outcome
                    result = aes_call(call, arguments, scratch, lenient=substitutes)
                    if substitutes:
                        rc, _, stderr = aes_call(call, arguments, scratch)
                        if rc != 1 or b"decrypts to invalid UTF-8" not in stderr:
                            failures.append(f"'{name}': without --lenient, status {rc}, "
                                            f"{stderr!r}: the substitution was not refused")
                    failure = check(name, outcome, *result)
                else:
                    (rc, stdout, stderr), decrypt = message_call(call, arguments, scratch)
                    if not decrypt and rc == 0:
                        stdout = stdout.rstrip(b"\0")
                    failure = check(name, outcome, rc, stdout, stderr,
                                    record_end=b"\0" if decrypt else None)
            except Skip as why:
                print(f"skip '{name}': {why}")
                skipped += 1
                continue
            ran += 1
            if failure:
                failures.append(failure)
    for failure in failures:
        print("fail " + failure)
    print(f"edges: {ran} rows ran, {skipped} skipped, {len(failures)} failed")
    # A table that parsed to nothing is no pass.
    return 1 if failures or ran < 30 else 0


sys.exit(main())
