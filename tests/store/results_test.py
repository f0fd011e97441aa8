#!/usr/bin/env python3
"""quillora-odds results and report against a real SQLite file and a real
PostgreSQL server started for the test (store_harness.py's, as the store tests do):
results imported once, again, with a conflicting row, a row naming no
stored race, a dead heat and a void race; and report's figures on a small
day whose numbers are worked out by hand below.

Usage: results_test.py TOOL SOURCE_DIR"""

import json
import os
import re
import sqlite3
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import store_harness as st  # noqa: E402  (the store tests' helpers, and their PostgreSQL server)
from store_harness import record, run, write  # noqa: E402

VOID = b"/"

# A day of 8-runner races (one horse a bracket, so a bracket pair is its
# horse pair) at course 4 on 2026-11-07, two snapshots each, 09:00 and 09:30.
# Between them horse 3 falls from 10.0 to 6.0 (-40 %: the threshold of 20
# flags it; its implied share rises from 9.69 % to 15.16 %, 5.5 points, so
# --share-points 5 flags it too), and the quinella pair 1-3 from 30.0 to
# 15.0 (-50 %: the threshold flags it; its share rises 3.9 points only).
# Nothing else moves. The favourites at the final odds: horse 1 at 2.0,
# bracket pair 1-2 at 6.0, quinella pair 1-2 at 10.0.
WIN_BEFORE = [20, 40, 100, 150, 200, 300, 500, 800] + [VOID] * 10
WIN_AFTER = [20, 40, 60, 150, 200, 300, 500, 800] + [VOID] * 10


def brackets():
    out, k = [], 0
    for a in range(1, 9):
        for b in range(a, 9):
            out.append(VOID if a == b else 60 if (a, b) == (1, 2) else 100 + k)
            k += 1
    return out


def quinella(one_three):
    out = []
    for i in range(1, 18):
        for j in range(i + 1, 19):
            if j > 8:
                out.append(VOID)
            elif (i, j) == (1, 2):
                out.append(100)
            elif (i, j) == (1, 3):
                out.append(one_three)
            else:
                out.append(400)
    return out


def day(races=(1, 2, 3, 4, 5)):
    recs = []
    for race in races:
        recs.append(record(race=race, announced=900, entered=8, win=WIN_BEFORE,
                           bracket=brackets(), quinella=quinella(300)))
        recs.append(record(race=race, announced=930, entered=8, win=WIN_AFTER,
                           bracket=brackets(), quinella=quinella(150)))
    return recs


# Race 1: 3, 1, 2. Race 2: void. Race 3: 1 and 3 dead heated first, 2 third.
# Race 4: no result. Race 5: 1, 2, 3.
RESULTS = ("course,date,meeting,day,race,first,second,third\n"
           "4,2026-11-07,5,1,1,3,1,2\n"
           "4,2026-11-07,5,1,2,void,,\n"
           "4,2026-11-07,5,1,3,3=1,,2\n"
           "4,2026-11-07,5,1,5,1,2,3\n")

# By hand. Judged: races 1, 3 and 5 (race 2 is void, race 4 has no result).
#   threshold, win: horse 3 in races 1 (won, 6.0), 3 (dead heat: won, 6.0),
#     5 (lost): 3 flagged, 2 won, staked 3, returned 12.0, 400.0 %.
#   threshold, quinella: pair 1-3 in race 1 (won: 3 then 1, 15.0), race 3
#     (won: the two dead heated first, 15.0), race 5 (lost: 1-2 won):
#     3 flagged, 2 won, returned 30.0, 1000.0 %.
#   threshold, bracket_quinella: nothing moved.
#   share_points, win: horse 3 as above; quinella and brackets: none.
#   favourites, win: horse 1 at 2.0 lost race 1, won races 3 and 5: 3, 2,
#     returned 4.0, 133.3 %, hit 66.7 %.
#   favourites, bracket_quinella: 1-2 at 6.0 won race 5 only: 3, 1, 6.0,
#     200.0 %, hit 33.3 %.
#   favourites, quinella: 1-2 at 10.0 won race 5 only: 3, 1, 10.0, 333.3 %.
# Race 4's flags are unjudged: threshold's horse 3 and pair 1-3,
# share_points's horse 3: 3.
EXPECTED = [
    # rule, kind, flagged, won, hit_pct, staked, returned, return_pct
    ("threshold", "win", 3, 2, 66.7, 3.0, 12.0, 400.0),
    ("threshold", "bracket_quinella", 0, 0, None, 0.0, 0.0, None),
    ("threshold", "quinella", 3, 2, 66.7, 3.0, 30.0, 1000.0),
    ("share_points", "win", 3, 2, 66.7, 3.0, 12.0, 400.0),
    ("share_points", "bracket_quinella", 0, 0, None, 0.0, 0.0, None),
    ("share_points", "quinella", 0, 0, None, 0.0, 0.0, None),
    ("favourites", "win", 3, 2, 66.7, 3.0, 4.0, 133.3),
    ("favourites", "bracket_quinella", 3, 1, 33.3, 3.0, 6.0, 200.0),
    ("favourites", "quinella", 3, 1, 33.3, 3.0, 10.0, 333.3),
]


