#!/usr/bin/env python3
"""Where a renderer's peak memory lies: one /proc/PID/smaps taken at the peak
(the footprint script beside this one takes it), summed by what backs each
page, as Markdown tables.

The rows: the binary's code, its read-only data and its data (with the bss
the loader maps right after it), the shared libraries, the heap, the other
anonymous mappings (large blocks of malloc, mmap'd pools, thread arenas),
the stacks and any other mapped file. Then the libraries one by one, the
largest anonymous mappings, and, when given, the peak of an empty program
linked against the same libraries: what loading them costs before any of
our code runs.

Usage: footprint.py SMAPS BINARY [EMPTY-PROGRAM-PEAK-KIB]"""
import os
import re
import sys

HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ \S+\s*(.*)$")
ROWS = ("binary code", "binary read-only data", "binary data and bss", "shared libraries", "heap",
        "anonymous mappings", "stacks", "other files")
LARGE_ANONYMOUS_KIB = 256
LIBRARIES_SHOWN = 12


def parse(text):
    """Each mapping as a dictionary: start, end, perm, path ('' when
    anonymous), rss (KiB)."""
    mappings = []
    for line in text.splitlines():
        header = HEADER.match(line)
        if header:
            start, end, perm, path = header.groups()
            mappings.append({"start": int(start, 16), "end": int(end, 16), "perm": perm, "path": path.strip(),
                             "rss": 0})
        elif line.startswith("Rss:") and mappings:
            mappings[-1]["rss"] = int(line.split()[1])
    return mappings


def is_library(path):
    return re.search(r"\.so(\.[0-9.]+)?$", os.path.basename(path)) is not None


def row_of(mapping, binary, bss_start):
    path, perm = mapping["path"], mapping["perm"]
    if path == binary or (path and os.path.basename(path) == os.path.basename(binary)):
        if "x" in perm:
            return "binary code"
        return "binary data and bss" if "w" in perm else "binary read-only data"
    if not path and mapping["start"] == bss_start:
        return "binary data and bss"
    if path == "[heap]":
        return "heap"
    if path.startswith("[stack"):
        return "stacks"
    if not path:
        return "anonymous mappings"
    if path.startswith("["):  # vdso, vvar, vsyscall
        return "other files"
    return "shared libraries" if is_library(path) else "other files"


def breakdown(mappings, binary):
    """The rows' resident KiB, each library's, and the large anonymous
    mappings as (KiB resident, KiB mapped)."""
    binary_ends = [m["end"] for m in mappings if m["path"] == binary or
                   (m["path"] and os.path.basename(m["path"]) == os.path.basename(binary))]
    bss_start = max(binary_ends) if binary_ends else None
    rows = dict.fromkeys(ROWS, 0)
    libraries = {}
    large = []
    for m in mappings:
        row = row_of(m, binary, bss_start)
        rows[row] += m["rss"]
        if row == "shared libraries":
            name = os.path.basename(m["path"])
            libraries[name] = libraries.get(name, 0) + m["rss"]
        elif row == "anonymous mappings" and m["rss"] >= LARGE_ANONYMOUS_KIB:
            large.append((m["rss"], (m["end"] - m["start"]) // 1024))
    large.sort(reverse=True)
    return rows, libraries, large


def mib(kib):
    return "%.1f" % (kib / 1024.0)


def tables(rows, libraries, large, empty_program_kib=None):
    total = sum(rows.values())
    out = ["| backed by | resident MiB | share |", "|---|---|---|"]
    for name in ROWS:
        out.append("| %s | %s | %d%% |" % (name, mib(rows[name]), round(100.0 * rows[name] / total) if total else 0))
    out.append("| **all** | **%s** | |" % mib(total))
    if empty_program_kib is not None:
        out.append("")
        out.append("An empty program linked against the same libraries peaks at %s MiB." % mib(empty_program_kib))
    out.append("")
    out.append("| library | resident MiB |")
    out.append("|---|---|")
    ranked = sorted(libraries.items(), key=lambda item: (-item[1], item[0]))
    for name, kib in ranked[:LIBRARIES_SHOWN]:
        out.append("| %s | %s |" % (name, mib(kib)))
    rest = ranked[LIBRARIES_SHOWN:]
    if rest:
        out.append("| %d more | %s |" % (len(rest), mib(sum(kib for _, kib in rest))))
    if large:
        out.append("")
        out.append("| anonymous mapping | resident MiB | mapped MiB |")
        out.append("|---|---|---|")
        for i, (resident, mapped) in enumerate(large, 1):
            out.append("| %d | %s | %s |" % (i, mib(resident), mib(mapped)))
    return out


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1]) as f:
        mappings = parse(f.read())
    rows, libraries, large = breakdown(mappings, argv[2])
    print("\n".join(tables(rows, libraries, large, int(argv[3]) if len(argv) == 4 else None)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
