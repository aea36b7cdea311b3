#!/usr/bin/env python3
"""The side-by-side's tables on made-up times: the lines our two roads are
held to, met and missed at their edges, with and without the peers, and the
whole command from GNU time files and renders sox reads."""
import contextlib
import io
import os
import struct
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import summary  # noqa: E402

FRAMES, RATE = 480000, 48000


def row(lines, label):
    found = [line for line in lines if line.startswith("| %s |" % label)]
    return found[-1] if found else ""


def medians(cpu, rss_kib):
    return {"cpu": cpu, "wall": cpu, "rss_mib": rss_kib / 1024.0}


def renderers(export, normal, dg=None, h2=None):
    """Each road as (CPU s, peak RSS KiB); the peers as CPU s, or left out."""
    out = [("export", "torva_render --export", medians(*export), "-"),
           ("normal", "torva_render (normal road)", medians(*normal), "-")]
    if dg is not None:
        out.append(("dg", "drumgizmo (wavfile)", medians(dg, 17000), "-"))
        out.append(("h2", "h2cli (its own pace)", medians(h2, 36000), "-"))
    return out


class Lines(unittest.TestCase):
    def test_each_road_is_judged_against_each_line_at_its_edge(self):
        cases = [
            # export (CPU, KiB), normal (CPU, KiB), drumgizmo, hydrogen: export's and normal's cells
            ("all met at the lines", (1.0, 40960), (0.75, 40960), 1.0, 4.0,
             ("1.00: met", "0.25: met", "40.0: met"), ("0.75: met", "0.19: met", "40.0: met")),
            ("just over each line", (1.01, 40961), (1.25, 30000), 1.0, 3.0,
             ("1.01: missed", "0.34: missed", "40.0: missed"), ("1.25: missed", "0.42: missed", "29.3: met")),
            ("under DrumGizmo's line, over Hydrogen's", (0.9, 20000), (0.6, 20000), 1.0, 2.0,
             ("0.90: met", "0.45: missed", "19.5: met"), ("0.60: met", "0.30: met", "19.5: met")),
        ]
        for what, export, normal, dg, h2, export_cells, normal_cells in cases:
            with self.subTest(what):
                lines = summary.tables("test", renderers(export, normal, dg, h2), FRAMES, RATE)
                for label, cells in (("torva_render --export", export_cells),
                                     ("torva_render (normal road)", normal_cells)):
                    self.assertEqual(row(lines, label).split(" | ")[1:], list(cells[:2]) + [cells[2] + " |"],
                                     "\n".join(lines))

    def test_the_header_names_this_rounds_lines_and_no_older_ones(self):
        text = "\n".join(summary.tables("the groove", renderers((1, 1), (1, 1), 1, 1), FRAMES, RATE))
        for line in ("target <= 1.0", "target <= 0.3", "target <= 40"):
            self.assertIn(line, text)
        for old in ("<= 2)", "<= 0.5)", "60 MiB"):
            self.assertNotIn(old, text)
        self.assertIn("Workload: the groove.", text)

    def test_without_the_peers_the_ratios_are_not_measured_and_memory_is_still_judged(self):
        lines = summary.tables("test", renderers((1.0, 50000), (1.0, 30000)), FRAMES, RATE)
        self.assertEqual(row(lines, "torva_render --export").split(" | ")[1:],
                         ["not measured (PEERS=0)", "not measured (PEERS=0)", "48.8: missed |"])
        self.assertTrue(row(lines, "torva_render (normal road)").endswith("| 29.3: met |"))
        self.assertFalse(any("drumgizmo" in line for line in lines))


class Command(unittest.TestCase):
    def test_medians_of_the_rounds_and_the_renders_level_from_the_files(self):
        with tempfile.TemporaryDirectory() as work:
            # Three rounds: the median is the middle one, not the mean.
            cpu = {"export": [(0.5, 0.1), (0.4, 0.1), (3.0, 0.0)], "normal": [(0.9, 0.1), (1.0, 0.2), (1.1, 0.0)],
                   "dg": [(0.5, 0.0), (0.6, 0.0), (0.7, 0.0)], "h2": [(2.0, 0.0), (3.0, 0.0), (4.0, 0.0)]}
            rss = {"export": [39000, 42000, 41000], "normal": [30000, 30000, 30000], "dg": [17000] * 3,
                   "h2": [36000] * 3}
            for r in range(3):
                folder = os.path.join(work, "round%d" % (r + 1))
                os.makedirs(folder, exist_ok=True)
                for name in cpu:
                    with open(os.path.join(folder, name + ".time"), "w") as f:
                        f.write("wall=%g\nuser=%g\nsys=%g\nrss=%d\n" % (sum(cpu[name][r]), cpu[name][r][0],
                                                                        cpu[name][r][1], rss[name][r]))
            for name in cpu:  # a half-scale square wave: peak -6.02 dB, RMS -6.02 dB
                with wave.open(os.path.join(work, "round1", name + ".wav"), "wb") as w:
                    w.setnchannels(1)
                    w.setsampwidth(2)
                    w.setframerate(RATE)
                    w.writeframes(b"".join(struct.pack("<h", 16384 if i % 96 < 48 else -16384) for i in range(4800)))
            out = io.StringIO()
            args = ["summary.py", work, "3", str(FRAMES), str(RATE), "test",
                    "export=torva_render --export=export.wav", "normal=torva_render (normal road)=normal.wav",
                    "dg=drumgizmo (wavfile)=dg.wav", "h2=h2cli (its own pace)=h2.wav"]
            with contextlib.redirect_stdout(out):
                self.assertEqual(summary.main(args), 0)
            lines = out.getvalue().splitlines()
            self.assertEqual(row(lines, "drumgizmo (wavfile)"),
                             "| drumgizmo (wavfile) | 0.60 | 0.60 | 16.6 | 16.7 | peak -6.02, RMS -6.02 dB |")
            # The export's CPU median is 0.6 and its memory's 41,000 KiB.
            self.assertEqual(row(lines, "torva_render --export").split(" | ")[1:],
                             ["1.00: met", "0.20: met", "40.0: missed |"])
            self.assertEqual(row(lines, "torva_render (normal road)").split(" | ")[1:],
                             ["1.83: missed", "0.37: missed", "29.3: met |"])


if __name__ == "__main__":
    unittest.main()