class Engine:
    """The cases both engines must pass; self.db names the database."""

    def stored(self):
        raise NotImplementedError

    def csv(self, name, text):
        path = self.path(name)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        return path

    def filled(self):
        self.assertEqual(run("store", "--db", self.db, write(self.path("day.odds"), day()))[0], 0)
        return self.csv("results.csv", RESULTS)

    def test_imported_once_then_known(self):
        results = self.filled()
        self.assertEqual(run("results", "--db", self.db, results),
                         (0, self.shown + ": 4 results read, 4 new, 0 stored before\n", ""))
        want = [(1, False, "3", "1", "2"), (2, True, "", "", ""), (3, False, "1=3", "", "2"),
                (5, False, "1", "2", "3")]
        self.assertEqual(self.stored(), want)
        # The same rows again, the dead heat spelt the other way round.
        again = self.csv("again.csv", RESULTS.replace("3=1", "1=3"))
        self.assertEqual(run("results", "--db", self.db, again, results),
                         (0, self.shown + ": 8 results read, 0 new, 8 stored before\n", ""))
        self.assertEqual(self.stored(), want)

    def test_a_full_standard_output_after_the_commit_says_the_results_are_stored(self):
        results = self.filled()
        with open("/dev/full", "wb") as full:
            p = st.start("results", "--db", self.db, results, stdout=full)
            _, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 1)
        self.assertIn("standard output: write failed; the results were stored: %s: 4 results "
                      "read, 4 new" % self.shown, err.decode())
        self.assertEqual(len(self.stored()), 4)

    def test_runs_at_once_store_each_result_once(self):
        results = self.filled()
        env = dict((k, v) for k, v in os.environ.items() if not k.startswith("PG"))
        runs = [subprocess.Popen([st.TOOL, "results", "--db", self.db, results], env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                for _ in range(4)]
        new = 0
        for p in runs:
            out, err = p.communicate(timeout=120)
            self.assertEqual((p.returncode, err.decode()), (0, ""))
            m = re.fullmatch(r".*: 4 results read, (\d) new, (\d) stored before\n", out.decode())
            self.assertTrue(m, out)
            self.assertEqual(int(m.group(1)) + int(m.group(2)), 4)
            new += int(m.group(1))
        self.assertEqual(new, 4)
        self.assertEqual(len(self.stored()), 4)

    def test_rows_left_out_are_named_by_line_and_the_rest_stored(self):
        results = self.filled()
        self.assertEqual(run("results", "--db", self.db, results)[0], 0)
        bad = self.csv("bad.csv",
                       "course,date,meeting,day,race,first,second,third\r\n"
                       "4,2026-11-07,5,1,1,1,3,2\r\n"        # another result of race 1
                       "4, 2026-11-07,5,1,09,1,2,3\r\n"      # no race 9 is stored
                       "4,2026-11-07,5,1,4,2,2,3\r\n"        # horse 2 placed twice
                       "4,2026-11-07,5,1,4,5,6,7\r\n")       # new
        code, out, err = run("results", "--db", self.db, bad)
        self.assertEqual(code, 1)
        self.assertEqual(out, self.shown + ": 4 results read, 1 new, 0 stored before, "
                         "3 left out\n")
        self.assertEqual(err.splitlines(), [
            "quillora-odds: bad.csv: line 4: a horse is placed twice; the row is left out"
            .replace("bad.csv", bad),
            "quillora-odds: %s: line 2: 4,2026-11-07,5,1,1: another result of the race is "
            "stored (3,1,2); it is kept and the row is left out" % bad,
            "quillora-odds: %s: line 3: 4, 2026-11-07,5,1,09: no such race is stored; the row "
            "is left out" % bad,
        ])
        self.assertEqual(self.stored()[0], (1, False, "3", "1", "2"))
        self.assertEqual([r[0] for r in self.stored()], [1, 2, 3, 4, 5])

    def report(self, *args):
        code, out, err = run("report", "--db", self.db, "--share-points", "5", *args)
        self.assertEqual((code, err), (0, ""))
        return out

    def test_report_figures_worked_out_by_hand(self):
        self.assertEqual(run("results", "--db", self.db, self.filled())[0], 0)
        doc = json.loads(self.report("--format", "json"))
        self.assertEqual((doc["races"], doc["void_races"], doc["unjudged_flags"]), (3, 1, 3))
        got = [(r["rule"], r["table"], r["flagged"], r["won"], r["hit_pct"], r["staked"],
                r["returned"], r["return_pct"]) for r in doc["rows"]]
        self.assertEqual(got, EXPECTED)
        # CSV and text carry the same figures.
        rows = self.report("--format", "csv").splitlines()
        self.assertEqual(rows[0], "rule,table,flagged,won,unpriced,hit_pct,staked,returned,"
                         "return_pct")
        self.assertEqual(rows[1], "threshold,win,3,2,0,66.7,3.0,12.0,400.0")
        self.assertEqual(rows[2], "threshold,bracket_quinella,0,0,0,,0.0,0.0,")
        text = self.report()
        self.assertTrue(all(len(l) <= 100 for l in text.splitlines()), text)
        self.assertIn("favourites    quinella                3      1   33.3        0      "
                      "3.0      10.0     333.3\n", text)
        # A range of dates without the day judges nothing; one with it, the same.
        self.assertIn('"races": 0,', self.report("--format", "json", "--to", "2026-11-06"))
        self.assertEqual(json.loads(self.report("--format", "json", "--from", "2026-11-07",
                                                "--to", "2026-11-07"))["rows"], doc["rows"])

    def test_a_database_without_results_still_reads_and_reports(self):
        self.assertEqual(run("store", "--db", self.db, write(self.path("day.odds"), day()))[0], 0)
        doc = json.loads(self.report("--format", "json"))
        self.assertEqual((doc["races"], doc["unjudged_flags"]), (0, 15))
        self.assertEqual(run("results", "--db", self.db, self.csv("r.csv", RESULTS))[0], 0)
        # The snapshots read back as before the results table was made.
        self.assertEqual(run("history", "--db", self.db, "--format", "json")[0], 0)
        self.assertEqual(run("store", "--db", self.db, self.path("day.odds"))[1],
                         self.shown + ": 10 snapshots read, 0 new, 10 stored before\n")


class Sqlite(st.Tmp, Engine):
    def setUp(self):
        super().setUp()
        self.db = self.shown = self.path("odds.sqlite")

    def stored(self):
        c = sqlite3.connect(self.db)
        try:
            return [(r[0], bool(r[1]), r[2], r[3], r[4]) for r in c.execute(
                "SELECT r.race, x.void_race, x.first, x.second, x.third FROM results x JOIN "
                "races r USING (race_id) ORDER BY r.race")]
        finally:
            c.close()

    def test_no_snapshots_no_results(self):
        results = self.csv("r.csv", RESULTS)
        code, out, err = run("results", "--db", self.db, results)
        self.assertEqual((code, out), (1, ""))
        self.assertIn("No such file", err)
        self.assertFalse(os.path.exists(self.db))

    def test_the_manual_pages_worked_example(self):
        head = "course,date,meeting,day,race,first,second,third\n"
        cases = [
            # race 2's finish; threshold win, threshold quinella, favourites win:
            # (flagged, won, hit_pct, staked, returned, return_pct)
            ("1,2,3", (2, 1, 50.0, 2.0, 6.0, 300.0), (2, 1, 50.0, 2.0, 15.0, 750.0),
             (2, 1, 50.0, 2.0, 2.0, 100.0)),
            ("3=1,,2", (2, 2, 100.0, 2.0, 12.0, 600.0), (2, 2, 100.0, 2.0, 30.0, 1500.0),
             (2, 1, 50.0, 2.0, 2.0, 100.0)),
        ]
        for k, (second, win, quinella, favourites) in enumerate(cases):
            with self.subTest(second):
                db = self.path("example%d.sqlite" % k)
                run("store", "--db", db, write(self.path("two.odds"), day(races=(1, 2))))
                results = self.csv("two.csv", head + "4,2026-11-07,5,1,1,3,1,2\n"
                                   "4,2026-11-07,5,1,2," + second + "\n")
                self.assertEqual(run("results", "--db", db, results)[0], 0)
                doc = json.loads(run("report", "--db", db, "--format", "json")[1])
                rows = {(r["rule"], r["table"]): (r["flagged"], r["won"], r["hit_pct"],
                                                 r["staked"], r["returned"], r["return_pct"])
                        for r in doc["rows"]}
                self.assertEqual(rows[("threshold", "win")], win)
                self.assertEqual(rows[("threshold", "quinella")], quinella)
                self.assertEqual(rows[("favourites", "win")], favourites)

    def test_a_newer_results_table_is_refused_untouched(self):
        results = self.filled()
        self.assertEqual(run("results", "--db", self.db, results)[0], 0)
        c = sqlite3.connect(self.db)
        c.execute("UPDATE results_meta SET value = '2' WHERE name = 'schema_version'")
        c.commit()
        c.close()
        before = st.file_state(self.db)
        code, out, err = run("results", "--db", self.db, results)
        self.assertEqual((code, out), (1, ""))
        self.assertIn("its results table was made by a newer quillora-odds (version 2", err)
        self.assertEqual(run("report", "--db", self.db)[0], 1)
        self.assertEqual(st.file_state(self.db), before)


class Postgres(st.Tmp, Engine):
    def setUp(self):
        if "skip" in st.PG:
            self.skipTest(st.PG["skip"])
        super().setUp()
        name, self.db = st.pg_server.new_database("r")
        self.q = lambda sql: st.psql(name, sql)
        self.shown = self.db

    def stored(self):
        rows = self.q("SELECT r.race, x.void_race, x.first, x.second, x.third FROM results x "
                      "JOIN races r USING (race_id) ORDER BY r.race")
        out = []
        for line in rows.splitlines():
            race, void, a, b, c = line.split("|")
            out.append((int(race), void == "t", a, b, c))
        return out


setUpModule = st.setUpModule
tearDownModule = st.tearDownModule

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
