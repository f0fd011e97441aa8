#!/usr/bin/env python3
"""quillora-odds over snapshots of the same races: history's JSON, text and
CSV, the window a loop asks for, the quinella against the win market, and
rank and diff on records changed by hand (markers, empty fields, a race held
twice).

Usage: cli_snapshots_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]"""

import csv
import io
import json
import os
import subprocess
import tempfile
import unittest

from cli_harness import ODDSGEN, SNAPSHOTS, TOKYO, main, races_of, run, win_at, write_races
from tool_runs import ScratchCase


def display_width(line):
    import unicodedata
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


class History(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        # A longer morning than the samples', and the day's forecast.
        cls.long = [os.path.join(cls.tmp.name, f"n-{t}.odds") for t in
                    ("0800", "0805", "0810", "0815", "0820", "0825", "0830", "0835", "0840",
                     "0845", "0850", "0855", "0900", "0905")]
        subprocess.run([ODDSGEN, "--course", "5", "--date", "20261114", "--meeting", "5",
                        "--day", "3", "--seed", "9", "--advance", "--snapshots", "14",
                        "--every", "5", "--from", "0800", "-o",
                        os.path.join(cls.tmp.name, "n-{time}.odds")], check=True)
        cls.forecast = os.path.join(cls.tmp.name, "forecast.odds")
        subprocess.run([ODDSGEN, "--course", "5", "--date", "20261114", "--meeting", "5",
                        "--day", "3", "--seed", "9", "--forecast", "-o", cls.forecast],
                       check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def history(self, *args, files=SNAPSHOTS):
        code, out, err = run("history", "--format", "json", *args, *files)
        return code, json.loads(out) if out else None, err

    def test_the_shape_of_the_json(self):
        code, doc, err = self.history("--race", "10")
        self.assertEqual(code, 0, err)
        self.assertEqual(doc["threshold_pct"], 20.0)
        [race] = doc["races"]
        for key, value in (("course", {"code": 5, "name": "中山"}), ("meeting", 5), ("day", 3),
                           ("race", 11), ("date", "2026-11-14")):
            self.assertEqual(race[key], value)
        snaps = race["snapshots"]
        self.assertEqual([s["announced"] for s in snaps],
                         ["08:30", "08:45", "09:00", "09:15", "09:30", "09:45"])
        self.assertEqual([s["file"] for s in snaps], SNAPSHOTS)
        self.assertTrue(all(s["odds_kind"] == "advance" and s["created"] == "2026-11-14"
                            for s in snaps))
        self.assertEqual(len(race["win"]), 18)
        self.assertEqual(len(race["bracket_quinella"]), 36)
        self.assertEqual(len(race["quinella"]), 153)
        self.assertEqual((race["quinella"][0]["first"], race["quinella"][0]["second"]), (1, 2))
        for key in ("win", "bracket_quinella", "quinella"):
            for line in race[key]:
                self.assertEqual(len(line["values"]), 6)
                self.assertEqual(len(line["markers"]), 6)
                for v, m in zip(line["values"], line["markers"]):
                    self.assertEqual(v is None, m is not None, line)
                # Each listed fall is one of at least 20 % between two
                # numbers above 0, and every such fall is listed.
                v = line["values"]
                falls = [k for k in range(1, 6) if v[k - 1] is not None and v[k] is not None
                         and v[k - 1] > 0 and v[k] > 0 and v[k] <= v[k - 1] * 0.8 + 1e-9]
                self.assertEqual(line["sharp_falls"], falls, line)
        win = {line["first"]: line for line in race["win"]}
        # The outsider is backed at 09:15; horse 3 is scratched then, which
        # is no fall.
        self.assertEqual(win[16]["sharp_falls"], [3])
        self.assertEqual(win[3]["markers"][3:], ["scratched"] * 3)
        self.assertEqual(win[3]["scratchings"], [3])
        self.assertEqual(win[3]["sharp_falls"], [])
        self.assertEqual(win[2]["scratchings"], [])  # scratched from the start
        self.assertEqual(win[18]["markers"], ["void"] * 6)

    def test_files_in_any_order_and_twice_give_the_same_history(self):
        _, expected, _ = self.history()
        shuffled = [SNAPSHOTS[k] for k in (3, 0, 5, 1, 4, 2)]
        _, doc, _ = self.history(files=shuffled)
        self.assertEqual(doc, expected)
        _, doc, _ = self.history(files=SNAPSHOTS + shuffled)
        self.assertEqual(doc, expected)
        self.assertEqual(len(expected["races"]), 12)
        self.assertEqual([r["race"] for r in expected["races"]], list(range(1, 13)))

    def test_forecast_odds_come_first(self):
        _, doc, _ = self.history("--race", "0", "--kind", "win",
                                 files=[SNAPSHOTS[2], self.forecast, SNAPSHOTS[0]])
        snaps = doc["races"][0]["snapshots"]
        self.assertEqual([s["odds_kind"] for s in snaps], ["forecast", "advance", "advance"])
        self.assertIsNone(snaps[0]["announced"])
        self.assertEqual(snaps[0]["created"], "2026-11-13")
        self.assertEqual([s["announced"] for s in snaps[1:]], ["08:30", "09:00"])

    def test_threshold_and_alert(self):
        self.assertEqual(run("history", "--alert", *SNAPSHOTS)[0], 3)
        self.assertEqual(run("history", *SNAPSHOTS)[0], 0)
        code, doc, _ = self.history("--alert", "--threshold", "80", "--race", "10")
        self.assertEqual(code, 0)
        self.assertEqual({line["first"]: line["sharp_falls"] for line in doc["races"][0]["win"]
                          if line["sharp_falls"]}, {})
        code, doc, _ = self.history("--alert", "--threshold", "50", "--race", "10")
        self.assertEqual(code, 3)
        # Races without a fall give no alert.
        self.assertEqual(run("history", "--alert", "--race", "0", "--kind", "win",
                             SNAPSHOTS[0], SNAPSHOTS[1])[0], 0)

    def test_text_fits_in_100_columns_the_latest_last(self):
        code, out, err = run("history", "--race", "10", *self.long)
        self.assertEqual(code, 0, err)
        text = out.decode()
        self.assertTrue(all(display_width(l) <= 100 for l in text.splitlines()),
                        max(text.splitlines(), key=display_width))
        heads = [l for l in text.splitlines() if l.startswith("horse")]
        self.assertEqual(len(heads), 2)  # fourteen snapshots, in two blocks
        self.assertTrue(heads[0].split()[1:] == ["08:00", "08:05", "08:10", "08:15", "08:20",
                                                  "08:25", "08:30", "08:35", "08:40", "08:45"])
        self.assertTrue(heads[1].split()[-3:] == ["09:05", "from", "first"], heads[1])
        self.assertIn("取消", text)
        self.assertRegex(text, r"\d\.\dv")

    def test_csv_is_long_and_bad_files_are_named(self):
        with open(SNAPSHOTS[1], "rb") as f:
            data = f.read()
        bad = os.path.join(self.tmp.name, "cut.odds")
        with open(bad, "wb") as f:
            f.write(data[:5000])
        code, out, err = run("history", "--format", "csv", "--kind", "win", "--race", "10",
                             SNAPSHOTS[0], bad, SNAPSHOTS[2], os.path.join(self.tmp.name, "none"))
        # A file that gave some races is no failure; one that cannot be
        # opened is, and both are named.
        self.assertEqual(code, 1)
        self.assertIn(b"cut.odds: record 5 is incomplete", err)
        self.assertIn(b"none: No such file or directory", err)
        rows = list(csv.DictReader(io.StringIO(out.decode(), newline="")))
        # Race 11 is not in the cut file: two snapshots of it remain.
        self.assertEqual(len(rows), 2 * 18)
        self.assertEqual({r["snapshot"] for r in rows}, {"0", "1"})
        self.assertEqual({r["race"] for r in rows}, {"11"})
        self.assertTrue(all(r["table"] == "win" for r in rows))

    def test_race_out_of_range(self):
        # The index is list's: 72 records in the six snapshots.
        code, out, err = run("history", "--race", "72", *SNAPSHOTS)
        self.assertEqual(code, 2)
        self.assertIn(b"--race 72: no such race: 72 read, index 0 to 71", err)
        code, _, err = run("history", "-o", os.path.join(self.tmp.name, "x.png"), *SNAPSHOTS)
        self.assertEqual(code, 2)
        self.assertIn(b"-o: one race is drawn, and the history has 12: choose one by --race N", err)


class Loops(unittest.TestCase):
    """--since and --latest: what a loop run after each snapshot asks."""

    def test_alert_looks_at_the_moves_it_is_asked_about(self):
        # Horse 16 of 中山 race 11 falls by 62 % into 09:15, nothing after.
        for extra, code_ in (([], 3), (["--latest"], 0), (["--since", "09:15"], 3),
                             (["--since", "9:30"], 0), (["--since", "10:00"], 0)):
            with self.subTest(extra=extra):
                code, _, err = run("history", "--alert", "-r", "10", "-k", "win", *extra,
                                   *SNAPSHOTS)
                self.assertEqual(code, code_, err)

    def test_the_window_of_snapshots(self):
        def times(*extra):
            _, out, _ = run("history", "-r", "10", "-k", "win", "-f", "json", *extra, *SNAPSHOTS)
            return [s["announced"] for s in json.loads(out)["races"][0]["snapshots"]]
        self.assertEqual(times("--latest"), ["09:30", "09:45"])
        self.assertEqual(times("--since", "09:15"), ["09:00", "09:15", "09:30", "09:45"])
        self.assertEqual(times("--since", "11:00"), ["09:45"])

    def test_diff_since(self):
        def races(*extra):
            _, out, _ = run("diff", "-f", "json", *extra, SNAPSHOTS[0], SNAPSHOTS[-1])
            return len(json.loads(out)["races"])
        self.assertEqual(races(), 12)
        self.assertEqual(races("--since", "09:45"), 12)
        self.assertEqual(races("--since", "09:46"), 0)


def three_runners(announced, win, quinella):
    """A race of three horses with odds (the others void) at HHMM announced:
    win maps horse to its field's five bytes, quinella (i, j) to six."""
    race = races_of(TOKYO)[0]
    race[21:25] = announced
    for h in range(1, 19):
        race[win_at(h):win_at(h) + 5] = win.get(h, b"/////")
    at = 299
    for i in range(1, 18):
        for j in range(i + 1, 19):
            race[at:at + 6] = quinella.get((i, j), b"//////")
            at += 6
    return race


class QuinellaAgainstWinOverTime(unittest.TestCase):
    def test_history_gives_each_pairs_ratio_to_the_win_market(self):
        # Win 2.0, 4.0, 4.0: probabilities 1/2, 1/4, 1/4, and by Harville
        # 1-2 and 1-3 5/12 each, 2-3 1/6. Quinella 2.0, 4.0, 3.0: 1/odds
        # 6/13, 3/13, 4/13 once normalised. Ratios 72/65, 36/65, 24/13.
        # At 09:05 horse 3 is scratched: 1-2 alone is priced, at 1.00.
        win = {1: b"00020", 2: b"00040", 3: b"00040"}
        q = {(1, 2): b"000020", (1, 3): b"000040", (2, 3): b"000030"}
        later = dict(win)
        later[3] = b"-----"
        with tempfile.TemporaryDirectory() as d:
            files = [write_races(os.path.join(d, "a.odds"), [three_runners(b"0900", win, q)]),
                     write_races(os.path.join(d, "b.odds"),
                                 [three_runners(b"0905", later, q)])]
            _, out, err = run("history", "-k", "quinella", "-f", "json", *files)
            lines = {(l["first"], l["second"]): l for l in json.loads(out)["races"][0]["quinella"]}
            self.assertEqual(lines[1, 2]["win_market_ratio"], [1.11, 1.0], err)
            self.assertEqual(lines[1, 3]["win_market_ratio"], [0.55, None])
            self.assertEqual(lines[2, 3]["win_market_ratio"], [1.85, None])
            self.assertEqual(lines[1, 4]["win_market_ratio"], [None, None])
            self.assertEqual(len(lines), 153)
            # The win and bracket lines have no such list.
            _, out, _ = run("history", "-f", "json", *files)
            race = json.loads(out)["races"][0]
            self.assertNotIn("win_market_ratio", race["win"][0])
            self.assertIn("win_market_ratio", race["quinella"][0])


class RankAndDiff(ScratchCase):
    """Markers, empty fields and duplicate races, on records changed by hand."""

    def diff(self, old, new, *args):
        code, out, err = run("diff", "--kind", "win", "--format", "json", *args, old, new)
        self.assertEqual(code, 0, err)
        return json.loads(out)

    def test_a_marker_or_an_empty_field_is_a_change_of_state(self):
        old, new = races_of(TOKYO)[:1], races_of(TOKYO)[:1]
        # Race 1, horses 1 to 7: (old field, new field, change_pct, state_change)
        cases = [
            (b"00134", b"00000", None, "no_odds"),    # to an empty field: no fall of 100 %
            (b"00134", b"     ", None, "no_odds"),
            (b"00021", b"-----", None, "scratched"),  # newly scratched
            (b"-----", b"00030", None, "odds"),       # sold again
            (b"00050", b"*0000", None, "capped"),
            (b"-----", b"-----", None, None),         # no change: no note
            (b"00100", b"00080", -20.0, None),
        ]
        for h, (a, b, _, _) in enumerate(cases, start=1):
            old[0][win_at(h):win_at(h) + 5] = a
            new[0][win_at(h):win_at(h) + 5] = b
        o = write_races(os.path.join(self.dir, "old.odds"), old)
        n = write_races(os.path.join(self.dir, "new.odds"), new)
        race = next(r for r in self.diff(o, n)["races"] if r["new"]["index"] == 0)
        rows = {r["first"]: r for r in race["win"]}
        for h, (a, b, change, state) in enumerate(cases, start=1):
            with self.subTest(old=a, new=b):
                self.assertEqual(rows[h]["change_pct"], change)
                self.assertEqual(rows[h]["state_change"], state)
                self.assertEqual(rows[h]["fell"], change == -20.0)
        code, text, _ = run("diff", "--kind", "win", o, n)
        lines = {l.split()[0]: l for l in text.decode().splitlines() if l[:5].strip().isdigit()}
        self.assertTrue(lines["1"].endswith("13.4     0.0  now without odds"), lines["1"])
        self.assertTrue(lines["3"].endswith("now scratched"), lines["3"])
        self.assertTrue(lines["4"].endswith("now has odds"), lines["4"])
        self.assertTrue(lines["5"].endswith("now capped"), lines["5"])
        self.assertTrue(lines["6"].endswith("---     ---"), lines["6"])
        self.assertTrue(lines["7"].endswith("-20.0%  fell"), lines["7"])
        self.assertNotIn("-100.0%", text.decode())
        # rank sees the same cells without odds.
        _, out, _ = run("rank", "--race", "0", "--format", "json", n)
        unranked = {c["first"]: c["meaning"]
                    for c in json.loads(out)["races"][0]["win"]["unranked"]}
        self.assertEqual(unranked, {1: "no odds above 0", 2: "no odds above 0", 3: "scratched",
                                    5: "capped: longer than the field holds", 6: "scratched"})

    def test_rank_and_diff_agree_on_the_cells_with_odds(self):
        # A file against itself: measured exactly where rank ranks.
        races = races_of(TOKYO)
        races[4][win_at(2):win_at(2) + 5] = b"00000"
        races[4][win_at(3):win_at(3) + 5] = b"  -12"
        path = write_races(os.path.join(self.dir, "t.odds"), races)
        code, out, err = run("diff", "--format", "json", path, path)
        self.assertEqual(code, 0, err)
        _, ranked, _ = run("rank", "--kind", "all", "--format", "json", path)
        ranks = {r["index"]: r for r in json.loads(ranked)["races"]}
        for race in json.loads(out)["races"]:
            for table in ("win", "bracket_quinella", "quinella"):
                measured = {(r["first"], r["second"]) for r in race[table]
                            if r["change_pct"] is not None}
                ranked = {(c["first"], c["second"])
                          for c in ranks[race["new"]["index"]][table]["ranked"]}
                self.assertEqual(measured, ranked, (race["label"], table))
                for r in race[table]:
                    self.assertIn(r["change_pct"], (0.0, None))
                    self.assertFalse(r["fell"])
                    self.assertIsNone(r["state_change"])

    def test_a_cell_of_zero_is_not_ranked(self):
        races = races_of(TOKYO)
        races[4][win_at(1):win_at(1) + 5] = b"00000"
        path = write_races(os.path.join(self.dir, "zero.odds"), races)
        code, out, err = run("rank", "--race", "4", path)
        self.assertEqual(code, 0, err)
        text = out.decode()
        self.assertNotIn("nan", text)
        lines = text.splitlines()
        self.assertEqual(lines[2].split()[0], "rank")
        self.assertNotIn(" 1    0.0", lines[3])
        self.assertIn("           1     0.0  no odds above 0", lines)
        _, js, _ = run("rank", "--race", "4", "--format", "json", path)
        table = json.loads(js)["races"][0]["win"]
        self.assertNotIn(1, [c["first"] for c in table["ranked"]])
        self.assertAlmostEqual(sum(c["share_pct"] for c in table["ranked"]), 100.0, places=2)
        self.assertEqual(table["unranked"][0]["first"], 1)

    def test_a_file_against_itself_changes_by_nothing(self):
        code, out, err = run("diff", "--kind", "win", TOKYO, TOKYO)
        self.assertEqual(code, 0, err)
        rows = [l for l in out.decode().splitlines() if l[:5].strip().isdigit()]
        self.assertEqual(len(rows), 12 * 18)
        for l in rows:
            # An unchanged cell reads 0.0%, without a sign; a marker has none.
            self.assertTrue(l.endswith("    0.0%") or l.endswith("---") or l.endswith("***"), l)
        self.assertNotIn("+0.0%", out.decode())
        self.assertNotIn("fell\n", out.decode().split("\n\nfell:")[0])

    def test_a_race_held_twice_compares_the_copy_read_last(self):
        first, second = races_of(TOKYO)[:2], races_of(TOKYO)[:2]
        again = [bytearray(r) for r in first]
        for r in again:
            r[win_at(1):win_at(1) + 5] = b"00200"
        first[0][win_at(1):win_at(1) + 5] = b"00100"
        second[0][win_at(1):win_at(1) + 5] = b"00150"
        third = [bytearray(r) for r in second]
        third[0][win_at(1):win_at(1) + 5] = b"00180"
        # OLD: race 1 twice (10.0 then 20.0) and race 2 twice; NEW: race 1
        # once (15.0); then NEW twice (15.0 then 18.0).
        old = write_races(os.path.join(self.dir, "old.odds"), first + again)
        new_once = write_races(os.path.join(self.dir, "new1.odds"), second[:1])
        new_twice = write_races(os.path.join(self.dir, "new2.odds"), second[:1] + third[:1])
        doc = self.diff(old, new_once)
        self.assertEqual([(r["index"], r["label"]) for r in doc["only_in_old"]],
                         [(3, doc["races"][0]["label"].replace(" 1ﾚｰｽ", " 2ﾚｰｽ"))])
        self.assertEqual(len(doc["races"]), 1)
        race = doc["races"][0]
        self.assertEqual((race["old"]["index"], race["new"]["index"]), (2, 0))
        self.assertEqual(race["win"][0]["old_value"], 20.0)
        self.assertEqual(race["win"][0]["change_pct"], -25.0)
        self.assertEqual([(d["index"], d["compared_index"]) for d in doc["duplicates_in_old"]],
                         [(0, 2), (1, 3)])
        self.assertEqual(doc["duplicates_in_new"], [])
        doc = self.diff(old, new_twice)
        race = doc["races"][0]
        self.assertEqual(len(doc["races"]), 1)
        self.assertEqual((race["old"]["index"], race["new"]["index"]), (2, 1))
        self.assertEqual(race["win"][0]["change_pct"], -10.0)
        self.assertEqual([(d["index"], d["compared_index"]) for d in doc["duplicates_in_new"]],
                         [(0, 1)])
        code, text, _ = run("diff", "--kind", "win", old, new_twice)
        self.assertIn("OLD holds this race more than once: 東京 5回1日  1ﾚｰｽ (2026/11/ 7); [2], "
                      "read last, is compared, [0] not\n", text.decode())
        self.assertIn("NEW holds this race more than once: 東京 5回1日  1ﾚｰｽ (2026/11/ 7); [1], "
                      "read last, is compared, [0] not\n", text.decode())
        self.assertNotIn("only in OLD: [2]", text.decode())
        _, csvout, _ = run("diff", "--kind", "win", "--format", "csv", old, new_twice)
        rows = list(csv.DictReader(io.StringIO(csvout.decode(), newline="")))
        sides = [(r["status"], r["old_index"], r["new_index"]) for r in rows]
        self.assertIn(("duplicate_old", "0", ""), sides)
        self.assertIn(("duplicate_new", "", "0"), sides)


if __name__ == "__main__":
    main()
