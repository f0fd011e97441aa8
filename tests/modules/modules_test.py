"""The tool beside modules that are not the ones it was built with: one of
another build, one cut short. Each must be refused with the command's own
message and exit 1, never a crash. And a store into an SQLite file maps no
PostgreSQL client library."""
import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

TOOL, FOREIGN_ARCHIVE, SRC = (os.path.abspath(a) for a in sys.argv[1:4])
BUILD_DIR = os.path.dirname(TOOL)
TOKYO = os.path.join(SRC, "samples", "tokyo-20261107.odds")


def run(args, env=None):
    return subprocess.run(args, capture_output=True, timeout=60,
                          env={**os.environ, "LANG": "C", "LC_ALL": "C", **(env or {})})


class Beside(unittest.TestCase):
    """The program copied into a folder of its own, with the modules the
    test puts beside it."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.tool = shutil.copy(TOOL, self.dir)

    def tearDown(self):
        self.tmp.cleanup()

    def module(self, name, source=None):
        return shutil.copy(source or os.path.join(BUILD_DIR, name), os.path.join(self.dir, name))

    def assertRefused(self, p, message):
        self.assertGreaterEqual(p.returncode, 0, f"killed by signal {-p.returncode}: {p.stderr}")
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn(message.encode(), p.stderr)
        self.assertEqual(p.stderr.count(b"\n"), 1, p.stderr)

    def test_a_module_of_another_build_is_refused_by_name(self):
        self.module("quillora-odds-archive.so", FOREIGN_ARCHIVE)
        gz = os.path.join(self.dir, "tokyo.odds.gz")
        with open(TOKYO, "rb") as f, gzip.open(gz, "wb") as g:
            g.write(f.read())
        p = run([self.tool, "list", gz])
        self.assertRefused(p, "cannot load the unpacking module: quillora-odds-archive.so: "
                              "a module of another build of this program")
        # The module of this build, in its place, unpacks.
        self.module("quillora-odds-archive.so")
        p = run([self.tool, "list", gz])
        self.assertEqual(p.returncode, 0, p.stderr)

    def test_a_module_cut_short_is_refused_before_it_is_mapped(self):
        whole = os.path.join(self.dir, "whole.so")
        shutil.copy(os.path.join(BUILD_DIR, "quillora-odds-db.so"), whole)
        # As a package installs it: stripped, so that what is cut is code and
        # the tables the loader maps, not debugging sections alone.
        if shutil.which("strip"):
            subprocess.run(["strip", "--strip-unneeded", whole], check=True)
        with open(whole, "rb") as f:
            data = f.read()
        db = os.path.join(self.dir, "x.sqlite")
        for length in (0, 63, 64, 4096, len(data) // 3, len(data) // 2, len(data) - 4096,
                       len(data) - 1):
            with self.subTest(length=length):
                with open(os.path.join(self.dir, "quillora-odds-db.so"), "wb") as f:
                    f.write(data[:length])
                p = run([self.tool, "store", "--db", db, TOKYO])
                self.assertRefused(p, "cannot load the database module: ")
                self.assertFalse(os.path.exists(db))
        with open(os.path.join(self.dir, "quillora-odds-db.so"), "wb") as f:
            f.write(data)
        p = run([self.tool, "store", "--db", db, TOKYO])
        self.assertEqual(p.returncode, 0, p.stderr)


class Libraries(unittest.TestCase):
    """What the dynamic loader maps, as it says under LD_DEBUG."""

    def loaded(self, *args):
        p = run([TOOL, *args], env={"LD_DEBUG": "files"})
        return p, set(re.findall(rb"file=(\S+) \[0\];", p.stderr))

    def test_an_sqlite_store_loads_no_postgresql_client(self):
        with tempfile.TemporaryDirectory() as d:
            p, loaded = self.loaded("store", "--db", os.path.join(d, "x.sqlite"), TOKYO)
            self.assertEqual(p.returncode, 0, p.stderr[-2000:])
            self.assertTrue([f for f in loaded if b"quillora-odds-db.so" in f], loaded)
            self.assertTrue([f for f in loaded if b"libsqlite3" in f], loaded)
            self.assertFalse([f for f in loaded if b"libpq" in f or b"quillora-odds-pg" in f],
                             loaded)
            # A PostgreSQL target does load it (no server needed to see so).
            p, loaded = self.loaded("store", "--db",
                                    f"postgresql:///none?host={d}&connect_timeout=2", TOKYO)
            self.assertEqual(p.returncode, 1, p.stderr[-2000:])
            self.assertTrue([f for f in loaded if b"libpq" in f], loaded)


class BuildHash(unittest.TestCase):
    """The build's name follows the headers: any change of one is another
    build; the same headers elsewhere are the same build."""

    def build_of(self, root, header_text):
        os.makedirs(os.path.join(root, "cli"), exist_ok=True)
        header = os.path.join(root, "cli", "a.h")
        with open(header, "w") as f:
            f.write(header_text)
        listing = os.path.join(root, "list.txt")
        with open(listing, "w") as f:
            f.write(header + "\n")
        out = os.path.join(root, "module_build.h")
        subprocess.run(["cmake", f"-DOUT={out}", f"-DLIST={listing}", f"-DROOT={root}",
                        "-DSALT=gcc", "-P", os.path.join(SRC, "cmake", "ModuleBuild.cmake")],
                       check=True, capture_output=True)
        with open(out) as f:
            return re.search(r'QODDS_MODULE_BUILD "([0-9a-f]+)"', f.read()).group(1)

    def test_the_build_changes_with_a_header(self):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            one = self.build_of(a, "struct S { int x; };\n")
            self.assertEqual(one, self.build_of(b, "struct S { int x; };\n"))
            self.assertNotEqual(one, self.build_of(a, "struct S { int x; long y; };\n"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
