#!/usr/bin/env python3
"""quillora-odds run as a user runs it, where one wrong comparison would
change the answer: exit codes, ranks of tied odds, a scratching at the second
snapshot, option values, the order of snapshots, changes too small to show,
a picture that cannot be written, and archives at their edges (the ceiling on
what they decode, bytes after their end), over a file and standard input.

Usage: answers_test.py TOOL ARCHIVER SOURCE_DIR [TEST...]
ARCHIVER is quillora-test-archive, which writes any archive libarchive writes."""

import json
import os
import resource
import shutil
import signal
import subprocess
import sys
import unittest

from tool_runs import RECORD, ScratchCase, records, run_tool, runtime_folder

TOOL, ARCHIVER, SRC = (os.path.abspath(a) for a in sys.argv[1:4])
SAMPLES = os.path.join(SRC, "samples")
TOKYO = os.path.join(SAMPLES, "tokyo-20261107.odds")
SNAPSHOTS = [os.path.join(SAMPLES, f"nakayama-20261114-{t}.odds")
             for t in ("0830", "0845", "0900", "0915", "0930", "0945")]
RUNTIME_DIR = runtime_folder()


def run(*args, stdin=None, preexec_fn=None):
    return run_tool(TOOL, *args, stdin=stdin, env={"LC_ALL": "C.UTF-8", "LANGUAGE": ""},
                    preexec_fn=preexec_fn)


def write(path, data):
    with open(path, "wb") as f:
        f.write(bytes(data))
    return path


def race_count(out):
    """The races a JSON output holds."""
    return len(json.loads(out)["races"])


def horse(line):
    """A win line's horse number, by either of its names."""
    return line["horse"] if "horse" in line else line["first"]


