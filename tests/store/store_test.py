#!/usr/bin/env python3
"""quillora-odds store and history --db against a real SQLite file: the
file made on first use, storing again, archives and standard input, bad
files, runs killed or failing midway, stores waiting their turn; history
reading back what the files gave. The PostgreSQL side is store_pg_test.py;
both take their helpers from store_harness.py.

Usage: store_test.py TOOL SOURCE_DIR READ_CHECK"""

import os
import resource
import shutil
import signal
import sqlite3
import subprocess
import sys
import unittest
import zipfile

from store_harness import (READ_CHECK, SRC, TOOL, Tmp, check_conflicts, check_two_years, feed,
                           file_state, holder, kill_run, many, nakayama, record, run, series,
                           start, wait_for_line, wait_until, write)


def field_odds(f):
    """What a field stands for, by the record format: (odds, marker)."""
    first = f[:1]
    if first == b"*":
        return None, "capped"
    if first == b"-":
        return None, "scratched"
    if first == b"/":
        return None, "void"
    return int(f) / 10, None


def cells_of(raw):
    win = [(h, *field_odds(raw[29 + 5 * (h - 1):34 + 5 * (h - 1)])) for h in range(1, 19)]
    br, k = [], 0
    for a in range(1, 9):
        for b in range(a, 9):
            br.append((a, b, *field_odds(raw[119 + 5 * k:124 + 5 * k])))
            k += 1
    qu, k = [], 0
    for i in range(1, 18):
        for j in range(i + 1, 19):
            qu.append((i, j, *field_odds(raw[299 + 6 * k:305 + 6 * k])))
            k += 1
    return win, br, qu


def limited(size):
    """For a child that may write files of at most size bytes: a write past
    it fails as on a full disk (the signal that would end it ignored)."""
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return apply


