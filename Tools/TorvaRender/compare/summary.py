#!/usr/bin/env python3
"""The side-by-side's tables: each renderer's medians over the rounds, and
our two roads against the lines they are held to, each said met or missed.

The lines: Torva's CPU at most 1.0 times DrumGizmo's and 0.3 times
Hydrogen's on each road, and its peak memory at most 40 MiB on each road;
they hold for both workloads. Without the peers (PEERS=0) the ratios are
said not measured; the memory lines are still judged.

Usage: summary.py WORK ROUNDS FRAMES RATE WORKLOAD NAME=LABEL=OUTPUT...
(each round's GNU time file is WORK/roundR/NAME.time; the level is read from
round 1's OUTPUT with sox)."""
import os
import statistics
import subprocess
import sys

DRUMGIZMO_LINE = 1.0
HYDROGEN_LINE = 0.3
MEMORY_LINE_MIB = 40.0
ROADS = ("export", "normal")


def read_time(path):
    """GNU time's wall, user, sys and rss lines as a dictionary of floats."""
    fields = {}
    with open(path) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if value:
                fields[key] = float(value)
    return fields


def medians(times):
    """times: one dictionary per round, as read_time gives it."""
    return {
        "cpu": statistics.median(t["user"] + t["sys"] for t in times),
        "wall": statistics.median(t["wall"] for t in times),
        "rss_mib": statistics.median(t["rss"] for t in times) / 1024.0,
    }


def verdict(value, line):
    return "met" if value <= line else "missed"


def tables(workload, renderers, frames, rate):
    """renderers: (name, label, medians, level text), ours first; the peers,
    where measured, are named dg and h2. The lines of Markdown to print."""
    by_name = {name: (label, m) for name, label, m, _ in renderers}
    out = ["Workload: %s." % workload, "",
           "| renderer | CPU s | wall s | peak RSS MiB | audio s / CPU s | level |", "|---|---|---|---|---|---|"]
    for name, label, m, level in renderers:
        speed = frames / rate / m["cpu"] if m["cpu"] > 0 else 0.0
        out.append("| %s | %.2f | %.2f | %.1f | %.1f | %s |" % (label, m["cpu"], m["wall"], m["rss_mib"], speed, level))
    out += ["", "| Torva's | ÷ DrumGizmo's CPU (target <= %.1f) | ÷ Hydrogen's CPU (target <= %.1f) "
            "| peak RSS MiB (target <= %g) |" % (DRUMGIZMO_LINE, HYDROGEN_LINE, MEMORY_LINE_MIB), "|---|---|---|---|"]
    peers = "dg" in by_name and "h2" in by_name

    def ratio(cpu, peer, line):
        if not peers:
            return "not measured (PEERS=0)"
        peer_cpu = by_name[peer][1]["cpu"]
        if peer_cpu <= 0:
            return "not measured (no CPU time)"
        value = cpu / peer_cpu
        return "%.2f: %s" % (value, verdict(value, line))

    for road in ROADS:
        label, m = by_name[road]
        out.append("| %s | %s | %s | %.1f: %s |" % (label, ratio(m["cpu"], "dg", DRUMGIZMO_LINE),
                                                   ratio(m["cpu"], "h2", HYDROGEN_LINE), m["rss_mib"],
                                                   verdict(m["rss_mib"], MEMORY_LINE_MIB)))
    return out


def level_of(wav):
    """sox's peak and RMS levels of a render, as the table shows them."""
    result = subprocess.run(["sox", wav, "-n", "stats"], capture_output=True, text=True)
    peak = rms = "?"
    for line in result.stderr.splitlines():
        if line.startswith("Pk lev dB"):
            peak = line.split()[3]
        elif line.startswith("RMS lev dB"):
            rms = line.split()[3]
    return "peak %s, RMS %s dB" % (peak, rms)


def main(argv):
    if len(argv) < 7:
        sys.stderr.write(__doc__)
        return 2
    work, rounds, frames, rate, workload = argv[1], int(argv[2]), int(argv[3]), int(argv[4]), argv[5]
    renderers = []
    for entry in argv[6:]:
        name, label, output = entry.split("=", 2)
        times = [read_time(os.path.join(work, "round%d" % r, name + ".time")) for r in range(1, rounds + 1)]
        renderers.append((name, label, medians(times), level_of(os.path.join(work, "round1", output))))
    print("\n".join(tables(workload, renderers, frames, rate)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
