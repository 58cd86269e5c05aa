"""Checks the lines of `classes LIBRARY CODEPAGE probe|random` against the
code page tables recorded from kernel32, read here on their own terms:
the conversions as the DLL makes them, worked out apart from the library.

usage: check_codepage.py TABLES CODEPAGE OUTPUT
"""

import re
import sys


class CodePage:
    def __init__(self, text):
        self.lead = set()
        self.single = {}
        self.pairs = {}
        backs = []
        for line in text.splitlines():
            words = line.split()
            if not words:
                continue
            if words[0] == "page":
                self.default = bytes([int(words[3], 16)])
                self.supplementary = int(words[5], 16).to_bytes(2, "big")
            elif words[0] == "lead":
                self.lead.update(range(int(words[1], 16), int(words[2], 16) + 1))
            elif words[0] == "row":
                code, unit = int(words[1], 16), None
                for token in words[2:]:
                    if token[0] == "-":
                        code += int(token[1:], 16)
                        continue
                    if token[0] == "+":
                        steps = [unit + i + 1 for i in range(int(token[1:], 16))]
                    else:
                        steps = [int(token, 16)]
                    for unit in steps:
                        (self.single if code < 0x100 else self.pairs)[code] = unit
                        code += 1
            elif words[0] == "back":
                backs.append(words[1:])
        self.back = {}
        for code in sorted(self.single) + sorted(self.pairs):
            unit = self.single.get(code, self.pairs.get(code))
            self.back.setdefault(unit, code)
        for unit, code, count in backs:
            unit, code = int(unit, 16), int(code, 16)
            fixed = count.startswith("=")
            for i in range(int(count.lstrip("="), 16)):
                self.back[unit + i] = code if fixed else code + i

    def to_utf8(self, data):
        out, i = [], 0
        while i < len(data):
            b = data[i]
            if b not in self.lead:
                out.append(chr(self.single[b]))
                i += 1
            elif i + 1 < len(data) and (b << 8 | data[i + 1]) in self.pairs:
                out.append(chr(self.pairs[b << 8 | data[i + 1]]))
                i += 2
            else:
                out.append("\ufffd")
                i += 1
        return "".join(out).encode("utf-8")

    def from_utf8(self, data):
        # Python's decoder replaces each maximal ill-formed subpart, as the
        # library does.
        out = bytearray()
        for c in data.decode("utf-8", errors="replace"):
            if ord(c) > 0xFFFF:
                out += self.supplementary
                continue
            code = self.back.get(ord(c))
            out += self.default if code is None else code.to_bytes(2 if code > 0xFF else 1, "big")
        return bytes(out)


def main():
    tables, codepage, output = sys.argv[1:]
    pages = re.findall(r'R"\((.*?)\)"', open(tables, encoding="ascii").read(), re.S)
    page = next((CodePage(p) for p in pages if p.split()[1] == codepage), None)
    if page is None:
        sys.exit(f"{tables}: no table for code page {codepage}")
    line = re.compile(r"^\S+ (local|utf8) ([0-9a-f]*) -> (?:utf8|local) (\S*)$")
    checked, wrong = 0, []
    with open(output, encoding="ascii") as lines:
        for text in lines:
            text = text.rstrip("\r\n")
            match = line.match(text)
            if not match:
                sys.exit(f"{output}: not a line of the probe: {text!r}")
            source, data, got = match.group(1), bytes.fromhex(match.group(2)), match.group(3)
            want = (page.to_utf8 if source == "local" else page.from_utf8)(data).hex()
            checked += 1
            if got != want:
                wrong.append(f"{text}  (the tables give {want})")
    if checked == 0:
        sys.exit(f"{output}: no lines")
    if wrong:
        print(f"code page {codepage}: {len(wrong)} of {checked} conversions differ from the tables:")
        print("\n".join(wrong[:20]))
        sys.exit(1)
    print(f"code page {codepage}: {checked} conversions as the tables give them")


if __name__ == "__main__":
    main()
