#!/usr/bin/env python3
"""The code order, end to end on a small program the compiler builds here:
the list made from a real callgrind run and the program's link map names
what ran, costliest first, and nothing that did not; a link with the script
CMake writes from a list follows the list's order and takes a stale name in
its stride. With binaries given (a layout build's Torva2.so and torva_render),
each is checked to hold its entry point in the ordered code, a small part of
the whole.

Usage: code_order_test.py [BINARY...]"""
import os
import subprocess
import sys
import tempfile
import unittest

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import code_order  # noqa: E402

ROOT = os.path.dirname(here)
SCRIPT = os.path.join(ROOT, "cmake", "CodeOrderScript.cmake")
BINARIES = []

# A loop that costs most, a constructor and main (their own start-up
# sections), two plain functions that run and one that never does, and one
# from an archive built without a section a function.
ARCHIVED = "int from_archive(int x) { return x + 2; }\n"
PROGRAM = r"""
int from_archive(int x);
static int counter;
__attribute__((constructor)) static void set_counter_at_start(void) { counter = 1; }
__attribute__((noinline)) int spin(int x) { int s = 0; for (int i = 0; i < 100000; ++i) s += (x ^ i) & 7; return s; }
__attribute__((noinline)) int warm(int x) { return x * 3 + counter; }
__attribute__((noinline)) int cool(int x) { return x - 5; }
__attribute__((noinline)) int never(int x) { return x * 11; }
int main(int argc, char** argv) { (void)argv; if (argc > 5) return never(argc); return spin(argc) + warm(argc) + cool(argc) + from_archive(argc) == -1; }
"""


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


def addresses(binary):
    return {parts[2]: int(parts[0], 16) for parts in (line.split() for line in run("nm", binary).stdout.splitlines())
            if len(parts) == 3}


class SmallProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.dir = cls.folder.name
        with open(os.path.join(cls.dir, "program.c"), "w") as f:
            f.write(PROGRAM)
        with open(os.path.join(cls.dir, "archived.c"), "w") as f:
            f.write(ARCHIVED)
        run("cc", "-O2", "-ffunction-sections", "-c", "program.c", cwd=cls.dir)
        run("cc", "-O2", "-c", "archived.c", cwd=cls.dir)
        run("ar", "rc", "libarchived.a", "archived.o", cwd=cls.dir)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def link(self, name, *options):
        run("cc", "program.o", "-o", name, "-Wl,--fatal-warnings", *options, "libarchived.a", cwd=self.dir)
        return os.path.join(self.dir, name)

    @unittest.skipUnless(run("sh", "-c", "command -v valgrind || true").stdout, "valgrind is missing")
    def test_the_list_names_what_ran_costliest_first_and_nothing_else(self):
        binary = self.link("plain", "-Wl,-Map=plain.map")
        out = os.path.join(self.dir, "plain.callgrind")
        run("valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no", "--compress-pos=no",
            "--callgrind-out-file=" + out, binary)
        listed = os.path.join(self.dir, "list.txt")
        run(sys.executable, os.path.join(here, "code_order.py"), listed, "--binary", binary,
            os.path.join(self.dir, "plain.map"), out)
        with open(listed) as f:
            names = [line.strip() for line in f if not line.startswith("#")]
        # main's own cost is a few instructions; what it calls is not its own.
        self.assertEqual(names[0], ".text.spin")
        # The constructor's name is long enough that the map puts its address on the next line.
        self.assertCountEqual([name for name in names if name.startswith(".text.")],
                              [".text.spin", ".text.warm", ".text.cool", ".text.startup.main",
                               ".text.startup.set_counter_at_start"])
        # Plain .text, by archive and member (the C runtime's start-up files are listed so too).
        self.assertIn("*libarchived.a:archived.o(.text)", names)

    def test_the_link_follows_the_list_and_a_stale_name_matches_nothing(self):
        listed = os.path.join(self.dir, "order.txt")
        with open(listed, "w") as f:
            f.write("# a comment\n.text.warm\n.text.gone_since_the_list_was_made\n.text.never\n\n*(.text.*)\n"
                    "*libarchived.a:archived.o(.text)\n.text.spin\n")
        script = os.path.join(self.dir, "order.ld")
        run("cmake", "-DLIST=" + listed, "-DOUTPUT=" + script, "-P", SCRIPT)
        at = addresses(self.link("ordered", "-Wl,-T," + script))
        self.assertLess(at["warm"], at["never"])
        self.assertLess(at["never"], at["from_archive"])
        self.assertLess(at["from_archive"], at["spin"])
        # The unlisted ones follow, in the default script's places.
        self.assertLess(at["spin"], min(at["cool"], at["main"]))


class Objects(unittest.TestCase):
    """Which binary a function that ran is looked up in."""

    def test_a_function_valgrind_places_in_no_object_is_found_in_every_binary_and_another_librarys_in_none(self):
        dump = ["ob=/build/torva_render", "fn=render", "0 50",
                "ob=???", "fl=???", "fn=start_only_in_the_bundle", "0 7", "fn=in_both", "0 3",
                "ob=/usr/lib/libstdc++.so.6", "fn=also_ours", "0 900"]
        binaries = {
            "torva_render": ({"render": {0x100}, "in_both": {0x200}, "also_ours": {0x300}},
                             [(0x100, 0x180, ".text.render"), (0x200, 0x210, ".text.in_both"),
                              (0x300, 0x310, ".text.also_ours")]),
            "Torva2.so": ({"start_only_in_the_bundle": {0x400}, "in_both": {0x500}},
                          [(0x400, 0x480, ".text.start_only_in_the_bundle"), (0x500, 0x510, ".text.in_both")]),
        }
        self.assertEqual(code_order.order(binaries, code_order.read_callgrind(dump)),
                         [".text.render", ".text.start_only_in_the_bundle", ".text.in_both"])


class Build(unittest.TestCase):
    """A layout build's binaries: the ordered code exists, holds the entry
    point, and is a small part of the code."""

    def test_each_binary_starts_with_the_code_that_runs(self):
        if not BINARIES:
            self.skipTest("no binaries given")
        for binary in BINARIES:
            with self.subTest(binary=os.path.basename(binary)):
                sections = {}
                for line in run("readelf", "-SW", binary).stdout.splitlines():
                    fields = line.replace("[ ", "[").split()
                    if len(fields) > 6 and fields[1].startswith(".text"):
                        sections[fields[1]] = (int(fields[3], 16), int(fields[5], 16))
                self.assertIn(".text.ordered", sections)
                start, size = sections[".text.ordered"]
                self.assertLess(size, sections[".text"][1] / 2)
                entry = "VSTPluginMain" if binary.endswith(".so") else "main"
                at = addresses(binary)[entry]
                self.assertTrue(start <= at < start + size, entry)


if __name__ == "__main__":
    BINARIES = [arg for arg in sys.argv[1:] if not arg.startswith("-")]
    unittest.main(argv=[arg for arg in sys.argv if arg not in BINARIES])
