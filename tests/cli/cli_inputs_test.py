#!/usr/bin/env python3
"""quillora-odds on its FILEs and arguments: bad files beside good ones, a
FIFO, standard input, Shift_JIS names, the viewer's cap and order, usage
errors and their exit codes, option values, and choosing a race by its index
or its key.

Usage: cli_inputs_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]"""

import csv
import io
import json
import os
import shutil
import subprocess
import unittest

from cli_harness import DAMAGED, FORECAST, KYOTO, SNAPSHOTS, TOKYO, TOOL, main, run
from tool_runs import ScratchCase


class InputsAndExitCodes(ScratchCase):
    def write(self, name, data):
        p = self.path(name)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def test_a_fifo_among_files_is_opened_in_its_turn_and_read_to_its_end(self):
        # Files after the first are opened ahead while the first are handled.
        # A FIFO opened ahead lets its writer go on at once, write and close:
        # what it wrote must still be there when the FIFO's turn comes, as it
        # would be gone had the FIFO been opened and closed again.
        fifo = os.path.join(self.dir, "live.odds")
        os.mkfifo(fifo)
        with open(TOKYO, "rb") as f:
            tokyo = f.read()
        before = [TOKYO] * 300
        p = subprocess.Popen([TOOL, "list", "--format", "csv", *before, fifo, KYOTO],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            with open(fifo, "wb") as w:
                w.write(tokyo)
            out, err = p.communicate(timeout=30)
        finally:
            p.kill()
        self.assertEqual(p.returncode, 0, err)
        files = [row["file"] for row in csv.DictReader(io.StringIO(out.decode()))]
        self.assertEqual(files.count(fifo), 12)
        self.assertEqual(files.count(KYOTO), 12)

    def test_bad_files_fail_and_the_others_are_read(self):
        with open(TOKYO, "rb") as f:
            record = f.read(1227)
        cases = {
            "missing": (os.path.join(self.dir, "missing.odds"), b"No such file"),
            "directory": (self.dir, b"Is a directory"),
            "empty": (self.write("empty.odds", b""), b"no race record in it"),
            "lf-cr": (self.write("lfcr.odds", record[:1225] + b"\n\r"),
                      b"record 1 does not end in CR LF"),
            "short": (self.write("short.odds", record[:1000]), b"record 1 is incomplete"),
            "text": (self.write("notes.txt", b"not odds\n" * 200), b"no valid race record"),
        }
        for name, (path, why) in cases.items():
            with self.subTest(name):
                code, out, err = run("list", path, KYOTO)
                self.assertEqual(code, 1, err)
                self.assertIn(os.path.basename(path).encode(), err)
                self.assertIn(why, err)
                self.assertEqual(out.decode().count("京都"), 12)

    def test_a_file_that_is_partly_good_is_no_failure(self):
        code, out, err = run("list", DAMAGED)
        self.assertEqual(code, 0)
        self.assertEqual(len(out.splitlines()), 1 + 6)
        self.assertIn(b"record 7 does not end in CR LF", err)

    def test_no_cap_unless_as_dropped(self):
        files = (TOKYO, KYOTO, FORECAST, DAMAGED)
        for cmd in (["list", "--format", "json"], ["show", "--format", "json", "--kind", "win"],
                    ["rank", "--format", "json"]):
            with self.subTest(cmd=cmd[0]):
                code, out, err = run(*cmd, *files)
                races = json.loads(out)["races"]
                self.assertEqual(len(races), 12 + 12 + 12 + 6)
                self.assertEqual(sorted(r["index"] for r in races), list(range(42)))
                self.assertNotIn(b"limit", err)
                self.assertEqual(code, 0, err)
        code, out, err = run("list", "--format", "json", "--as-dropped", *files)
        races = json.loads(out)["races"]
        self.assertEqual(len(races), 36)
        self.assertEqual(sorted(r["index"] for r in races), list(range(36)))
        self.assertEqual(code, 1)
        # Without the cap show streams in reading order; as dropped it takes
        # the viewer's list order.
        _, out, _ = run("show", "--format", "jsonl", "--kind", "win", TOKYO, KYOTO)
        self.assertEqual([json.loads(l)["index"] for l in out.splitlines()], list(range(24)))
        _, out, _ = run("show", "--format", "jsonl", "--kind", "win", "--as-dropped", TOKYO, KYOTO)
        self.assertEqual([json.loads(l)["index"] for l in out.splitlines()][:2], [12, 13])

    def test_many_files_stream(self):
        # Two hundred files of a course each: every race is listed, in order.
        names = []
        for k in range(200):
            p = os.path.join(self.dir, f"c{k:03}.odds")
            os.symlink(TOKYO if k % 2 else KYOTO, p)
            names.append(p)
        code, out, err = run("show", "--format", "csv", "--kind", "win", *names)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, b"")
        self.assertEqual(out.count(b"\r\n"), 1 + 200 * 12 * 18)

    def test_list_order_is_the_viewers(self):
        _, out, _ = run("list", "--format", "json", TOKYO, KYOTO)
        races = json.loads(out)["races"]
        labels = [r["label"].encode("cp932") for r in races]
        self.assertEqual(labels, sorted(labels))
        self.assertEqual(races[0]["index"], 12)  # 京都 sorts before 東京
        # Equal labels keep the order in which they were read.
        _, out, _ = run("list", "--format", "json", TOKYO, TOKYO)
        idx = [r["index"] for r in json.loads(out)["races"]]
        self.assertEqual(idx[:2], [0, 12])

    def test_standard_input(self):
        with open(TOKYO, "rb") as f:
            data = f.read()
        piped = json.loads(run("show", "--format", "json", "-", stdin=data)[1])["races"]
        named = json.loads(run("show", "--format", "json", TOKYO)[1])["races"]
        self.assertEqual([r.pop("file") for r in piped], ["-"] * 12)
        self.assertEqual([r.pop("file") for r in named], [TOKYO] * 12)
        self.assertEqual(piped, named)
        zipped = os.path.join(self.dir, "t.zip")
        subprocess.run(["zip", "-qj", zipped, TOKYO], check=True)
        with open(zipped, "rb") as f:
            self.assertEqual(run("list", "-", stdin=f.read())[1], run("list", TOKYO)[1])

    def test_file_names_in_shift_jis(self):
        name = os.path.join(self.dir.encode(), "東京.odds".encode("cp932"))
        shutil.copy(TOKYO, name)
        p = subprocess.run([TOOL.encode(), b"list", name], capture_output=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stdout, run("list", TOKYO)[1])
        missing = os.path.join(self.dir.encode(), "無い.odds".encode("cp932"))
        p = subprocess.run([TOOL.encode(), b"list", missing], capture_output=True)
        self.assertEqual(p.returncode, 1)
        self.assertIn("無い.odds: No such file or directory".encode(), p.stderr)

    def test_usage_errors_in_one_voice(self):
        # Each: the arguments, and the message's first line; a hint to the
        # command's help follows.
        cases = [
            (["frobnicate", TOKYO], "'frobnicate' is not a command", ""),
            (["list"], "no FILE given", "list "),
            ([], "no command given", ""),
            (["list", "--format", "xml", TOKYO],
             "--format: 'xml' is not a format: use text, csv, json or jsonl", "list "),
            (["show", "--race", "x", TOKYO],
             "--race: 'x' is no index: give a number from 0, as list shows it", "show "),
            (["show", "--race", "1", "--all", TOKYO],
             "--all: every race; give it or a race to choose, not both",
             "show "),
            (["diff", TOKYO], "diff compares two files, OLD and NEW; 1 given", "diff "),
            (["png", TOKYO], "png needs -o OUT.png (or -o - for standard output)", "png "),
            (["list", "--nope", TOKYO], "--nope: unknown option", "list "),
            # Qt's parser read this as the options x, ., o, d, d and s.
            (["show", "-x.odds"], "-x.odds: unknown option; a FILE whose name begins with - is "
                                  "reached as ./-x.odds or after --", "show "),
            (["show", "--race"], "--race: needs a value, N", "show "),
            (["show", "--all=yes", TOKYO], "--all: takes no value", "show "),
            (["diff", "--threshold", "-3", TOKYO, KYOTO],
             "--threshold: '-3' is not a percentage from 0 to 100", "diff "),
            (["--race", "0", "show", TOKYO],
             "--race: the command comes first: quillora-odds COMMAND [OPTIONS] FILE...", ""),
            (["help", "frob"], "help: 'frob' is not a command", ""),
            (["show", "--kind", "trifecta", TOKYO],
             "--kind: 'trifecta' is not a table: use win, bracket_quinella, quinella or all",
             "show "),
            (["png", "-o", "x.png", "--kind", "win", TOKYO],
             "--kind: 'win' is not a triangle: use bracket_quinella or quinella", "png "),
            # An option another command takes is no option of this one.
            (["list", "--color", TOKYO], "--color: not an option of list", "list "),
            (["list", "--kind", "win", TOKYO], "--kind: not an option of list", "list "),
            (["list", "--race", "0", TOKYO], "--race: not an option of list", "list "),
            (["rank", "--all", TOKYO], "--all: not an option of rank", "rank "),
            (["diff", "--race", "0", TOKYO, KYOTO], "--race: not an option of diff", "diff "),
            (["png", "--format", "json", "-o", "x.png", TOKYO], "--format: not an option of png",
             "png "),
            (["show", "-o", "x", TOKYO], "-o: not an option of show", "show "),
            (["list", "--encoding", "cp932", TOKYO], "--encoding: applies to --format csv only",
             "list "),
        ]
        for args, message, command in cases:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 2, err)
                self.assertEqual(out, b"")
                self.assertEqual(err.decode(), f"quillora-odds: {message}\n"
                                 f"Try 'quillora-odds {command}--help'.\n")

    def test_a_race_that_is_not_loaded(self):
        # show, rank and png say it in the same words.
        for cmd in (["show"], ["rank"], ["png", "-o", os.path.join(self.dir, "x.png")]):
            with self.subTest(cmd=cmd[0]):
                code, out, err = run(*cmd, "--race", "12", TOKYO,
                                     env={"QT_QPA_PLATFORM": "offscreen"})
                self.assertEqual(code, 2, err)
                self.assertEqual(err, b"quillora-odds: --race 12: no such race: 12 read, "
                                      b"index 0 to 11\n")

    def test_files_whose_names_begin_with_a_dash(self):
        shutil.copy(TOKYO, os.path.join(self.dir, "-x.odds"))
        expected = run("list", TOKYO)[1]
        for args in (["--", "-x.odds"], ["./-x.odds"]):
            with self.subTest(args=args):
                code, out, err = run("list", *args, cwd=self.dir)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out, expected)

    def test_option_values_in_both_spellings(self):
        # GNU style: --opt VALUE and --opt=VALUE, -o VALUE and -oVALUE; an
        # option may follow the files.
        expected = run("show", "--race", "1", "--kind", "win", "--format", "json", TOKYO)[1]
        for args in (["--race=1", "--kind=win", "--format=json", TOKYO],
                     [TOKYO, "--race", "1", "--kind", "win", "--format", "json"],
                     ["--race", "1", "--kind", "単勝", "--format", "json", TOKYO]):
            with self.subTest(args=args):
                code, out, err = run("show", *args)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out, expected)
        png = os.path.join(self.dir, "a.png")
        self.assertEqual(run("png", "-o" + png, TOKYO, env={"QT_QPA_PLATFORM": "offscreen"})[0],
                         0)
        self.assertTrue(os.path.exists(png))

    def test_kind_names_are_the_json_keys_and_the_japanese_ones(self):
        for names, key in ((["win", "単勝"], "win"),
                           (["bracket_quinella", "bracket", "枠連"], "bracket_quinella"),
                           (["quinella", "馬連"], "quinella")):
            for name in names:
                with self.subTest(name=name):
                    code, out, err = run("show", "--race", "0", "--format", "json", "--kind",
                                         name, TOKYO)
                    self.assertEqual(code, 0, err)
                    race = json.loads(out)["races"][0]
                    self.assertEqual([k for k in ("win", "bracket_quinella", "quinella")
                                      if k in race], [key])
        # As Shift_JIS bytes too, from a terminal that types them so.
        p = subprocess.run([TOOL.encode(), b"show", b"--race", b"0", b"--format", b"json",
                            b"--kind", "馬連".encode("cp932"), TOKYO.encode()],
                           capture_output=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("quinella", json.loads(p.stdout)["races"][0])

    def test_threshold_boundaries(self):
        for value, code in (("0", 0), ("100", 0), ("20.5", 0), ("100.1", 2), ("-0.1", 2),
                            ("nan", 2), ("inf", 2), ("20abc", 2), ("", 2)):
            with self.subTest(value=value):
                got, _, err = run("diff", "--threshold", value, TOKYO, TOKYO)
                self.assertEqual(got, code, err)

    def test_store_full_messages_exactly(self):
        # The first three files fill the 36 places with their last record:
        # nothing of them is left out, so nothing is said of them. The fourth
        # is not read, in one message.
        code, out, err = run("list", "--as-dropped", TOKYO, KYOTO, FORECAST)
        self.assertEqual((code, err), (0, b""))
        code, out, err = run("list", "--as-dropped", TOKYO, KYOTO, FORECAST, DAMAGED)
        self.assertEqual(code, 1)
        self.assertEqual(err.decode(), f"quillora-odds: {DAMAGED}: not read: the 36 races one "
                                       f"drop holds were already loaded\n")
        # A file cut by the limit is told where.
        code, out, err = run("list", "--as-dropped", TOKYO, KYOTO, DAMAGED, FORECAST)
        self.assertEqual(err.decode(),
                         f"quillora-odds: {DAMAGED}: record 7 does not end in CR LF; it and the "
                         f"rest are left out\n"
                         f"quillora-odds: {FORECAST}: record 7 and the rest are left out: the 36 "
                         f"races one drop holds are loaded\n")


class ChoosingRaces(unittest.TestCase):
    """One meaning of --race in every command, and a race by its key."""

    def label_at(self, index, *files):
        _, out, _ = run("list", "--format", "json", *files)
        return next(r["label"] for r in json.loads(out)["races"] if r["index"] == index)

    def test_race_n_is_lists_index_in_every_command(self):
        # KYOTO sorts first in the list, TOKYO is read first: index 10 is
        # 東京's race 11 in list, show, rank and history alike.
        for files in ([TOKYO, KYOTO], [KYOTO, TOKYO], SNAPSHOTS):
            label = self.label_at(10, *files)
            with self.subTest(files=[os.path.basename(f) for f in files]):
                for cmd in ("show", "rank", "history"):
                    code, out, err = run(cmd, "--race", "10", "--format", "json", *files)
                    self.assertEqual(code, 0, err)
                    races = json.loads(out)["races"]
                    self.assertEqual([(r["index"], r["label"]) for r in races], [(10, label)], cmd)
                code, out, err = run("history", "--race", "10", *files)
                self.assertTrue(out.decode().startswith(f"[10] {label}   "), out[:80])

    def test_a_race_by_its_key(self):
        tokyo11 = self.label_at(10, TOKYO, KYOTO)
        sjis = "東京".encode("cp932")
        for key in (["--course", "東京"], [b"--course", sjis], ["--course", "4"],
                    ["--course=東京", "--date", "2026-11-07"], ["--course", "東京", "--date",
                                                                "20261107"]):
            with self.subTest(key=key):
                args = ["show", *key, "--number", "11", "--format", "json", TOKYO, KYOTO]
                p = subprocess.run([TOOL, *args], capture_output=True)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual([r["label"] for r in json.loads(p.stdout)["races"]], [tokyo11])
        code, out, err = run("history", "--course", "中山", "--number", "11", "--kind", "win",
                             "--format", "json", *SNAPSHOTS)
        self.assertEqual(code, 0, err)
        races = json.loads(out)["races"]
        self.assertEqual([(r["course"]["name"], r["race"], len(r["snapshots"])) for r in races],
                         [("中山", 11, 6)])
        code, out, err = run("png", "--course", "東京", "--number", "4", "-o", "-", TOKYO, KYOTO)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, run("png", "--race", "3", "-o", "-", TOKYO, KYOTO)[1])

    def test_a_key_that_matches_none_or_several_is_said(self):
        cases = [
            (["show", "--course", "京都", "--number", "11", TOKYO],
             "quillora-odds: --course 京都 --number 11: no such race among the 12 read\n"),
            (["rank", "--number", "11", TOKYO, KYOTO],
             "quillora-odds: --number 11: 2 races match: [10] 東京 5回1日 11ﾚｰｽ (2026/11/ 7), "
             "[22] 京都 5回1日 11ﾚｰｽ (2026/11/ 7); say more of the race (--date, --number, "
             "--meeting, --day) or take one by --race N\n"),
            (["history", "--date", "2026-11-14", *SNAPSHOTS], "--date 2026-11-14: 12 races match"),
            (["show", "--course", "大井", TOKYO], "--course: '大井' is not a course: give its name "
                                                 "(京都, 阪神, 中京, 小倉, 東京, 中山, 福島, 新潟, "
                                                 "札幌, 函館) or its code, 0 to 9"),
            (["show", "--date", "2026-13-01", TOKYO], "--date: '2026-13-01' is not a date"),
            (["show", "--race", "1", "--number", "2", TOKYO], "give the index or the race's key"),
        ]
        for args, message in cases:
            with self.subTest(args=args[:3]):
                code, out, err = run(*args)
                self.assertEqual(code, 2, err)
                self.assertEqual(out, b"")
                self.assertIn(message, err.decode())


if __name__ == "__main__":
    main()
