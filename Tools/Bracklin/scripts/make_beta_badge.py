#!/usr/bin/env python3
"""Writes the update list's beta mark, AuthSuccess.png: a 20 x 20 orange disc
with a white tick, drawn with a little edge smoothing.

Usage: make_beta_badge.py OUTPUT
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "ResourceTools"))
from png_rgba import write_png  # noqa: E402

SIZE = 20
DISC = (232, 140, 48)
TICK = [(5.0, 10.5), (8.5, 14.0), (15.0, 6.5)]
TICK_HALF_WIDTH = 1.4


def distance_to_segment(px, py, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def pixel(x, y):
    px, py = x + 0.5, y + 0.5
    centre = SIZE / 2.0
    disc = max(0.0, min(1.0, centre - 0.5 - math.hypot(px - centre, py - centre) + 0.5))
    if disc <= 0.0:
        return (0, 0, 0, 0)
    tick_distance = min(distance_to_segment(px, py, TICK[i], TICK[i + 1]) for i in range(len(TICK) - 1))
    tick = max(0.0, min(1.0, TICK_HALF_WIDTH - tick_distance + 0.5))
    colour = tuple(round(c * (1.0 - tick) + 255 * tick) for c in DISC)
    return colour + (round(255 * disc),)


def main(path):
    write_png(path, [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)])


if __name__ == "__main__":
    main(sys.argv[1])
