#!/usr/bin/env python3
"""quillora-odds store and history --db against a real SQLite file and a real
PostgreSQL server that this test starts for itself in a temporary folder
(initdb and pg_ctl, a Unix socket there and no TCP; as an unprivileged user
when run as root). The PostgreSQL tests are skipped, saying why, only where
the server's programs are not installed.

Usage: store_test.py TOOL SOURCE_DIR READ_CHECK"""

import glob
import json
import os
import re
import resource
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zipfile

TOOL, SRC, READ_CHECK = (os.path.abspath(a) for a in sys.argv[1:4])
sys.path.insert(0, os.path.join(SRC, "tests", "support"))
import pg_server  # noqa: E402  (the PostgreSQL server the tests share)
from pg_server import PG, SHORT, psql  # noqa: E402


def field(text, width):
    b = text.encode("ascii") if isinstance(text, str) else text
    assert len(b) <= width, (b, width)
    return b + b" " * (width - len(b))


def num(n, width):
    return ("%0*d" % (width, n)).encode("ascii")


def odds_field(v, width):
    """An int is odds in tenths, right-aligned; bytes are the field as they stand."""
    if isinstance(v, bytes):
        return field(v, width)
    return ("%*d" % (width, v)).encode("ascii")


def record(course=4, meeting=5, day=1, race=11, date=(2026, 11, 7), kind=b"1", announced=947,
           entered=18, scratched=0, win=None, bracket=None, quinella=None, created=20261107):
    win = win or [20 + 10 * h for h in range(18)]
    bracket = bracket or [100 + k for k in range(36)]
    quinella = quinella or [1000 + k for k in range(153)]
    b = (num(course, 2) + b"ab12" + num(meeting, 2) + num(day, 2) + num(race, 2) +
         num(date[0], 4) + num(date[1], 2) + num(date[2], 2) + kind + num(announced, 4) +
         num(entered, 2) + num(scratched, 2) +
         b"".join(odds_field(v, 5) for v in win) +
         b"".join(odds_field(v, 5) for v in bracket) +
         b"".join(odds_field(v, 6) for v in quinella) + num(created, 8))
    assert len(b) == 1225, len(b)
    return b + b"\r\n"


def series(races=12, snapshots=4, course=4, date=(2026, 11, 7)):
    """Snapshots of a morning: every race every ten minutes, every horse
    drifting out but horse 3, backed hard before the last snapshot; horse 5
    scratched from the third on."""
    out = []
    for k in range(snapshots):
        for r in range(1, races + 1):
            win = [300 + 17 * h + 5 * k for h in range(18)]
            if k == snapshots - 1:
                win[2] = 200
            if k >= 2:
                win[4] = b"-"
            out.append(record(course=course, race=r, date=date, announced=900 + 10 * k,
                              win=win, scratched=1 if k >= 2 else 0))
    return out


