"""Each line of standard input through one of the library's message
functions, in the locale of the environment, and its result written as a
line: what the command must write for the same lines.

usage: library_lines.py LIBRARY FUNCTION [PASSWORD] < LINES > RESULTS
"""
import ctypes
import locale
import sys


def main():
    library_path, function = sys.argv[1], sys.argv[2]
    password = sys.argv[3].encode() if len(sys.argv) > 3 else None
    locale.setlocale(locale.LC_ALL, "")
    library = ctypes.CDLL(library_path)
    call = getattr(library, "Sealwort_" + function)
    library.Sealwort_FreeBuffer.argtypes = [ctypes.c_void_p]
    out = sys.stdout.buffer
    for number, line in enumerate(sys.stdin.buffer.read().split(b"\n")[:-1], 1):
        result = ctypes.c_void_p()
        arguments = ([password] if password is not None else []) + [line, ctypes.byref(result)]
        if not call(*arguments):
            sys.exit(f"library_lines.py: {function} failed on line {number}")
        out.write(ctypes.string_at(result) + b"\n")
        library.Sealwort_FreeBuffer(result)


main()
