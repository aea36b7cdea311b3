#!/usr/bin/env python3
"""Draws the history rows' two 20 x 20 icons into a folder.

Usage: make_row_icons.py FOLDER
RunIcon.png: a play triangle in a round button; RevealIcon.png: a folder.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ResourceTools"))
from png_rgba import write_png  # noqa: E402

SIZE = 20
CLEAR = (0, 0, 0, 0)
ACCENT = (232, 140, 48, 255)
LIGHT = (236, 238, 242, 255)
DARK = (28, 30, 33, 255)


def run_icon():
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            dx, dy = x - 9.5, y - 9.5
            if dx * dx + dy * dy > 90.0:
                row.append(CLEAR)
            # The triangle points right: x from 7 to 14, narrowing to its tip.
            elif 7 <= x <= 14 and abs(dy) <= (14 - x) * 0.6 + 0.5:
                row.append(LIGHT)
            else:
                row.append(ACCENT)
        rows.append(row)
    return rows


def reveal_icon():
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            tab = 2 <= x <= 8 and 3 <= y <= 5
            body = 1 <= x <= 18 and 5 <= y <= 16
            edge = body and (x in (1, 18) or y in (5, 16))
            if edge or (tab and (y == 3 or x in (2, 8))):
                row.append(DARK)
            elif body or tab:
                row.append(ACCENT if y > 7 else LIGHT)
            else:
                row.append(CLEAR)
        rows.append(row)
    return rows


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "RunIcon.png"), run_icon())
    write_png(os.path.join(folder, "RevealIcon.png"), reveal_icon())


if __name__ == "__main__":
    main(sys.argv[1])
