#!/usr/bin/env python3
"""The footprint's sums on a made-up smaps: each page counted once under what
backs it (the bss after the binary as the binary's, a library by its name
whatever its version suffix, a deleted or odd file as another file), and the
tables from a real process's own smaps adding up to its resident size."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import footprint  # noqa: E402

BINARY = "/build/Tools/TorvaRender/torva_render"


def mapping(start, end, perm, path, rss):
    return ("%x-%x %s 00000000 08:01 1234  %s\nSize: %d kB\nRss: %d kB\nPss: %d kB\n"
            % (start, end, perm, path, (end - start) // 1024, rss, rss))


SMAPS = "".join([
    mapping(0x555500000000, 0x555500100000, "r--p", BINARY, 900),
    mapping(0x555500100000, 0x555500800000, "r-xp", BINARY, 6000),
    mapping(0x555500800000, 0x555500880000, "rw-p", BINARY, 200),
    mapping(0x555500880000, 0x5555008b0000, "rw-p", "", 150),  # bss, right after
    mapping(0x555600000000, 0x555601000000, "rw-p", "[heap]", 13000),
    mapping(0x7f0000000000, 0x7f0000a00000, "rw-p", "", 2400),
    mapping(0x7f0000a00000, 0x7f0000a40000, "rw-p", "", 100),  # under the large line
    mapping(0x7f0001000000, 0x7f0001200000, "r-xp", "/usr/lib/libc.so.6", 1200),
    mapping(0x7f0001200000, 0x7f0001300000, "r--p", "/usr/lib/libc.so.6", 300),
    mapping(0x7f0002000000, 0x7f0002100000, "r-xp", "/usr/lib/libglib-2.0.so.0.7400.6", 600),
    mapping(0x7f0003000000, 0x7f0003010000, "r--p", "/var/cache/fontconfig/abc-le64.cache-8", 50),
    mapping(0x7ffc00000000, 0x7ffc00021000, "rw-p", "[stack]", 80),
    mapping(0x7ffc10000000, 0x7ffc10002000, "r-xp", "[vdso]", 8),
])


class Sums(unittest.TestCase):
    def setUp(self):
        self.rows, self.libraries, self.large = footprint.breakdown(footprint.parse(SMAPS), BINARY)

    def test_each_page_is_counted_once_under_what_backs_it(self):
        self.assertEqual(self.rows, {
            "binary code": 6000, "binary read-only data": 900, "binary data and bss": 350,
            "shared libraries": 2100, "heap": 13000, "anonymous mappings": 2500, "stacks": 80,
            "other files": 58})

    def test_libraries_are_summed_by_name_and_only_large_anonymous_mappings_listed(self):
        self.assertEqual(self.libraries, {"libc.so.6": 1500, "libglib-2.0.so.0.7400.6": 600})
        self.assertEqual(self.large, [(2400, 10240)])

    def test_the_tables_add_up_and_name_the_empty_programs_peak(self):
        lines = footprint.tables(self.rows, self.libraries, self.large, 9420)
        self.assertIn("| **all** | **%.1f** | |" % (sum(self.rows.values()) / 1024.0), lines)
        self.assertIn("An empty program linked against the same libraries peaks at 9.2 MiB.", lines)
        self.assertIn("| libc.so.6 | 1.5 |", lines)


class ThisProcess(unittest.TestCase):
    def test_a_real_smaps_sums_to_the_kernels_own_resident_total(self):
        with open("/proc/self/smaps") as f:
            mappings = footprint.parse(f.read())
        with open("/proc/self/smaps_rollup") as f:
            rollup = next(int(line.split()[1]) for line in f if line.startswith("Rss:"))
        rows, libraries, _ = footprint.breakdown(mappings, sys.executable)
        self.assertGreater(rows["shared libraries"] + rows["binary code"], 0)
        # Pages may come and go between the two reads.
        self.assertLess(abs(sum(rows.values()) - rollup), 512)


if __name__ == "__main__":
    unittest.main()
