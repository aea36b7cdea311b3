#!/usr/bin/env python3
"""Writes the link buttons' hand cursor, HandCursor.png, from the table below.

Usage: make_hand_cursor.py OUTPUT
"#" is the outline, "o" the fill, a blank is transparent. The fingertip's
first outline pixel, (6, 0), is the hot spot the buttons give the cursor.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ResourceTools"))
from png_rgba import write_png  # noqa: E402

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


def main(path):
    width = max(len(row) for row in HAND)
    write_png(path, [[COLOURS[c] for c in row.ljust(width)] for row in HAND])


if __name__ == "__main__":
    main(sys.argv[1])
