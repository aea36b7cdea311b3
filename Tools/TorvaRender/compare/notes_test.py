#!/usr/bin/env python3
"""The note check on made-up renders: decaying noise hits on a grid that ring
into each other, as the groove does, with one fault put in at a time."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import notes  # noqa: E402

SPACING = 6144
COUNT = 12


def render(latency=0, drop=None, shift=None, quieter=None, short=False):
    rng = random.Random(7)
    hit = [rng.uniform(-1.0, 1.0) * 0.9995 ** i for i in range(19200)]
    if short:
        hit = hit[:37] + [0.0] * (len(hit) - 37)
    out = [0.0] * (SPACING * COUNT + len(hit))
    for n in range(COUNT):
        if n == drop:
            continue
        start = n * SPACING + latency + (700 if n == shift else 0)
        gain = 0.5 if n == quieter else 1.0
        for i, x in enumerate(hit):
            if 0 <= start + i < len(out):
                out[start + i] += gain * x
    return out


def check(**renders):
    times = [n * SPACING for n in range(COUNT)]
    found = {name: notes.find_onsets(notes.energy_sums(r), times, SPACING // 2) for name, r in renders.items()}
    return notes.compare(found, times, SPACING // 2)[1]


class NoteCheck(unittest.TestCase):
    def test_same_notes_pass_whatever_the_constant_latency(self):
        self.assertEqual(check(a=render(), b=render(latency=-1168), c=render(latency=40)), [])

    def test_faults_are_named_by_render_and_note(self):
        cases = [
            ("dropped", dict(drop=5), "b: note 5 (frame 30720)"),
            ("shifted", dict(shift=5), "b: note 5 (frame 30720): onset at 314"),
            ("quieter", dict(quieter=5), "b: note 5 (frame 30720): level -"),
        ]
        for what, fault, expected in cases:
            with self.subTest(what):
                faults = check(a=render(), b=render(**fault), c=render())
                self.assertTrue(any(f.startswith(expected) for f in faults), faults)
                self.assertFalse(any(f.startswith("a:") or f.startswith("c:") for f in faults), faults)

    def test_hits_cut_short_fail_every_note(self):
        faults = check(a=render(), b=render(short=True), c=render())
        self.assertGreaterEqual(len([f for f in faults if f.startswith("b:") and "ring" in f]), COUNT - 1)


if __name__ == "__main__":
    unittest.main()
