#!/usr/bin/env python3
"""Writes the link buttons' hand cursor, HandCursor.png, from the table below.

Usage: make_hand_cursor.py OUTPUT
"#" is the outline, "o" the fill, a blank is transparent. The fingertip's
first outline pixel, (6, 0), is the hot spot the buttons give the cursor.
"""
import struct
import sys
import zlib

HAND = [
    "      ##",
    "     #oo#",
    "     #oo#",
    "     #oo#",
    "     #oo###",
    "     #oo#oo###",
    "     #oo#oo#oo##",
    " ##  #oo#oo#oo#o#",
    "#oo# #oooooooooo#",
    "#ooo##oooooooooo#",
    " #oo#ooooooooooo#",
    "  #oooooooooooo#",
    "  #oooooooooooo#",
    "   #ooooooooooo#",
    "   #oooooooooo#",
    "    #ooooooooo#",
    "    #oooooooo#",
    "     #ooooooo#",
    "     #########",
]
COLOURS = {"#": (0, 0, 0, 255), "o": (255, 255, 255, 255), " ": (0, 0, 0, 0)}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main(path):
    width = max(len(row) for row in HAND)
    raw = b""
    for row in HAND:
        raw += b"\0" + b"".join(bytes(COLOURS[c]) for c in row.ljust(width))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(HAND), 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