class Answers(ScratchCase):

    def test_a_sharp_fall_gives_3_even_when_a_file_failed(self):
        missing = self.path("missing.odds")
        chart = self.path("chart.png")
        calm = ["--race", "0", "--kind", "win", SNAPSHOTS[0], SNAPSHOTS[1]]
        for args, code in (
                (["--alert", *SNAPSHOTS, missing], 3),
                (["--alert", missing, *SNAPSHOTS], 3),
                (["--alert", "--race", "10", "--png", chart, *SNAPSHOTS, missing], 3),
                (["--alert", *calm, missing], 1),
                (["--alert", *calm], 0),
                ([*SNAPSHOTS, missing], 1)):
            with self.subTest(args=[os.path.basename(a) for a in args]):
                got, _, err = run("history", *args)
                self.assertEqual(got, code, err)
                if missing in args:
                    self.assertIn(b"missing.odds", err)

    def test_a_horse_scratched_at_the_second_snapshot(self):
        # Horse 3 of 中山's race 11 runs at 09:00 and is scratched at 09:15.
        code, out, err = run("history", "--format", "json", "--kind", "win", "--race", "10",
                             SNAPSHOTS[2], SNAPSHOTS[3])
        self.assertEqual(code, 0, err)
        [race] = json.loads(out)["races"]
        lines = {horse(line): line for line in race["win"]}
        self.assertEqual(lines[3]["scratchings"], [1])
        self.assertEqual(lines[2]["scratchings"], [])  # scratched in both

    def test_race_n_is_the_race_of_record_n_with_its_records_before_n(self):
        # Four files of the same day's races: the race of a record late in
        # the reading has records before it, and all of them are its history.
        files = [SNAPSHOTS[0], TOKYO, SNAPSHOTS[1], SNAPSHOTS[2]]
        code, out, err = run("list", "--format", "json", *files)
        self.assertEqual(code, 0, err)
        key = lambda r: (r["course"]["code"], r["meeting"], r["day"], r["race"], r["date_raw"])
        reads = sorted(json.loads(out)["races"], key=lambda r: r["index"])
        self.assertGreater(len(reads), 36)
        first, count = {}, {}
        for r in reads:
            first.setdefault(key(r), r["index"])
            count[key(r)] = count.get(key(r), 0) + 1
        for r in reads[::5] + reads[-3:]:
            n = r["index"]
            with self.subTest(race=n):
                code, out, err = run("history", "--format", "json", "--kind", "win",
                                     "--race", str(n), *files)
                self.assertEqual(code, 0, err)
                [race] = json.loads(out)["races"]
                self.assertEqual(race["index"], first[key(r)])
                self.assertEqual(len(race["snapshots"]), count[key(r)])
                if first[key(r)] != n:
                    self.assertEqual(out, run("history", "--format", "json", "--kind", "win",
                                              "--race", str(first[key(r)]), *files)[1])
                # The same with a FILE that can be read only once, standard
                # input: the files are read once, holding what comes before N.
                with open(files[2], "rb") as f:
                    code, piped, err = run("history", "--format", "json", "--kind", "win",
                                           "--race", str(n), *files[:2], "-", files[3],
                                           stdin=f.read())
                self.assertEqual(code, 0, err)
                self.assertEqual(json.loads(piped.replace(b'"-"', json.dumps(files[2]).encode())),
                                 json.loads(out))

    def test_race_n_reports_a_damaged_file_once(self):
        damaged = os.path.join(SAMPLES, "kyoto-20261108-damaged.odds")
        code, _, err = run("history", "--race", "20", SNAPSHOTS[0], damaged, SNAPSHOTS[1])
        self.assertEqual(code, 0, err)  # its records up to the damage are read
        self.assertEqual(err.count(b"kyoto-20261108-damaged.odds"), 1, err)

    def test_tied_odds_share_their_rank(self):
        """Win odds by horse, and the ranks they must get: equal odds share
        the rank of the first of them, and the next takes its place by count."""
        cases = (
            ("two favourites", {1: 30, 2: 30, 3: 45, 4: 80}, {1: 1, 2: 1, 3: 3, 4: 4}),
            ("a tie behind", {1: 20, 2: 30, 3: 30, 4: 30, 5: 99}, {1: 1, 2: 2, 3: 2, 4: 2, 5: 5}),
            ("all alike", {1: 50, 2: 50, 3: 50}, {1: 1, 2: 1, 3: 1}),
            ("no tie", {1: 12, 2: 11, 3: 13}, {2: 1, 1: 2, 3: 3}),
        )
        base = records(TOKYO)[0]
        for name, odds, ranks in cases:
            with self.subTest(name):
                r = bytearray(base)
                for h in range(1, 19):
                    at = 29 + 5 * (h - 1)
                    r[at:at + 5] = b"%05d" % odds[h] if h in odds else b"/////"
                f = write(self.path("tie.odds"), r)
                code, out, err = run("rank", "--format", "json", "--kind", "win", "--race", "0",
                                     f)
                self.assertEqual(code, 0, err)
                [race] = json.loads(out)["races"]
                ranked = race["win"]["ranked"]
                self.assertEqual({horse(e): e["rank"] for e in ranked}, ranks)
                self.assertEqual([e["rank"] for e in ranked], sorted(ranks.values()))

    def test_option_values_taken_and_refused(self):
        """Each value alone, on a command that takes the option: 0 where it is
        taken, 2 (a usage error, nothing written) where it is not."""
        cases = (
            (["show", "--race", "0"], 0),
            (["show", "--race", "11"], 0),
            (["show", "--race", "0x"], 2),
            (["show", "--race", "1.0"], 2),
            (["show", "--race", "-1"], 2),
            (["show", "--race", " 1"], 2),
            (["show", "--race", "+1"], 2),
            (["show", "--race", ""], 2),
            (["history", "--race", "0"], 0),
            (["history", "--race", "0x"], 2),
            (["history", "--race", "1e1"], 2),
            (["list", "--format", "csv", "--encoding", "cp932"], 0),
            (["list", "--format", "csv", "--encoding", "CP932"], 0),
            (["list", "--format", "csv", "--encoding", "Shift_JIS"], 0),
            (["list", "--format", "csv", "--encoding", "SJIS"], 0),
            (["list", "--format", "csv", "--encoding", "UTF-8"], 0),
            (["list", "--format", "csv", "--encoding", "Utf8"], 0),
            (["list", "--format", "csv", "--encoding", "cp-932"], 2),
            (["list", "--format", "csv", "--encoding", "utf-16"], 2),
            (["list", "--format", "csv", "--encoding", "CP9320"], 2),
            (["list", "--max-decoded", "1k"], 0),
            (["list", "--max-decoded", "1M"], 0),
            (["list", "--max-decoded", "1KB"], 2),
            (["list", "--max-decoded", "0"], 2),
            (["list", "--max-decoded", "0x10"], 2),
        )
        for args, code in cases:
            with self.subTest(args=args):
                got, out, err = run(*args, TOKYO)
                self.assertEqual(got, code, err)
                if code == 2:
                    self.assertEqual(out, b"")
                    self.assertNotEqual(err, b"")

    def test_snapshots_by_kind_then_time_then_creation_date(self):
        """One race in snapshots given in the reverse of their order: forecast
        odds first by creation date whatever their time, then advance odds
        by announcement time, and by creation date only at the same time."""
        base = records(SNAPSHOTS[0])[10]
        # name, kind, announced, created, in the order they must come
        snapshots = (
            ("forecast-12", b"0", b"1700", b"20261112"),
            ("forecast-13", b"0", b"1600", b"20261113"),
            ("advance-0830", b"1", b"0830", b"20261115"),
            ("advance-0900-13", b"1", b"0900", b"20261113"),
            ("advance-0900-14", b"1", b"0900", b"20261114"),
            ("advance-0915", b"1", b"0915", b"20261101"),
        )
        files = []
        for name, kind, announced, created in snapshots:
            r = bytearray(base)
            r[20:21], r[21:25], r[1217:1225] = kind, announced, created
            files.append(write(self.path(name + ".odds"), r))
        code, out, err = run("history", "--format", "json", "--kind", "win", *reversed(files))
        self.assertEqual(code, 0, err)
        [race] = json.loads(out)["races"]
        self.assertEqual([os.path.basename(s["file"]) for s in race["snapshots"]],
                         [os.path.basename(f) for f in files])

    def test_a_change_too_small_to_show_is_no_change(self):
        """Odds of 9999.9 that become 9999.8, and a quinella of 99999.9 that
        becomes 99999.8: a change of -0.001 %, which no output gives as -0.0."""
        before = records(SNAPSHOTS[0])[0]
        after = bytearray(before)
        before[29:34], after[29:34] = b"99999", b"99998"
        before[299:305], after[299:305] = b"999999", b"999998"
        after[21:25] = b"0845"
        a = write(self.path("a.odds"), before)
        b = write(self.path("b.odds"), after)
        for command in ("diff", "history"):
            for fmt in ("text", "csv", "json"):
                with self.subTest(command=command, format=fmt):
                    code, out, err = run(command, "--kind", "all", "--format", fmt, a, b)
                    self.assertEqual(code, 0, err)
                    self.assertEqual([l for l in out.splitlines() if b"-0.0" in l], [])
                    self.assertIn(b"0.0", out)

    def test_a_picture_that_cannot_be_written_fails_the_command(self):
        """On a full disk, and where only the picture's last bytes no longer
        fit (a limit on the file's size one byte short of it, which the
        writer meets only when it flushes its last piece): the command
        fails with the system's reason."""
        for args in (["history", "--race", "10", "--png", "{out}", *SNAPSHOTS],
                     ["png", "-o", "{out}", TOKYO]):
            with self.subTest(command=args[0], out="/dev/full"):
                code, _, err = run(*[a.replace("{out}", "/dev/full") for a in args])
                self.assertEqual(code, 1, err)
                self.assertIn(b"/dev/full: No space left on device", err)
            out = self.path("picture.png")
            code, _, err = run(*[a.replace("{out}", out) for a in args])
            self.assertEqual(code, 0, err)
            size = os.path.getsize(out)
            os.remove(out)

            def one_byte_short():
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
                resource.setrlimit(resource.RLIMIT_FSIZE, (size - 1, size - 1))

            with self.subTest(command=args[0], limit=size - 1):
                code, _, err = run(*[a.replace("{out}", out) for a in args],
                                   preexec_fn=one_byte_short)
                self.assertEqual(code, 1, err)
                self.assertIn(b"picture.png: File too large", err)

    def archive(self, name, fmt, filt, data, options=""):
        member = write(self.path(name + ".member"), data)
        out = self.path(name)
        subprocess.run([ARCHIVER, fmt, filt, options, out, f"a.odds={member}"], check=True)
        with open(out, "rb") as f:
            return f.read()

    def read_both_ways(self, data, *args):
        """The tool's answer to the bytes as a FILE and on standard input."""
        path = write(self.path("input"), data)
        yield "file", run("list", "--format", "json", *args, path)
        yield "standard input", run("list", "--format", "json", *args, "-", stdin=bytes(data))

    def test_the_ceiling_on_what_an_archive_decodes_is_inclusive(self):
        """An archive that decodes exactly the ceiling is read; one byte less
        stops it. Under a filter the ceiling counts what the filter gives:
        a tar's header and padding as well as the member."""
        one = records(TOKYO)[0]
        cases = (
            ("zip stored", "zip", "none", "zip:compression=store", RECORD),
            ("zip deflated", "zip", "none", "zip:compression=deflate", RECORD),
            ("tar", "ustar", "none", "", RECORD),
            ("gzip of the file", "raw", "gzip", "", RECORD),
            ("tar under gzip", "ustar", "gzip", "", 512 + 3 * 512),
            ("tar under xz", "ustar", "xz", "", 512 + 3 * 512),
        )
        for name, fmt, filt, options, decoded in cases:
            data = self.archive("one", fmt, filt, one, options)
            for ceiling, whole in ((decoded, True), (decoded - 1, False)):
                for way, (code, out, err) in self.read_both_ways(
                        data, "--max-decoded", str(ceiling)):
                    with self.subTest(name, ceiling=ceiling, way=way):
                        if whole:
                            self.assertEqual(code, 0, err)
                            self.assertEqual(race_count(out), 1)
                        else:
                            self.assertEqual(code, 1, err)
                            self.assertEqual(race_count(out), 0)
                            self.assertIn(str(ceiling).encode(), err.replace(b",", b""))

    def test_bytes_after_an_archive_make_it_damaged(self):
        """An archive followed by anything but a tar's padding of zeros is
        damaged: the races before the damage are given, the FILE fails."""
        two = b"".join(records(TOKYO)[:2])
        zeros = bytes(100 << 10)
        cases = (
            ("zip", "zip", "zip:compression=store", b"", True),
            ("zip", "zip", "zip:compression=store", b"junk", False),
            ("zip", "zip", "zip:compression=store", b"\n", False),
            ("zip", "zip", "zip:compression=store", b"\0" * 22, False),
            ("tar", "ustar", "", b"", True),
            ("tar", "ustar", "", zeros, True),
            ("tar", "ustar", "", b"junk", False),
            ("tar", "ustar", "", b"\0" * 600 + b"x", False),
            ("tar", "ustar", "", zeros + b"x", False),
            ("cpio", "newc", "", b"", True),
            ("cpio", "newc", "", b"junk", False),
        )
        for name, fmt, options, tail, whole in cases:
            data = self.archive("a." + name, fmt, "none", two, options) + tail
            for way, (code, out, err) in self.read_both_ways(data):
                with self.subTest(name, tail=tail[-8:], length=len(tail), way=way):
                    self.assertEqual(code, 0 if whole else 1, err)
                    self.assertEqual(race_count(out), 2)
                    if not whole:
                        self.assertIn(b"damaged", err)


if __name__ == "__main__":
    try:
        unittest.main(argv=[sys.argv[0], *sys.argv[4:]])
    finally:
        shutil.rmtree(RUNTIME_DIR, ignore_errors=True)
