#!/usr/bin/env python3
"""Do several renders of one groove hold the same notes?

The groove rings without a gap, so a plain threshold finds only its first
note. Each note time of the groove is looked at instead: within half a note
spacing of it, the onset is where the energy of the window after a point most
exceeds the energy of the window before it. A renderer may start late or early
by a constant (its latency, the median offset); every onset must sit within
a few frames of that, rise clearly, have the level of the others at that
note (after each render's median level is taken out) and ring as long (its
energy after the first 2048 frames against that in them).

Usage: notes.py SPACING COUNT NAME=WAV... (exit 1 and a report on standard
error when a render drops, shifts or changes notes)."""
import array
import itertools
import math
import operator
import statistics
import subprocess
import sys

WINDOW = 512      # frames before and after a candidate onset
HOP = 8           # the candidates' spacing
LEVEL = 2048      # the frames after an onset its level is taken over
RING = 3072       # then the frames its ring is taken over, before the next note
MIN_RISE_DB = 6.0
MAX_JITTER = 128  # frames off the render's own latency: a quarter of a tick at 48 ticks a quarter note
MAX_LEVEL_DB = 1.5
MAX_RING_DB = 3.0


def load(path):
    """The first channel as floats, through sox."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-", "remix", "1"],
                         check=True, capture_output=True).stdout
    samples = array.array("f")
    samples.frombytes(raw)
    return samples


def energy_sums(samples):
    """sums[WINDOW + i]: the energy of samples[0:i]; silence before the render
    starts, so a note at its first frame rises too."""
    return [0.0] * (WINDOW + 1) + list(itertools.accumulate(map(operator.mul, samples, samples)))


def find_onsets(sums, times, search):
    """For each expected time: (onset frame, rise, level, ring, all in dB) or
    None when the window around it lies outside the render."""
    length = len(sums) - 1
    found = []
    tiny = 1e-12 * WINDOW
    for t in times:
        t += WINDOW
        low, high = max(WINDOW, t - search), min(length - max(WINDOW, LEVEL + RING), t + search)
        if low > high:
            found.append(None)
            continue
        best, best_ratio = low, -1.0
        for b in range(low, high + 1, HOP):
            ratio = (sums[b + WINDOW] - sums[b] + tiny) / (sums[b] - sums[b - WINDOW] + tiny)
            if ratio > best_ratio:
                best, best_ratio = b, ratio
        # To the frame: the hop's best within one hop either side.
        for b in range(max(WINDOW, best - HOP + 1), min(length - WINDOW, best + HOP)):
            ratio = (sums[b + WINDOW] - sums[b] + tiny) / (sums[b] - sums[b - WINDOW] + tiny)
            if ratio > best_ratio:
                best, best_ratio = b, ratio
        level = sums[best + LEVEL] - sums[best]
        ring = sums[best + LEVEL + RING] - sums[best + LEVEL]
        found.append((best - WINDOW, 10 * math.log10(best_ratio), 10 * math.log10(level / LEVEL + 1e-20),
                      10 * math.log10((ring + tiny) / (level + tiny))))
    return found


def compare(renders, times, search):
    """renders: name -> find_onsets list. Returns (summary lines, faults)."""
    faults, lines, latency, levels = [], [], {}, {}
    for name, found in renders.items():
        offsets = [f[0] - t for f, t in zip(found, times) if f]
        if not offsets:
            faults.append("%s: no note of the groove found" % name)
            continue
        latency[name] = int(statistics.median(offsets))
        # A note the render would start before its first frame cannot be seen.
        found = renders[name] = [f if f and t + latency[name] >= 0 else None for f, t in zip(found, times)]
        checked, jitter = 0, 0
        for n, (f, t) in enumerate(zip(found, times)):
            if not f:
                continue
            checked += 1
            if abs(f[0] - t - latency[name]) > abs(jitter):
                jitter = f[0] - t - latency[name]
            where = "%s: note %d (frame %d)" % (name, n, t)
            if f[1] < MIN_RISE_DB:
                faults.append("%s: no onset (the energy rises %.1f dB at most)" % (where, f[1]))
            elif abs(f[0] - t - latency[name]) > MAX_JITTER:
                faults.append("%s: onset at %d, %+d frames off its latency of %d" %
                              (where, f[0], f[0] - t - latency[name], latency[name]))
        median_level = statistics.median(f[2] for f in found if f)
        levels[name] = [(f[2] - median_level, f[3]) if f else None for f in found]
        lines.append("%s: %d of %d notes seen, latency %+d frames, at most %+d off it, rises %.1f dB at least, "
                     "median level %.1f dB" % (name, checked, len(times), latency[name], jitter,
                                               min(f[1] for f in found if f), median_level))
    worst = {name: [0.0, 0.0] for name in levels}
    for n in range(len(times)):
        for k, (what, most) in enumerate((("level", MAX_LEVEL_DB), ("ring", MAX_RING_DB))):
            here = [levels[name][n][k] for name in levels if levels[name][n] is not None]
            if len(here) < 2:
                continue
            middle = statistics.median(here)
            for name in levels:
                if levels[name][n] is None:
                    continue
                off = levels[name][n][k] - middle
                worst[name][k] = max(worst[name][k], abs(off))
                if abs(off) > most:
                    faults.append("%s: note %d (frame %d): %s %+.1f dB off the renders' median" %
                                  (name, n, times[n], what, off))
    for name in worst:
        lines.append("%s: level at most %.1f dB and ring at most %.1f dB off the renders' median, note by note" %
                     (name, worst[name][0], worst[name][1]))
    return lines, faults


def main(argv):
    spacing, count = int(argv[1]), int(argv[2])
    times = [n * spacing for n in range(count)]
    renders = {}
    for arg in argv[3:]:
        name, path = arg.split("=", 1)
        renders[name] = find_onsets(energy_sums(load(path)), times, spacing // 2)
    lines, faults = compare(renders, times, spacing // 2)
    for line in lines:
        print("notes: " + line)
    if faults:
        for fault in faults[:40]:
            print("notes: FAULT " + fault, file=sys.stderr)
        if len(faults) > 40:
            print("notes: ... and %d faults more" % (len(faults) - 40), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