def many(n, base_race=1):
    """n records of distinct snapshots, quickly made."""
    out = []
    for i in range(n):
        out.append(record(race=base_race + i % 12, meeting=1 + i // 12 % 90,
                          day=1 + i // 1080 % 9, announced=900 + i // 9720))
    return out


def run(*args, stdin=None, env=None, timeout=120):
    e = dict(os.environ)
    for k in list(e):
        if k.startswith("PG"):
            del e[k]
    if env:
        e.update(env)
    p = subprocess.run([TOOL, *args], input=stdin, capture_output=True, env=e, timeout=timeout)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def write(path, records):
    with open(path, "wb") as f:
        f.write(b"".join(records))
    return path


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


def readme_queries():
    with open(os.path.join(SRC, "README.md"), encoding="utf-8") as f:
        text = f.read()
    return re.findall(r"```sql\n(.*?)```", text, re.S)


def feed(process, records):
    """Writes the records to the process's standard input and leaves it open;
    gives up waiting after a while, so that a run that stores too slowly is
    still killed and checked rather than waited for."""
    t = threading.Thread(target=lambda: (process.stdin.write(b"".join(records)),
                                         process.stdin.flush()), daemon=True)
    t.start()
    t.join(60)


def kill_run(process):
    """Kills a run that feed left writing, as a user's kill would end it,
    and closes its standard input, which the feed may have left full."""
    process.kill()
    process.wait()
    try:
        process.stdin.close()
    except BrokenPipeError:
        pass


def norm(v):
    """A value as both engines print it: numbers as numbers, NULL as empty."""
    if v is None or v == "":
        return ""
    try:
        return float(v)
    except ValueError:
        return v


def limited(size):
    """For a child that may write files of at most size bytes: a write past
    it fails as on a full disk (the signal that would end it ignored)."""
    def apply():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return apply


def start(*args, stdin=None, stdout=subprocess.PIPE, preexec_fn=None):
    e = {k: v for k, v in os.environ.items() if not k.startswith("PG")}
    return subprocess.Popen([TOOL, *args], stdin=stdin, stdout=stdout, stderr=subprocess.PIPE,
                            env=e, preexec_fn=preexec_fn)


def wait_for_line(process, text):
    """Reads the process's standard error up to a line that holds text."""
    seen = []
    for line in iter(process.stderr.readline, b""):
        seen.append(line.decode())
        if text in seen[-1]:
            return seen
    raise AssertionError("%r never said %r: %r" % (process.args, text, seen))


def wait_until(condition, what):
    deadline = time.monotonic() + 60
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.02)


def holder(db, *extra):
    """A store that takes the database's lock and then waits for its
    standard input."""
    p = start("store", "--db", db, "-", *extra, stdin=subprocess.PIPE)
    return p


def file_state(path):
    """The bytes of a database file and the names beside it."""
    with open(path, "rb") as f:
        data = f.read()
    folder = os.path.dirname(path)
    return data, sorted(os.listdir(folder))


def check_two_years(test, db, rows):
    """The same course, meeting, day and number in two years: two races,
    each with its own snapshots, stored in runs of their own."""
    for year in (2026, 2027):
        f = write(test.path("y%d.odds" % year), [record(date=(year, 11, 7),
                                                        created=year * 10000 + 1107)])
        test.assertEqual(run("store", "--db", db, f)[0], 0)
    test.assertEqual(rows("SELECT r.race_date, s.created FROM races r JOIN snapshots s "
                          "USING (race_id) ORDER BY 1"),
                     [("2026-11-07", "2026-11-07"), ("2027-11-07", "2027-11-07")])


def check_conflicts(test, db):
    """Another record of a stored snapshot's key, differing anywhere in it
    (its first odds, or its last quinella pair only), is left out."""
    first = write(test.path("first.odds"), [record()])
    test.assertEqual(run("store", "--db", db, first)[0], 0)
    last = [1000 + k for k in range(153)]
    last[-1] = 4444
    for name, other in (("win", record(win=[999] * 18)), ("last pair", record(quinella=last))):
        with test.subTest(name):
            f = write(test.path("other.odds"), [record(race=2), other])
            code, out, err = run("store", "--db", db, f)
            test.assertEqual(code, 1)
            test.assertRegex(out, r": 2 snapshots read, [01] new, [01] stored before, 1 left out\n$")
            test.assertIn(f + ": record 2: another record of the same race, odds kind, "
                          "announcement time and creation date is stored already", err)


class Tmp(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qstore-", dir=SHORT)
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)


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


def nakayama():
    return sorted(glob.glob(os.path.join(SRC, "samples", "nakayama-2026*.odds")))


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


def setUpModule():
    pg_server.start("qpg-")


tearDownModule = pg_server.stop


class Postgres(Tmp):
    def setUp(self):
        if "skip" in PG:
            self.skipTest(PG["skip"])
        super().setUp()
        self.dbname, self.url = pg_server.new_database("t")

    def q(self, sql):
        return psql(self.dbname, sql)

    def test_store_and_store_again(self):
        s = series(races=3)
        a = write(self.path("a.odds"), s[:6])
        b = write(self.path("b.odds"), s[6:])
        self.assertEqual(run("store", "--db", self.url, a)[:2],
                         (0, self.url + ": 6 snapshots read, 6 new, 0 stored before\n"))
        self.assertEqual(run("store", "--db", self.url, b, a, b)[:2],
                         (0, self.url + ": 18 snapshots read, 6 new, 12 stored before\n"))
        self.assertEqual(self.q("SELECT count(*) FROM snapshots"), "12\n")
        self.assertEqual(self.q("SELECT count(*) FROM quinella"), "%d\n" % (12 * 153))
        self.assertEqual(self.q("SELECT value FROM quillora_meta WHERE name = 'schema_version'"),
                         "1\n")
        # Every cell as SQLite has it, the raw records alike.
        lite = self.path("odds.sqlite")
        run("store", "--db", lite, a, b)
        c = sqlite3.connect(lite)
        for table, keys in (("win", "horse"), ("bracket_quinella", "bracket_a, bracket_b"),
                            ("quinella", "horse_a, horse_b")):
            sql = ("SELECT s.announced, r.race, %s, t.odds, t.marker FROM %s t JOIN snapshots s "
                   "USING (snapshot_id) JOIN races r USING (race_id) ORDER BY 1, 2, %s"
                   % (keys.replace("horse", "t.horse").replace("bracket", "t.bracket"), table,
                      keys))
            lite_rows = [tuple(norm(v) for v in row) for row in c.execute(sql)]
            pg_rows = [tuple(norm(v) for v in line.split("|")) for line in self.q(sql).splitlines()]
            self.assertEqual(pg_rows, lite_rows, table)
        self.assertEqual(self.q("SELECT encode(raw, 'hex') FROM snapshots ORDER BY snapshot_id"),
                         "".join(r.hex() + "\n" for r in s[:6] + s[6:]))

    def test_history_reads_back_what_the_files_gave(self):
        files = nakayama()
        self.assertEqual(run("store", "--db", self.url, *files)[0], 0)
        for args in (["--format", "json"], ["--race", "3", "--kind", "quinella"]):
            with self.subTest(args=args):
                self.assertEqual(run("history", "--db", self.url, *args),
                                 run("history", *args, *files))

    def test_connection_from_the_pg_variables(self):
        a = write(self.path("a.odds"), [record()])
        env = {"PGHOST": PG["top"], "PGUSER": "postgres", "PGDATABASE": self.dbname}
        code, out, err = run("store", "--db", "postgresql://", a, env=env)
        self.assertEqual((code, out, err),
                         (0, "postgresql://: 1 snapshot read, 1 new, 0 stored before\n", ""))
        self.assertEqual(self.q("SELECT count(*) FROM win"), "18\n")

    def test_a_run_killed_midway_stores_nothing(self):
        run("store", "--db", self.url, write(self.path("first.odds"), series(races=3)))
        p = subprocess.Popen([TOOL, "store", "--db", self.url, "-"], stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        feed(p, many(1500, base_race=20))
        self.assertIsNone(p.poll())
        # The run has stored into its transaction by now: its rows wait, unseen.
        deadline = time.time() + 30
        while time.time() < deadline and self.q(
                "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'quillora-odds' "
                "AND state = 'idle in transaction'") != "1\n":
            time.sleep(0.05)
        kill_run(p)
        deadline = time.time() + 30
        while time.time() < deadline and self.q(
                "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'quillora-odds'") \
                != "0\n":
            time.sleep(0.05)
        self.assertEqual(self.q("SELECT count(*) FROM snapshots"), "12\n")
        self.assertEqual(self.q("SELECT count(*) FROM win"), "%d\n" % (12 * 18))
        self.assertEqual(self.q("SELECT count(*) FROM races"), "3\n")

    def test_tables_of_another_program_or_a_newer_schema_are_refused_untouched(self):
        a = write(self.path("a.odds"), [record()])
        self.q("CREATE TABLE races (x int); INSERT INTO races VALUES (7)")
        code, out, err = run("store", "--db", self.url, a)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "quillora-odds: %s: holds tables of the names quillora-odds uses "
                              "that it did not make; left untouched\n" % self.url)
        self.assertEqual(self.q("SELECT * FROM races"), "7\n")
        self.assertEqual(self.q("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"),
                         "1\n")
        self.q("DROP TABLE races")
        run("store", "--db", self.url, a)
        self.q("UPDATE quillora_meta SET value = '2' WHERE name = 'schema_version'")
        code, out, err = run("store", "--db", self.url, write(self.path("b.odds"),
                                                                [record(race=3)]))
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "quillora-odds: %s: made by a newer quillora-odds (schema version 2;"
                              " this one knows 1); left untouched\n" % self.url)
        self.assertEqual(self.q("SELECT count(*) FROM snapshots"), "1\n")

    def test_a_server_error_midway_stores_nothing_of_the_run(self):
        run("store", "--db", self.url, write(self.path("first.odds"), [record(race=1)]))
        self.q("CREATE FUNCTION no_race_9() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
               "IF (SELECT race FROM races JOIN snapshots USING (race_id) "
               "WHERE snapshot_id = NEW.snapshot_id) = 9 THEN "
               "RAISE EXCEPTION 'no race 9 here'; END IF; RETURN NEW; END $$; "
               "CREATE TRIGGER no_race_9 BEFORE INSERT ON quinella FOR EACH ROW "
               "EXECUTE FUNCTION no_race_9()")
        code, out, err = run("store", "--db", self.url,
                             write(self.path("more.odds"), [record(race=r) for r in range(2, 12)]))
        self.assertEqual((code, out), (1, ""))
        self.assertIn("quillora-odds: %s: storing the quinella odds: ERROR:  no race 9 here" %
                      self.url, err)
        self.assertTrue(err.endswith("; nothing of this run was stored\n"), err)
        self.assertEqual(self.q("SELECT count(*) FROM races"), "1\n")
        self.assertEqual(self.q("SELECT count(*) FROM win"), "18\n")

    def test_other_tables_of_the_database_are_no_bar(self):
        self.q("CREATE TABLE notes (x int)")
        code, out, _ = run("store", "--db", self.url, write(self.path("a.odds"), [record()]))
        self.assertEqual(code, 0)
        self.assertEqual(self.q("SELECT count(*) FROM snapshots"), "1\n")

    def test_eight_stores_at_once_into_an_empty_database(self):
        # Overlapping inputs, started together: the first makes the tables,
        # the others must see them; their races go in in other orders.
        inputs = []
        for k in range(8):
            recs = [record(race=1 + (k * 3 + r) % 12, announced=900 + 10 * (r // 12))
                    for r in range(24)] + [record(day=k + 2, race=r) for r in range(1, 4)]
            recs.reverse() if k % 2 else None
            inputs.append(write(self.path("s%d.odds" % k), recs))
        runs = [start("store", "--db", self.url, f) for f in inputs]
        news = 0
        for p in runs:
            out, err = p.communicate(timeout=120)
            self.assertEqual((p.returncode, err.decode().replace(
                "quillora-odds: %s: waiting for another program that is storing into it\n"
                % self.url, "")), (0, ""))
            news += int(re.search(r", (\d+) new,", out.decode()).group(1))
        self.assertEqual(news, 24 + 8 * 3)
        self.assertEqual(self.q("SELECT count(*), count(DISTINCT raw) FROM snapshots"),
                         "%d|%d\n" % (news, news))
        self.assertEqual(self.q("SELECT count(*) FROM races"), "%d\n" % (12 + 8 * 3))

    def test_a_store_behind_another_waits_or_gives_up_as_told(self):
        run("store", "--db", self.url, write(self.path("a.odds"), [record(race=1)]))
        h = holder(self.url)
        wait_until(lambda: self.q("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                  "AND granted") == "1\n", "the holder to take the lock")
        b = write(self.path("b.odds"), series(races=2))
        given_up = start("store", "--db", self.url, "--wait", "0.2", b)
        out, err = given_up.communicate(timeout=120)
        self.assertEqual((given_up.returncode, out), (1, b""))
        self.assertRegex(err.decode(), r"another program kept storing into it; gave up waiting "
                                       r"after \d+ s \(see --wait\)")
        waiting = start("store", "--db", self.url, b)
        wait_for_line(waiting, "waiting for another program that is storing into it")
        h.stdin.write(record(race=3))
        h.stdin.close()
        self.assertEqual(h.wait(120), 0)
        out, err = waiting.communicate(timeout=120)
        self.assertEqual((waiting.returncode, out.decode(), err),
                         (0, self.url + ": 8 snapshots read, 8 new, 0 stored before\n", b""))
        h.stdout.close()
        h.stderr.close()

    def test_identity_values_are_drawn_for_stored_rows_only(self):
        a = write(self.path("a.odds"), series(races=3))
        b = write(self.path("b.odds"), series(races=4, date=(2026, 11, 8)))
        for files, new in (([a], 12), ([a], 0), ([a, b], 16), ([b, a], 0)):
            code, out, err = run("store", "--db", self.url, *files)
            self.assertEqual(code, 0, err)
            self.assertIn(", %d new," % new, out)
        self.assertEqual(self.q("SELECT count(*) FROM snapshots"), "28\n")
        self.assertEqual(self.q("SELECT last_value FROM pg_sequences WHERE sequencename LIKE "
                                "'snapshots%' UNION ALL SELECT last_value FROM pg_sequences "
                                "WHERE sequencename LIKE 'races%'"), "28\n7\n")

    def test_a_server_failure_partway_is_told_by_its_reason(self):
        # The failure comes in the run's first batch of records, and more
        # batches follow it.
        self.q("CREATE TABLE notes (x int)")
        run("store", "--db", self.url, write(self.path("first.odds"), [record(race=1)]))
        self.q("CREATE FUNCTION no_race_9() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
               "IF (SELECT race FROM races WHERE race_id = NEW.race_id) = 9 THEN "
               "RAISE EXCEPTION E'no race\\t9 here'; END IF; RETURN NEW; END $$; "
               "CREATE TRIGGER no_race_9 BEFORE INSERT ON snapshots FOR EACH ROW "
               "EXECUTE FUNCTION no_race_9()")
        recs = [record(race=9)] + many(3000, base_race=20)
        code, out, err = run("store", "--db", self.url, write(self.path("more.odds"), recs))
        self.assertEqual((code, out), (1, ""))
        self.assertTrue(err.startswith("quillora-odds: %s: storing the snapshots: ERROR:  no "
                                       "race\\t9 here " % self.url), err)
        self.assertTrue(err.endswith("; nothing of this run was stored\n"), err)
        self.assertEqual(err.count("\n"), 1)
        self.assertEqual(self.q("SELECT count(*) FROM snapshots"), "1\n")

    def test_a_database_without_one_of_its_tables_is_refused(self):
        run("store", "--db", self.url, write(self.path("a.odds"), [record()]))
        self.q("DROP TABLE bracket_quinella")
        why = "not a whole quillora-odds database; left untouched"
        self.assertEqual(run("store", "--db", self.url, write(self.path("b.odds"),
                                                                [record(race=2)])),
                         (1, "", "quillora-odds: %s: %s\n" % (self.url, why)))
        self.assertEqual(run("history", "--db", self.url),
                         (1, "", "quillora-odds: %s: %s\n" % (self.url, why)))
        self.assertEqual(self.q("SELECT count(*) FROM snapshots"), "1\n")

    def test_a_snapshot_the_database_spoilt_is_named_by_its_id(self):
        run("store", "--db", self.url, *nakayama())
        self.q("UPDATE snapshots SET raw = substring(raw from 1 for 1000) WHERE snapshot_id = 5")
        code, out, err = run("history", "--db", self.url, "--race", "0", "--kind", "win")
        self.assertEqual(code, 1)
        self.assertEqual(err, "quillora-odds: %s: snapshot 5: its record is 1000 bytes, not "
                              "1227; it is left out\n" % self.url)

    def test_a_server_that_stops_answering_ends_the_run(self):
        url = self.url + "&connect_timeout=1"
        p = start("store", "--db", url, "-", stdin=subprocess.PIPE)
        # The run's own server process, once the run waits for its input.
        def backend():
            return self.q("SELECT pid FROM pg_stat_activity WHERE application_name = "
                          "'quillora-odds' AND state = 'idle in transaction'").strip()
        wait_until(backend, "the run to begin its transaction")
        pid = int(backend())
        os.kill(pid, signal.SIGSTOP)
        try:
            p.stdin.write(record())
            p.stdin.close()
            p.wait(60)
            out, err = p.stdout.read(), p.stderr.read()
        finally:
            os.kill(pid, signal.SIGCONT)
        self.assertEqual((p.returncode, out), (1, b""))
        self.assertIn("%s: the server has not answered for 3 s; the run is given up" % url,
                      err.decode())
        # Nothing of the run stayed, not even the tables it made.
        self.assertEqual(self.q("SELECT count(*) FROM pg_tables WHERE tablename = 'snapshots'"),
                         "0\n")

    def test_passwords_in_every_form_are_not_repeated(self):
        host = PG["top"]
        a = write(self.path("a.odds"), [record()])
        cases = [
            ("postgresql://postgres:se/cret@/nosuchdb?host=%s" % host, "percent-encoded"),
            ("postgresql://postgres:se?cret@/nosuchdb?host=%s" % host, "percent-encoded"),
            ("postgresql://postgres:s3cret@/nosuchdb?host=%s" % host, "does not exist"),
            ("postgresql:///nosuchdb?host=%s&user=postgres&%%70assword=s3cret" % host,
             "does not exist"),
            ("postgresql:///nosuchdb?host=%s&user=postgres&password=s3cret" % host,
             "does not exist"),
            ("postgresql:///nosuchdb?host=%s&user=postgres&password=" % host, "does not exist"),
            ("host=%s dbname=nosuchdb user=postgres password=s3cret" % host, "does not exist"),
        ]
        for url, why in cases:
            with self.subTest(url=url):
                p = subprocess.run([TOOL, "store", "--db", url, a], capture_output=True,
                                   cwd=self.dir, timeout=60)
                err = p.stderr.decode()
                self.assertEqual((p.returncode, p.stdout), (1, b""))
                self.assertIn(why, err)
                self.assertIn("***", err)
                for secret in ("cret", "s3cret", "se/", "se?"):
                    self.assertNotIn(secret, err)
        self.assertEqual(os.listdir(self.dir), ["a.odds"])

    def test_chosen_races_are_read(self):
        p = subprocess.run([READ_CHECK, self.url, nakayama()[0]], capture_output=True,
                           timeout=120)
        self.assertEqual((p.returncode, p.stderr.decode()), (0, ""))

    def test_races_of_two_years_are_kept_apart(self):
        check_two_years(self, self.url, lambda sql: [tuple(l.split("|"))
                                                     for l in self.q(sql).splitlines()])

    def test_another_record_of_the_same_snapshot_is_left_out(self):
        check_conflicts(self, self.url)

    def test_a_password_in_the_url_is_not_repeated(self):
        url = "postgresql://postgres:s3cret@/nosuchdb?host=%s" % PG["top"]
        code, out, err = run("store", "--db", url, write(self.path("a.odds"), [record()]))
        self.assertEqual((code, out), (1, ""))
        self.assertNotIn("s3cret", err)
        self.assertIn("postgresql://postgres:***@/nosuchdb", err)
        self.assertIn('database "nosuchdb" does not exist', err)


class Unreachable(Tmp):
    """Servers that are not there, refuse, or never answer: exit 1 with the
    reason, quickly."""

    def test_no_server_on_the_socket(self):
        url = "postgresql:///odds?host=%s" % self.dir
        start = time.monotonic()
        code, out, err = run("store", "--db", url, write(self.path("a.odds"), [record()]),
                             timeout=30)
        self.assertLess(time.monotonic() - start, 5)
        self.assertEqual((code, out), (1, ""))
        self.assertRegex(err, r"^quillora-odds: postgresql:///odds\?host=%s: connection to server "
                              r"on socket .* failed: No such file or directory" % re.escape(self.dir))

    def test_refused_role(self):
        if "skip" in PG:
            self.skipTest(PG["skip"])
        url = "postgresql://nosuchrole@/postgres?host=%s" % PG["top"]
        code, out, err = run("store", "--db", url, write(self.path("a.odds"), [record()]))
        self.assertEqual((code, out), (1, ""))
        self.assertIn('role "nosuchrole" does not exist', err)

    def test_a_server_that_never_answers_times_out(self):
        # A socket that takes the connection and says nothing.
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(os.path.join(self.dir, ".s.PGSQL.5432"))
        listener.listen(4)
        self.addCleanup(listener.close)
        a = write(self.path("a.odds"), [record()])
        for how, url, env in (
                ("in the URL", "postgresql:///odds?host=%s&connect_timeout=2" % self.dir, None),
                ("from PGCONNECT_TIMEOUT", "postgresql:///odds?host=%s" % self.dir,
                 {"PGCONNECT_TIMEOUT": "2"})):
            with self.subTest(how):
                start = time.monotonic()
                code, out, err = run("store", "--db", url, a, env=env, timeout=30)
                took = time.monotonic() - start
                self.assertEqual((code, out), (1, ""))
                self.assertIn("timeout expired", err)
                self.assertLess(took, 6)


class ReadmeQueries(Tmp):
    """The README's SQL, on the samples' morning, gives on SQLite and on
    PostgreSQL the rows that history finds in the files themselves."""

    def expected(self, files):
        code, out, err = run("history", "--format", "json", "--kind", "win", *files)
        self.assertEqual(code, 0, err)
        falls, horse = [], []
        for race in json.loads(out)["races"]:
            if race["date"] != "2026-11-14":
                continue
            times = [s["announced"] for s in race["snapshots"]]
            for line in race["win"]:
                v = line["values"]
                for k in range(1, len(v)):
                    if v[k - 1] and v[k] and 0 < v[k] < v[k - 1]:
                        falls.append((race["course"]["name"], race["race"], line["first"],
                                      times[k], v[k - 1], v[k],
                                      round(100 * (v[k - 1] - v[k]) / v[k - 1], 1)))
                if race["course"]["name"] == "中山" and race["race"] == 11 and line["first"] == 3:
                    horse = [("advance", t, val, m) for t, val, m in
                             zip(times, v, line["markers"])]
        falls.sort(key=lambda f: (-f[6], f[0], f[1], f[2]))
        return [falls[:10], horse]

    def test_the_same_rows_on_both(self):
        queries = readme_queries()
        self.assertEqual(len(queries), 2, "the README shows two queries")
        files = sorted(glob.glob(os.path.join(SRC, "samples", "nakayama-2026*.odds")))
        self.assertGreaterEqual(len(files), 3)
        expected = [[tuple(norm(v) for v in row) for row in rows]
                    for rows in self.expected(files)]
        self.assertEqual(len(expected[0]), 10)
        self.assertIn("scratched", [row[3] for row in expected[1]])
        lite = self.path("odds.sqlite")
        self.assertEqual(run("store", "--db", lite, *files)[0], 0)
        c = sqlite3.connect(lite)
        for q, rows in zip(queries, expected):
            self.assertEqual([tuple(norm(v) for v in row) for row in c.execute(q)], rows)
        if "skip" in PG:
            self.skipTest(PG["skip"])
        dbname, url = pg_server.new_database("readme")
        self.assertEqual(run("store", "--db", url, *files)[0], 0)
        for q, rows in zip(queries, expected):
            got = [tuple(norm(v) for v in line.split("|")) for line in psql(dbname, q).splitlines()]
            self.assertEqual(got, rows)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
