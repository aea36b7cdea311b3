#!/usr/bin/env python3
"""Writes the installer's authorisation icon, AuthIcon.png: a padlock, 64 by 64.

Usage: make_auth_icon.py OUTPUT
The body is a rounded box in the installer's blue, the shackle a ring of
grey above it and the keyhole a dark dot and slot, all drawn from the
sizes below.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "ResourceTools"))
from png_rgba import write_png  # noqa: E402

SIZE = 64
BODY = (12, 28, 52, 58, 6)  # left, top, right, bottom, corner radius
SHACKLE = (32, 28, 14, 5)  # centre x, centre y, outer radius, thickness
BLUE = (38, 104, 178, 255)
GREY = (150, 156, 164, 255)
DARK = (20, 30, 48, 255)


def in_body(x, y):
    left, top, right, bottom, radius = BODY
    if not (left <= x < right and top <= y < bottom):
        return False
    cx = min(max(x, left + radius), right - radius - 1)
    cy = min(max(y, top + radius), bottom - radius - 1)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_shackle(x, y):
    cx, cy, outer, thickness = SHACKLE
    if y > cy:
        return False
    distance = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return outer - thickness <= distance <= outer


def in_keyhole(x, y):
    return math.hypot(x + 0.5 - 32, y + 0.5 - 40) <= 4 or (30 <= x < 34 and 40 <= y < 50)


def pixel(x, y):
    if in_body(x, y):
        return DARK if in_keyhole(x, y) else BLUE
    if in_shackle(x, y):
        return GREY
    return (0, 0, 0, 0)


def main(path):
    write_png(path, [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)])


if __name__ == "__main__":
    main(sys.argv[1])
