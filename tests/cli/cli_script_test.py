#!/usr/bin/env python3
"""quillora-odds run as a user runs it, its outputs: every format of each
command against golden files, CSV read back by a CSV parser against the JSON,
JSON Lines, CP932, one name for a column or a horse in every format, and the
rows text leaves out unless asked.

Usage: cli_script_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]
Set QUILLORA_UPDATE_GOLDEN=1 to write the golden files anew."""

import csv
import io
import json
import os
import tempfile
import unittest

from cli_harness import (FORECAST, KYOTO, SNAPSHOTS, SRC, TOKYO, main, races_of, run, win_at,
                        write_races)

GOLDEN = os.path.join(SRC, "tests", "cli", "golden")


def rel(path):
    return os.path.relpath(path, SRC)


class Golden(unittest.TestCase):
    """Every format of each command, run from the project folder on the
    samples, so that the file names the data outputs carry are stable."""

    def check(self, name, args, formats=(("text", "txt"), ("csv", "csv"), ("json", "json")),
              cwd=SRC):
        for fmt, ext in formats:
            with self.subTest(fmt=fmt):
                code, out, err = run(*args, "--format", fmt, cwd=cwd)
                self.assertEqual(code, 0, err)
                path = os.path.join(GOLDEN, f"{name}.{ext}")
                if os.environ.get("QUILLORA_UPDATE_GOLDEN"):
                    os.makedirs(GOLDEN, exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(out)
                with open(path, "rb") as f:
                    self.assertEqual(out, f.read(), f"{name}.{ext} differs")

    def test_list(self):
        self.check("list", ["list", rel(TOKYO), rel(KYOTO)],
                   (("text", "txt"), ("csv", "csv"), ("json", "json"), ("jsonl", "jsonl")))

    def test_show(self):
        self.check("show", ["show", "--race", "0", rel(TOKYO)])

    def test_rank(self):
        self.check("rank", ["rank", "--race", "4", "--kind", "all", rel(TOKYO)])

    def test_compare(self):
        self.check("compare", ["compare", "--race", "4", rel(TOKYO)])

    def test_diff(self):
        self.check("diff", ["diff", "--kind", "win", rel(SNAPSHOTS[0]), rel(SNAPSHOTS[-1])])

    def test_history(self):
        self.check("history", ["history", "--race", "10", "--kind", "win", *map(rel, SNAPSHOTS)])

    def test_history_of_fields_of_every_kind(self):
        """A race's fields through twelve snapshots: numbers padded with
        zeros or blanks, signed, stopped by a letter, the markers, 0, the
        largest, falls of just the threshold; a forecast and a time that is
        none of the clock."""
        win = [b"00100", b"00080", b"  100", b"   80", b"00075", b"+0060", b" -012", b"*****",
               b"-----", b"/////", b"99999", b"00000", b"00001", b"10000", b"0123a", b"     ",
               b"\t0050", b"00025", b"00020", b"00035", b"00028", b"01000", b"00999", b"00500",
               b"00501", b"00101", b"00015", b"00012"]
        pairs = win + [b"10004", b"10005", b"99995", b"99994", b"09995", b"12345"]
        race = races_of(SNAPSHOTS[0])[10]
        with tempfile.TemporaryDirectory() as d:
            names = []
            for k in range(12):
                r = bytearray(race)
                r[20:21] = b"0" if k == 0 else b"1"
                r[21:25] = b"2460" if k == 5 else b"%02d%02d" % (9, 5 * k)
                for h in range(18):
                    r[win_at(h + 1):win_at(h + 1) + 5] = win[(h * 7 + k * 3 + h * k) % len(win)]
                for c in range(36):
                    at = 119 + 5 * c
                    r[at:at + 5] = pairs[(c * 5 + k * 11 + c * k) % len(pairs)]
                names.append(write_races(os.path.join(d, "s%02d.odds" % k), [r]))
            files = [os.path.basename(n) for n in names]
            self.check("history_fields", ["history", "--kind", "win", *files], cwd=d)
            self.check("history_fields_pairs",
                       ["history", "--kind", "bracket_quinella", "--threshold", "25", *files],
                       (("text", "txt"),), cwd=d)
            self.check("history_fields_colour", ["history", "--kind", "win", "--color", "always",
                                                 "--threshold", "0", *files],
                       (("text", "txt"),), cwd=d)


class CsvAndEncoding(unittest.TestCase):
    def test_csv_reads_back_as_the_json_cells(self):
        code, out, err = run("show", "--format", "csv", TOKYO, KYOTO)
        self.assertEqual(code, 0, err)
        self.assertIn(b"\r\n", out)
        rows = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
        header, body = rows[0], rows[1:]
        race_keys = ["index", "course", "course_name", "meeting", "day", "race", "date",
                     "date_raw", "label", "odds_kind", "odds_kind_text", "announced",
                     "announced_raw", "entered", "scratched", "created", "created_raw", "file",
                     "member", "record"]
        self.assertEqual(header, race_keys + ["table", "first", "second", "value", "text",
                                              "colour", "marker", "book_pct", "fair_odds"])
        self.assertEqual(len(body), 24 * (18 + 36 + 153))
        self.assertTrue(all(len(r) == len(header) for r in body))
        code, out, _ = run("show", "--format", "json", TOKYO, KYOTO)
        cells, fairs = [], []
        for race in json.loads(out)["races"]:
            head = [str(race["index"]), str(race["course"]["code"]), race["course"]["name"],
                    str(race["meeting"]), str(race["day"]), str(race["race"]), race["date"],
                    race["date_raw"], race["label"], race["odds_kind"], race["odds_kind_text"],
                    race["announced"], race["announced_raw"], str(race["entered"]),
                    str(race["scratched"]), race["created"], race["created_raw"], race["file"],
                    race["member"] or "", str(race["record"])]
            for key in ("win", "bracket_quinella", "quinella"):
                book = race["market"][key]["book_pct"]
                for c in race[key]:
                    first, second = c["first"], "" if c["second"] is None else c["second"]
                    value = "" if c["value"] is None else f"{c['value']:.1f}"
                    # Without the takeout: the odds times the book.
                    fair = None if not c["value"] else c["value"] * book / 100
                    cells.append(head + [key, str(first), str(second), value, c["text"],
                                         c["colour"], c["marker"] or "", f"{book:.2f}"])
                    fairs.append(fair)
        self.assertEqual([r[:-1] for r in body], cells)
        self.assertEqual(len(fairs), len(body))
        for r, fair in zip(body, fairs):
            if fair:
                # The book shown is rounded to hundredths of a percent.
                self.assertAlmostEqual(float(r[-1]), fair, delta=0.0051 + fair / 12000, msg=r)
            else:
                self.assertEqual(r[-1], "", r)
        # Blanks of the viewer's texts survive the quoting.
        self.assertTrue(any(r[24].startswith("  ") for r in body))
        markers = {r[26] for r in body}
        self.assertTrue({"", "void", "scratched"} <= markers, markers)
        for r in body:
            self.assertEqual(r[23] == "", r[26] != "", r)

    def test_excel_csv_has_a_byte_order_mark_and_cr_lf(self):
        _, plain, _ = run("list", "--format", "csv", TOKYO)
        code, excel, err = run("list", "--format", "csv", "--excel", TOKYO)
        self.assertEqual(code, 0, err)
        self.assertEqual(excel, b"\xef\xbb\xbf" + plain)
        self.assertEqual(excel.count(b"\r\n"), 13)
        self.assertNotIn(b"\n", excel.replace(b"\r\n", b""))
        for args in (["--excel"], ["--format", "csv", "--excel", "--encoding", "cp932"],
                     ["--format", "json", "--excel"], ["--format", "csv", "--compact"]):
            with self.subTest(args=args):
                self.assertEqual(run("list", *args, TOKYO)[0], 2)

    def test_json_lines_are_one_race_a_line(self):
        code, out, err = run("show", "--format", "jsonl", "--kind", "win", TOKYO, KYOTO)
        self.assertEqual(code, 0, err)
        lines = out.decode().splitlines()
        self.assertEqual(len(lines), 24)
        races = [json.loads(line) for line in lines]
        _, doc, _ = run("show", "--format", "json", "--kind", "win", TOKYO, KYOTO)
        self.assertEqual(races, json.loads(doc)["races"])
        _, compact, _ = run("show", "--format", "json", "--compact", "--kind", "win", TOKYO)
        self.assertEqual(compact.count(b"\n"), 1)
        self.assertEqual(json.loads(compact), json.loads(run("show", "--format", "json",
                                                             "--kind", "win", TOKYO)[1]))

    def test_cp932_round_trip(self):
        for cmd in (["list", TOKYO, FORECAST], ["show", "--race", "1", TOKYO],
                    ["rank", "--race", "2", TOKYO], ["history", "--race", "3", *SNAPSHOTS]):
            with self.subTest(cmd=cmd[0]):
                _, utf8, _ = run(*cmd, "--format", "csv")
                code, sjis, err = run(*cmd, "--format", "csv", "--encoding", "cp932")
                self.assertEqual(code, 0, err)
                self.assertNotEqual(utf8, sjis)
                self.assertEqual(sjis.decode("cp932"), utf8.decode("utf-8"))
                self.assertIn("ﾚｰｽ".encode("cp932"), sjis)

    def test_encoding_needs_csv(self):
        code, _, err = run("list", "--encoding", "cp932", TOKYO)
        self.assertEqual(code, 2)
        self.assertIn(b"--encoding", err)


class OneVocabulary(unittest.TestCase):
    def test_history_csv_names_its_columns_as_list_does(self):
        _, out, _ = run("history", "--race", "10", "--kind", "win", "--format", "csv", *SNAPSHOTS)
        rows = list(csv.DictReader(io.StringIO(out.decode())))
        _, listed, _ = run("list", "--format", "csv", SNAPSHOTS[0])
        race = list(csv.DictReader(io.StringIO(listed.decode())))[10]
        first = rows[0]
        for column in ("index", "course", "course_name", "meeting", "day", "race", "date",
                       "label", "odds_kind", "announced", "entered", "scratched", "created"):
            self.assertEqual(first[column], race[column], column)
        self.assertNotIn("race_index", first)

    def test_a_horse_or_pair_has_the_same_names_in_json_and_csv(self):
        """Every row of a horse or pair, in every command's JSON and CSV, is
        table, first and second (null or empty for a horse), so that the two
        formats join on the same names."""
        def objects(node):
            if isinstance(node, dict):
                yield node
                node = list(node.values())
            if isinstance(node, list):
                for v in node:
                    yield from objects(v)

        commands = [("show", "-r", "10", SNAPSHOTS[0]), ("rank", "-r", "10", "-k", "all",
                                                         SNAPSHOTS[0]),
                    ("compare", "-r", "10", SNAPSHOTS[0]), ("diff", SNAPSHOTS[0], SNAPSHOTS[-1]),
                    ("history", "-r", "10", "-k", "all", *SNAPSHOTS),
                    ("movers", *SNAPSHOTS)]
        for args in commands:
            with self.subTest(command=args[0]):
                _, out, err = run(*args, "--format", "json")
                rows = [o for o in objects(json.loads(out)) if "first" in o]
                self.assertTrue(rows, err)
                for o in objects(json.loads(out)):
                    self.assertFalse({"horse", "pair", "kind", "view"} & set(o), o)
                for o in rows:
                    self.assertIsInstance(o["first"], int, o)
                    self.assertTrue(o["second"] is None or o["second"] >= o["first"], o)
                _, out, _ = run(*args, "--format", "csv")
                header = out.decode().split("\r\n")[0].split(",")
                self.assertIn("table", header)
                self.assertEqual(header[header.index("table") + 1:header.index("table") + 3],
                                 ["first", "second"])
                # The same rows, by the same names.
                in_csv = {(r["first"], r["second"])
                          for r in csv.DictReader(io.StringIO(out.decode()))}
                in_json = {(str(o["first"]), "" if o["second"] is None else str(o["second"]))
                           for o in rows}
                self.assertEqual(in_csv, in_json)

    def test_times_of_data_are_hh_mm(self):
        _, out, _ = run("diff", "-k", "win", SNAPSHOTS[0], SNAPSHOTS[-1])
        self.assertIn("(2026/11/14)   08:30 -> 09:45\n", out.decode())
        # list's and show's text give the time as the data and history do.
        _, out, _ = run("list", SNAPSHOTS[0])
        self.assertIn("   08:30  ", out.decode())
        _, out, _ = run("show", "-r", "0", "-k", "win", SNAPSHOTS[0])
        self.assertIn("announced 08:30 ", out.decode())

    def test_a_fall_to_nothing_is_no_change_in_percent(self):
        race = races_of(SNAPSHOTS[0])[10]
        with tempfile.TemporaryDirectory() as d:
            before, after = bytearray(race), bytearray(race)
            before[21:25], after[21:25] = b"0900", b"0905"
            before[win_at(1):win_at(1) + 5], after[win_at(1):win_at(1) + 5] = b"00100", b"00000"
            files = [write_races(os.path.join(d, "a.odds"), [before]),
                     write_races(os.path.join(d, "b.odds"), [after])]
            _, out, _ = run("history", "--kind", "win", "--format", "json", *files)
            self.assertEqual(json.loads(out)["races"][0]["win"][0]["change_pct"], [None, None])
            _, out, _ = run("diff", "-k", "win", "-f", "json", *files)
            self.assertIsNone(json.loads(out)["races"][0]["win"][0]["change_pct"])


class LessNoise(unittest.TestCase):
    def test_text_leaves_out_rows_of_no_runner_unless_asked(self):
        # 東京 race 8 has 9 horses: nine win rows of no runner.
        _, out, _ = run("rank", "-r", "7", TOKYO)
        self.assertNotIn(b"no such runner or pair", out)
        _, out, _ = run("rank", "-r", "7", "--all-rows", TOKYO)
        self.assertEqual(out.count(b"no such runner or pair"), 9)
        _, out, _ = run("history", "-r", "10", "-k", "win", *SNAPSHOTS)
        self.assertNotIn(b"***", out)
        _, out, _ = run("history", "-r", "10", "-k", "win", "--all-rows", *SNAPSHOTS)
        self.assertIn(b"   18    ***     ***", out)
        # The data stay whole.
        _, out, _ = run("rank", "-r", "7", "-f", "json", TOKYO)
        self.assertEqual(len(json.loads(out)["races"][0]["win"]["unranked"]), 9)
        _, out, _ = run("history", "-r", "10", "-k", "win", "-f", "json", *SNAPSHOTS)
        self.assertEqual(len(json.loads(out)["races"][0]["win"]), 18)

    def test_diff_changed_and_falls(self):
        def moves(*extra):
            _, out, _ = run("diff", "-k", "win", "-f", "json", *extra, SNAPSHOTS[0],
                            SNAPSHOTS[-1])
            return [m for r in json.loads(out)["races"] for m in r["win"]]
        every, changed, falls = moves(), moves("--changed"), moves("--falls")
        self.assertEqual(changed, [m for m in every if m["state_change"] or
                                   (m["change_pct"] is not None and m["change_pct"] != 0)])
        self.assertEqual(falls, [m for m in every if m["fell"]])
        self.assertTrue(falls and len(falls) < len(changed) < len(every))
        _, out, _ = run("diff", "-k", "win", "--falls", SNAPSHOTS[0], SNAPSHOTS[-1])
        rows = [l for l in out.decode().splitlines() if l[:5].strip().isdigit()]
        self.assertEqual(len(rows), len(falls))
        self.assertTrue(all(l.endswith("fell") for l in rows), rows)


if __name__ == "__main__":
    main()
