#!/usr/bin/env python3
"""Print a C++ string literal holding the Shift-JIS (CP932) bytes of each argument.

Non-ASCII bytes become three-digit octal escapes, which never swallow the
character after them the way a \\x escape can.
"""
import sys


def literal(text: str) -> str:
    out = []
    for b in text.encode("cp932"):
        if b == 0x22 or b == 0x5C:
            out.append("\\" + chr(b))
        elif b == 0x0A:
            out.append("\\n")
        elif 0x20 <= b < 0x7F:
            out.append(chr(b))
        else:
            out.append("\\%03o" % b)
    return '"' + "".join(out) + '"'


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        print(literal(arg.encode().decode("unicode_escape").encode("latin-1").decode("utf-8")))
