#!/usr/bin/env python3
"""quillora-odds without the modules it loads on demand, and png, which loads
the drawing module: the same picture offscreen whatever the session names,
to a file or standard output, and its exit codes.

Usage: cli_modules_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]"""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from cli_harness import KYOTO, SNAPSHOTS, TOKYO, TOOL, main, run


class Modules(unittest.TestCase):
    """The program alone, without the modules it loads on demand: what needs
    none works, what needs one says which and fails; and the libraries of
    those modules are not loaded by a call that needs none."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tool = shutil.copy(TOOL, self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_without_its_modules_the_tool_reads_plain_files_and_names_what_is_missing(self):
        gz = os.path.join(self.tmp.name, "tokyo.odds.gz")
        with open(TOKYO, "rb") as f, gzip.open(gz, "wb") as g:
            g.write(f.read())
        out = os.path.join(self.tmp.name, "x.png")
        db = os.path.join(self.tmp.name, "x.sqlite")
        cases = [
            (["list", TOKYO], 0, None),
            (["history", "--kind", "win", *SNAPSHOTS], 0, None),
            (["list", gz], 1, "cannot load the unpacking module"),
            (["png", "-o", out, TOKYO], 1, "cannot load the drawing module"),
            (["history", "--race", "0", "-o", out, *SNAPSHOTS], 1,
             "cannot load the drawing module"),
            (["store", "--db", db, TOKYO], 1, "cannot load the database module"),
            (["history", "--db", db], 1, "cannot load the database module"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args[:2]):
                p = subprocess.run([self.tool, *args], capture_output=True, timeout=60)
                self.assertEqual(p.returncode, code, p.stderr)
                if message:
                    self.assertIn(message.encode(), p.stderr)
                    self.assertIn(b"quillora-odds-", p.stderr)
        self.assertFalse(os.path.exists(out))
        self.assertFalse(os.path.exists(db))

    def test_a_call_that_needs_no_module_loads_no_toolkit_nor_database(self):
        p = subprocess.run([TOOL, "list", TOKYO], capture_output=True, timeout=60,
                           env={**os.environ, "LD_DEBUG": "files"})
        self.assertEqual(p.returncode, 0, p.stderr)
        loaded = set(re.findall(rb"file=(\S+) \[0\];  needed by", p.stderr))
        self.assertTrue(loaded, p.stderr[:2000])
        for library in (b"libQt6", b"libarchive", b"libsqlite3", b"libpq"):
            self.assertFalse([f for f in loaded if library in f], (library, loaded))


class PngCommand(unittest.TestCase):
    SESSION = ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "TMPDIR",
               "NO_COLOR")

    def run_png(self, d, env, *args):
        """png in an environment of the test's own: the process's, less the
        session's display and folders, with env's values (None: unset)."""
        e = {k: v for k, v in os.environ.items() if k not in self.SESSION}
        e["XDG_RUNTIME_DIR"] = os.path.join(d, "run")
        os.makedirs(e["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        e["TMPDIR"] = os.path.join(d, "tmp")
        os.makedirs(e["TMPDIR"], exist_ok=True)
        for k, v in env.items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        return subprocess.run([TOOL, "png", *args], env=e, capture_output=True, timeout=120)

    # Whatever platform the environment names, and whether it can start or not,
    # png draws offscreen with the system's fonts: the same picture, nothing on
    # standard error, nothing left behind.
    ENVIRONMENTS = [
        ("offscreen named", {"QT_QPA_PLATFORM": "offscreen"}),
        ("nothing named, no display", {}),
        ("minimal, which has no fonts", {"QT_QPA_PLATFORM": "minimal"}),
        ("wayland without a compositor",
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"}),
        ("xcb with a display that is gone", {"QT_QPA_PLATFORM": "xcb", "DISPLAY": ":4711"}),
        ("an unknown platform", {"QT_QPA_PLATFORM": "nonesuch"}),
        ("no runtime folder", {"XDG_RUNTIME_DIR": None}),
        ("wayland and no runtime folder", {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": None}),
    ]

    def test_the_same_picture_offscreen_whatever_the_environment_names(self):
        with tempfile.TemporaryDirectory() as d:
            want = os.path.join(d, "want.png")
            p = self.run_png(d, {"QT_QPA_PLATFORM": "offscreen"}, "-o", want, TOKYO, KYOTO)
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(want, "rb") as f:
                wanted = f.read()
            for name, env in self.ENVIRONMENTS:
                with self.subTest(name), tempfile.TemporaryDirectory() as case:
                    out = os.path.join(case, "got.png")
                    p = self.run_png(case, env, "-o", out, TOKYO, KYOTO)
                    self.assertEqual((p.returncode, p.stdout, p.stderr), (0, b"", b""))
                    with open(out, "rb") as f:
                        self.assertEqual(f.read(), wanted)
                    self.assertEqual(os.listdir(os.path.join(case, "tmp")), [],
                                     "png left something in the temporary folder")

    def test_exit_codes_stay_where_no_display_can_start(self):
        hostile = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"}
        with tempfile.TemporaryDirectory() as d:
            cases = [
                ("a race not loaded", ["--race", "99", "-o", os.path.join(d, "x.png"), TOKYO], 2),
                ("an unwritable output", ["-o", "/nonexistent-dir/x.png", TOKYO], 1),
                ("a missing file beside a good one",
                 ["-o", os.path.join(d, "y.png"), TOKYO, os.path.join(d, "missing")], 1),
            ]
            for name, args, code in cases:
                with self.subTest(name):
                    p = self.run_png(d, hostile, *args)
                    self.assertEqual(p.returncode, code, p.stderr)
                    self.assertNotIn(b"platform plugin", p.stderr)

    def test_unwritable_output_fails_naming_it(self):
        code, out, err = run("png", "-o", "/nonexistent-dir/x.png", TOKYO,
                             env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertEqual(code, 1)
        self.assertEqual(out, b"")
        self.assertIn(b"/nonexistent-dir/x.png: No such file or directory", err)


class PngToStandardOutput(unittest.TestCase):
    def test_dash_writes_standard_output(self):
        with tempfile.TemporaryDirectory() as d:
            env = {"QT_QPA_PLATFORM": "offscreen"}
            code, out, err = run("png", "-o", "-", TOKYO, env=env, cwd=d)
            self.assertEqual(code, 0, err)
            self.assertEqual(os.listdir(d), [])
            self.assertTrue(out.startswith(b"\x89PNG\r\n\x1a\n"))
            self.assertEqual(run("png", "-o", "file.png", TOKYO, env=env, cwd=d)[0], 0)
            with open(os.path.join(d, "file.png"), "rb") as f:
                self.assertEqual(f.read(), out)


if __name__ == "__main__":
    main()