class SqliteStore(Tmp):
    def test_made_on_first_use_with_every_cell_and_the_raw_record(self):
        recs = [record(race=1, win=[b"*", b"-", b"/", b"  123", b"00123", b" -123"] +
                       [500] * 12, entered=16, scratched=1),
                record(race=2, course=12, date=(2026, 2, 30), created=20261301, announced=0)]
        db = self.path("odds.sqlite")
        code, out, err = run("store", "--db", db, write(self.path("a.odds"), recs))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(out, db + ": 2 snapshots read, 2 new, 0 stored before\n")
        c = sqlite3.connect(db)
        self.assertEqual(c.execute("PRAGMA user_version").fetchone()[0], 1)
        self.assertEqual(
            c.execute("SELECT course, course_name, meeting, day, race, race_date FROM races "
                      "ORDER BY race").fetchall(),
            [(4, "東京", 5, 1, 1, "2026-11-07"), (12, None, 5, 1, 2, "2026-02-30")])
        snaps = c.execute("SELECT snapshot_id, odds_kind, announced, created, entered, "
                          "scratched, file, member, record_no, raw FROM snapshots "
                          "ORDER BY snapshot_id").fetchall()
        self.assertEqual([s[1:9] for s in snaps],
                         [("advance", "09:47", "2026-11-07", 16, 1, self.path("a.odds"), None, 1),
                          ("advance", "00:00", "2026-13-01", 18, 0, self.path("a.odds"), None,
                           2)])
        for (sid, *_, raw), rec in zip(snaps, recs):
            self.assertEqual(raw, rec)
            win, br, qu = cells_of(raw)
            self.assertEqual(c.execute("SELECT horse, odds, marker FROM win WHERE snapshot_id = ?"
                                       " ORDER BY horse", (sid,)).fetchall(), win)
            self.assertEqual(c.execute("SELECT bracket_a, bracket_b, odds, marker FROM "
                                       "bracket_quinella WHERE snapshot_id = ? ORDER BY 1, 2",
                                       (sid,)).fetchall(), br)
            self.assertEqual(c.execute("SELECT horse_a, horse_b, odds, marker FROM quinella "
                                       "WHERE snapshot_id = ? ORDER BY 1, 2",
                                       (sid,)).fetchall(), qu)
        self.assertEqual(c.execute("SELECT odds, marker FROM win WHERE snapshot_id = 1 AND "
                                   "horse <= 6 ORDER BY horse").fetchall(),
                         [(None, "capped"), (None, "scratched"), (None, "void"), (12.3, None),
                          (12.3, None), (-12.3, None)])

    def test_storing_again_adds_only_what_is_new(self):
        db = self.path("odds.sqlite")
        s = series(races=3)
        a = write(self.path("a.odds"), s[:6])
        b = write(self.path("b.odds"), s[6:])
        self.assertEqual(run("store", "--db", db, a)[:2],
                         (0, db + ": 6 snapshots read, 6 new, 0 stored before\n"))
        before = sqlite3.connect(db).execute("SELECT count(*) FROM quinella").fetchone()
        self.assertEqual(run("store", "--db", db, a)[:2],
                         (0, db + ": 6 snapshots read, 0 new, 6 stored before\n"))
        self.assertEqual(sqlite3.connect(db).execute("SELECT count(*) FROM quinella").fetchone(),
                         before)
        # The same file twice in one run, and a file of which half is new.
        self.assertEqual(run("store", "--db", db, b, a, b)[:2],
                         (0, db + ": 18 snapshots read, 6 new, 12 stored before\n"))
        c = sqlite3.connect(db)
        self.assertEqual(c.execute("SELECT count(*), count(DISTINCT raw) FROM snapshots")
                         .fetchone(), (12, 12))
        self.assertEqual(c.execute("SELECT count(*) FROM win").fetchone(), (12 * 18,))

    def test_archive_members_and_standard_input(self):
        db = self.path("odds.sqlite")
        s = series(races=2, snapshots=2)
        z = self.path("day.zip")
        with zipfile.ZipFile(z, "w") as zf:
            zf.writestr("0900.odds", b"".join(s[:2]))
            zf.writestr("0910.odds", b"".join(s[2:]))
        code, out, err = run("store", "--db", db, z, "-", stdin=record(race=9))
        self.assertEqual((code, out, err),
                         (0, db + ": 5 snapshots read, 5 new, 0 stored before\n", ""))
        self.assertEqual(
            sqlite3.connect(db).execute("SELECT file, member, record_no FROM snapshots "
                                        "ORDER BY snapshot_id").fetchall(),
            [(z, "0900.odds", 1), (z, "0900.odds", 2), (z, "0910.odds", 1), (z, "0910.odds", 2),
             ("-", None, 1)])

    def test_bad_files_are_named_and_the_rest_is_stored(self):
        db = self.path("odds.sqlite")
        good = write(self.path("good.odds"), series(races=1, snapshots=2))
        damaged = write(self.path("damaged.odds"), [record(race=5), record(race=6)[:-2] + b"\n\r"])
        empty = write(self.path("empty.odds"), [])
        code, out, err = run("store", "--db", db, good, self.path("missing.odds"), damaged, empty)
        self.assertEqual(code, 1)
        self.assertEqual(out, db + ": 3 snapshots read, 3 new, 0 stored before\n")
        self.assertIn(self.path("missing.odds") + ": No such file or directory", err)
        self.assertIn(damaged + ": record 2 does not end in CR LF", err)
        self.assertIn(empty + ": no race record in it", err)

    def test_another_record_of_the_same_snapshot_is_left_out_and_named(self):
        db = self.path("odds.sqlite")
        first = write(self.path("first.odds"), [record()])
        other = write(self.path("other.odds"), [record(race=2), record(win=[999] * 18)])
        run("store", "--db", db, first)
        code, out, err = run("store", "--db", db, other)
        self.assertEqual(code, 1)
        self.assertEqual(out, db + ": 2 snapshots read, 1 new, 0 stored before, 1 left out\n")
        self.assertIn(other + ": record 2: another record of the same race, odds kind, "
                      "announcement time and creation date is stored already", err)
        c = sqlite3.connect(db)
        self.assertEqual(c.execute("SELECT raw FROM snapshots JOIN races USING (race_id) "
                                   "WHERE race = 11").fetchall(), [(record(),)])

    def test_a_run_killed_midway_leaves_the_file_as_it_was(self):
        db = self.path("odds.sqlite")
        run("store", "--db", db, write(self.path("first.odds"), series(races=3)))
        before = file_state(db)
        p = subprocess.Popen([TOOL, "store", "--db", db, "-"], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Far more rows than SQLite keeps in memory, so that pages of the
        # transaction reach the file. The pipe holds 64 KiB: when the write
        # returns the tool has stored all but the last few records, and it
        # waits for more inside its transaction.
        feed(p, many(3000, base_race=20))
        self.assertTrue(os.path.exists(db + "-journal"), "the run had begun writing")
        self.assertIsNone(p.poll())
        kill_run(p)
        changed = file_state(db)
        self.assertNotEqual(changed, before, "the killed run had written to the file")
        c = sqlite3.connect(db)  # rolls the journal back
        self.assertEqual(c.execute("SELECT count(*) FROM snapshots").fetchone(), (12,))
        self.assertEqual(c.execute("PRAGMA integrity_check").fetchone(), ("ok",))
        c.close()
        self.assertEqual(file_state(db), before)

    def test_a_database_error_midway_stores_nothing_of_the_run(self):
        db = self.path("odds.sqlite")
        run("store", "--db", db, write(self.path("first.odds"), [record(race=1)]))
        c = sqlite3.connect(db)
        c.execute("CREATE TRIGGER no_race_9 BEFORE INSERT ON quinella WHEN (SELECT race FROM "
                  "races JOIN snapshots USING (race_id) WHERE snapshot_id = NEW.snapshot_id) = 9 "
                  "BEGIN SELECT RAISE(ABORT, 'no race 9 here'); END")
        c.commit()
        c.close()
        code, out, err = run("store", "--db", db,
                             write(self.path("more.odds"), [record(race=r) for r in range(2, 12)]))
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "quillora-odds: %s: storing odds: no race 9 here; nothing of this "
                              "run was stored\n" % db)
        c = sqlite3.connect(db)
        self.assertEqual(c.execute("SELECT count(*) FROM races").fetchone(), (1,))
        self.assertEqual(c.execute("SELECT count(*) FROM quinella").fetchone(), (153,))

    def test_a_file_of_another_kind_or_a_newer_schema_is_refused_untouched(self):
        db = self.path("ours.sqlite")
        run("store", "--db", db, write(self.path("a.odds"), [record()]))
        newer = self.path("newer.sqlite")
        shutil.copy(db, newer)
        c = sqlite3.connect(newer)
        c.execute("PRAGMA user_version = 2")
        c.close()
        foreign = self.path("foreign.sqlite")
        c = sqlite3.connect(foreign)
        c.execute("CREATE TABLE races (x)")
        c.execute("INSERT INTO races VALUES (1)")
        c.commit()
        c.close()
        text = write(self.path("notes.txt"), [b"SQLite format 3 is not what this is\n" * 40])
        cases = [
            (newer, "made by a newer quillora-odds (schema version 2; this one knows 1); "
                    "left untouched"),
            (foreign, "not a quillora-odds database; left untouched"),
            (text, "not an SQLite database; left untouched"),
        ]
        for path, why in cases:
            with self.subTest(path=os.path.basename(path)):
                before = file_state(path)
                code, out, err = run("store", "--db", path, self.path("a.odds"))
                self.assertEqual((code, out), (1, ""))
                self.assertEqual(err, "quillora-odds: %s: %s\n" % (path, why))
                self.assertEqual(file_state(path), before)

    def test_races_of_two_years_are_kept_apart(self):
        db = self.path("odds.sqlite")
        check_two_years(self, db, lambda sql: sqlite3.connect(db).execute(sql).fetchall())

    def test_conflicts_anywhere_in_the_record(self):
        check_conflicts(self, self.path("odds.sqlite"))

    def test_chosen_races_are_read_by_the_indexes(self):
        p = subprocess.run([READ_CHECK, self.path("odds.sqlite"), nakayama()[0]],
                           capture_output=True, timeout=120)
        self.assertEqual((p.returncode, p.stderr.decode()), (0, ""))

    def test_a_new_file_of_a_failed_run_is_not_left_behind(self):
        db = self.path("odds.sqlite")
        p = start("store", "--db", db, write(self.path("a.odds"), many(200)),
                  preexec_fn=limited(64 << 10))
        out, err = p.communicate(timeout=120)
        self.assertEqual((p.returncode, out), (1, b""))
        self.assertIn(b"nothing of this run was stored", err)
        self.assertEqual(os.listdir(self.dir), ["a.odds"])

    def test_a_failed_store_leaves_what_another_stored(self):
        # The failing run makes the file and holds it; the other opens it
        # and waits; the first fails and removes the file it made. The one
        # that waited must store into a file that stays, not into the one
        # removed.
        for limit in (64 << 10,):
            with self.subTest(limit=limit):
                db = self.path("odds%d.sqlite" % limit)
                first = start("store", "--db", db, "-", stdin=subprocess.PIPE,
                              preexec_fn=limited(limit))
                wait_until(lambda: os.path.exists(db), "the first store to make the file")
                second = start("store", "--db", db, write(self.path("b.odds"), series()))
                wait_for_line(second, "waiting for another program that is writing to it")
                first.stdin.write(b"".join(many(200, base_race=40)))
                first.stdin.close()
                self.assertEqual(first.wait(120), 1)
                self.assertIn(b"nothing of this run was stored", first.stderr.read())
                first.stderr.close()
                out, err = second.communicate(timeout=120)
                self.assertEqual((second.returncode, out.decode(), err),
                                 (0, db + ": 48 snapshots read, 48 new, 0 stored before\n", b""))
                c = sqlite3.connect(db)
                self.assertEqual(c.execute("SELECT count(*) FROM snapshots").fetchone(), (48,))
                self.assertEqual(c.execute("PRAGMA integrity_check").fetchone(), ("ok",))
                c.close()

    def test_stores_behind_another_writer_wait_their_turn(self):
        db = self.path("odds.sqlite")
        h = holder(db)
        wait_until(lambda: os.path.exists(db), "the holder to make the file")
        # Overlapping inputs: each store's races 1-12, and a day of its own.
        inputs = [write(self.path("s%d.odds" % k), series(races=12, snapshots=2) +
                        [record(day=k + 2, race=r) for r in range(1, 4)]) for k in range(8)]
        waiting = [start("store", "--db", db, f) for f in inputs]
        for p in waiting:
            wait_for_line(p, "waiting for another program that is writing to it")
        given_up = start("store", "--db", db, "--wait", "0.2", inputs[0])
        out, err = given_up.communicate(timeout=120)
        self.assertEqual((given_up.returncode, out), (1, b""))
        self.assertRegex(err.decode(), r"another program kept writing to it; gave up waiting "
                                       r"after \d+ s \(see --wait\)")
        h.stdin.write(record(race=20))
        h.stdin.close()
        self.assertEqual(h.wait(120), 0)
        for p in waiting:
            out, err = p.communicate(timeout=120)
            self.assertEqual(p.returncode, 0, err)
            self.assertRegex(out.decode(), r": 27 snapshots read, \d+ new, \d+ stored before\n$")
        c = sqlite3.connect(db)
        self.assertEqual(c.execute("SELECT count(*) FROM snapshots").fetchone(), (1 + 24 + 8 * 3,))

    def test_what_is_not_a_regular_file_is_refused(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        folder = self.path("folder")
        os.mkdir(folder)
        a = write(self.path("a.odds"), [record()])
        for target in (fifo, folder, "/dev/null", "/dev/full"):
            with self.subTest(target=target):
                journal_before = os.path.exists(target + "-journal")
                code, out, err = run("store", "--db", target, a)
                self.assertEqual((code, out), (1, ""))
                self.assertEqual(err, "quillora-odds: %s: not a regular file; left untouched\n"
                                 % target)
                self.assertEqual(os.path.exists(target + "-journal"), journal_before)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.odds", "fifo", "folder"])

    def test_a_full_standard_output_after_the_commit_says_the_data_is_stored(self):
        db = self.path("odds.sqlite")
        with open("/dev/full", "wb") as full:
            p = start("store", "--db", db, write(self.path("a.odds"), [record()]), stdout=full)
            _, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 1)
        self.assertIn("standard output: write failed; the snapshots were stored: %s: 1 snapshot "
                      "read, 1 new" % db, err.decode())
        self.assertEqual(sqlite3.connect(db).execute("SELECT count(*) FROM snapshots")
                         .fetchone(), (1,))

    def test_more_races_than_the_cache_holds(self):
        db = self.path("odds.sqlite")
        # 5,000 races, more than the run keeps ids of, then each again with a
        # later snapshot in the same run: the database finds their ids.
        recs = [record(meeting=1 + i // 500, day=1 + i // 50 % 10, race=1 + i % 50)
                for i in range(5000)]
        later = [record(meeting=1 + i // 500, day=1 + i // 50 % 10, race=1 + i % 50,
                        announced=1000) for i in range(5000)]
        code, out, err = run("store", "--db", db, write(self.path("a.odds"), recs + later))
        self.assertEqual((code, out, err),
                         (0, db + ": 10000 snapshots read, 10000 new, 0 stored before\n", ""))
        c = sqlite3.connect(db)
        self.assertEqual(c.execute("SELECT count(*), count(DISTINCT race_id) FROM snapshots")
                         .fetchone(), (10000, 5000))
        self.assertEqual(c.execute("SELECT count(*) FROM races").fetchone(), (5000,))

    def test_a_new_file_is_not_left_behind_when_nothing_could_be_made(self):
        missing = os.path.join(self.path("no-such-folder"), "odds.sqlite")
        code, out, err = run("store", "--db", missing, write(self.path("a.odds"), [record()]))
        self.assertEqual((code, out), (1, ""))
        self.assertIn("quillora-odds: %s: No such file or directory" % missing, err)
        self.assertFalse(os.path.exists(os.path.dirname(missing)))


class HistoryFromTheDatabase(Tmp):
    def test_the_same_output_as_from_the_files(self):
        db = self.path("odds.sqlite")
        files = nakayama() + [os.path.join(SRC, "samples", "tokyo-20261107.odds")]
        self.assertEqual(run("store", "--db", db, *files)[0], 0)
        for args in (["--race", "10"], ["--format", "json"], ["--format", "csv", "--kind", "win"],
                     ["--format", "jsonl", "--threshold", "5"]):
            with self.subTest(args=args):
                from_files = run("history", *args, *files)
                self.assertEqual(from_files[0], 0, from_files[2])
                self.assertGreater(len(from_files[1]), 1000)
                self.assertEqual(run("history", "--db", db, *args), from_files)

    def test_names_of_every_kind_come_back_as_the_files_gave_them(self):
        db = self.path("odds.sqlite")
        # A Shift_JIS name (中山 as Windows writes it), one with a quote and
        # a backslash, one with a control character.
        names = [os.path.join(os.fsencode(self.dir), n) for n in
                 (b"\x92\x86\x8eR.odds", b'say "no\\w".odds', b"bell\x07.odds")]
        for k, name in enumerate(names):
            with open(name, "wb") as f:
                f.write(record(race=k + 1))
        code, out, err = run("store", "--db", db, *names)
        self.assertEqual((code, err), (0, ""), out)
        self.assertEqual(
            [row[0] for row in sqlite3.connect(db).execute(
                "SELECT file FROM snapshots ORDER BY snapshot_id")],
            [os.path.join(self.dir, n) for n in ("中山.odds", 'say "no\\w".odds', "bell\x07.odds")])
        for args in (["--format", "json"], ["--format", "csv"]):
            with self.subTest(args=args):
                self.assertEqual(run("history", "--db", db, *args), run("history", *args, *names))

    def test_stored_snapshots_and_new_files_together(self):
        db = self.path("odds.sqlite")
        files = nakayama()
        run("store", "--db", db, *files[:3])
        self.assertEqual(run("history", "--db", db, "--format", "json", *files[2:]),
                         run("history", "--format", "json", *files))

    def test_a_snapshot_the_database_spoilt_is_named_and_the_rest_shown(self):
        db = self.path("odds.sqlite")
        files = nakayama()
        run("store", "--db", db, *files)
        c = sqlite3.connect(db)
        c.execute("UPDATE snapshots SET raw = substr(raw, 1, 1000) WHERE snapshot_id = 5")
        c.commit()
        c.close()
        code, out, err = run("history", "--db", db, "--race", "0", "--kind", "win")
        self.assertEqual(code, 1)
        self.assertEqual(err, "quillora-odds: %s: snapshot 5: its record is 1000 bytes, not 1227; "
                              "it is left out\n" % db)
        self.assertIn("snapshots", out.splitlines()[0])

    def test_what_cannot_be_read_is_refused_and_left_as_it_is(self):
        db = self.path("foreign.sqlite")
        c = sqlite3.connect(db)
        c.execute("CREATE TABLE t (x)")
        c.close()
        empty = self.path("empty.sqlite")
        open(empty, "wb").close()
        before = file_state(db)
        for path, why in ((db, "not a quillora-odds database; left untouched"),
                          (empty, "holds no snapshots yet"),
                          (self.path("missing.sqlite"), "No such file or directory")):
            with self.subTest(path=os.path.basename(path)):
                self.assertEqual(run("history", "--db", path),
                                 (1, "", "quillora-odds: %s: %s\n" % (path, why)))
        self.assertEqual(file_state(db), before)
        self.assertFalse(os.path.exists(self.path("missing.sqlite")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
