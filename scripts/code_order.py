#!/usr/bin/env python3
"""The code order list from real runs (scripts/update-code-order drives it).

Callgrind says which functions of a binary ran and what each cost itself; the
binary's symbol table says where each one is; the link map says which input
section holds that address. The list names those sections, the costliest
first, so that the render's own loop sits densest and the start-up code right
after it. An object built without a section a function (the C runtime's, a
system archive's) has one plain .text: it is listed by its file, whole.

Usage: code_order.py OUT --binary BINARY MAP [--binary ...] CALLGRIND_OUT...
"""
import argparse
import bisect
import collections
import os
import re
import subprocess
import sys

HEADER = ("# The input sections the release build places first, in this order (cmake/TorvaCodeLayout.cmake):\n"
          "# the code the start-up probe and both roads of both workloads of the side by side ran, costliest\n"
          "# first. Made by scripts/update-code-order; a stale list only costs memory.\n")

_single = re.compile(r"^ (\.text(?:\.\S+)?)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
_name_only = re.compile(r"^ (\.text\.\S+)$")
_placed = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$")
_member = re.compile(r"^(?:.*/)?([^/()]+)\(([^/()]+)\)$")


def plain_text(path):
    """The linker script's name of an object's plain .text: the file, or the
    archive and its member, by their base names."""
    member = _member.match(path)
    name = "%s:%s" % member.groups() if member else os.path.basename(path)
    return "*%s(.text)" % name


def read_map(lines):
    """The input sections a GNU ld link map places: sorted (start, end, name),
    empty ones left out. A long name stands alone on its line and its address
    and size follow on the next."""
    sections, pending = [], None
    for line in lines:
        line = line.rstrip("\n")
        match = _single.match(line)
        if match:
            name, start, size, path = match.group(1), int(match.group(2), 16), int(match.group(3), 16), match.group(4)
        elif pending and _placed.match(line):
            placed = _placed.match(line)
            name, start, size, path = pending, int(placed.group(1), 16), int(placed.group(2), 16), placed.group(3)
        else:
            match = _name_only.match(line)
            pending = match.group(1) if match else None
            continue
        pending = None
        if name == ".text":
            name = plain_text(path.strip())
        if size and start:
            sections.append((start, start + size, name))
    sections.sort()
    return sections


def read_symbols(lines):
    """Function symbols from `nm --defined-only` lines: name -> addresses."""
    symbols = collections.defaultdict(set)
    for line in lines:
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTWiu":
            symbols[parts[2]].add(int(parts[0], 16))
    return symbols


def read_callgrind(lines):
    """Self cost of each function that ran, keyed (object, function), from an
    uncompressed callgrind dump (--compress-strings=no)."""
    costs = collections.Counter()
    obj = fn = None
    after_call = False
    for line in lines:
        line = line.rstrip("\n")
        if line.startswith("ob="):
            obj = line[3:]
        elif line.startswith("fn="):
            fn = line[3:]
            costs[(obj, fn)] += 0
        elif line.startswith("calls="):
            after_call = True
        elif line[:1].isdigit() or line[:1] in "+-*":
            # The line after calls= is the call's inclusive cost, not the caller's own.
            if not after_call and fn is not None:
                fields = line.split()
                if len(fields) > 1:
                    costs[(obj, fn)] += int(fields[1])
            after_call = False
    return costs


def section_at(sections, address):
    at = bisect.bisect_right(sections, (address, float("inf"), "")) - 1
    if at >= 0 and sections[at][0] <= address < sections[at][1]:
        return sections[at][2]
    return None


def order(binaries, costs):
    """The section list: binaries maps a binary's file name to (symbols,
    sections); costs are read_callgrind's, summed over the runs."""
    by_section = collections.Counter()
    for (obj, fn), cost in costs.items():
        # Valgrind names some functions it cannot place in an object (???):
        # they are looked up in every binary.
        if obj in (None, "???"):
            candidates = binaries.values()
        else:
            candidates = [binaries[os.path.basename(obj)]] if os.path.basename(obj) in binaries else []
        for symbols, sections in candidates:
            for address in symbols.get(fn, ()):
                name = section_at(sections, address)
                if name:
                    by_section[name] += cost
    # Costliest first; ties by name, so a rerun writes the same list.
    return [name for name, _ in sorted(by_section.items(), key=lambda item: (-item[1], item[0]))]


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--binary", nargs=2, action="append", metavar=("BINARY", "MAP"), required=True)
    parser.add_argument("runs", nargs="+")
    args = parser.parse_args(argv)
    binaries = {}
    for binary, link_map in args.binary:
        nm = subprocess.run(["nm", "--defined-only", binary], check=True, capture_output=True, text=True)
        with open(link_map) as f:
            binaries[os.path.basename(binary)] = (read_symbols(nm.stdout.splitlines()), read_map(f))
    costs = collections.Counter()
    for run in args.runs:
        with open(run) as f:
            costs.update(read_callgrind(f))
    names = order(binaries, costs)
    if not names:
        sys.exit("code_order: no function of the binaries ran")
    with open(args.out, "w") as f:
        f.write(HEADER)
        f.writelines(name + "\n" for name in names)
    print("code_order: %d sections" % len(names))


if __name__ == "__main__":
    main(sys.argv[1:])
