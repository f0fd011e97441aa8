#!/usr/bin/env python3
"""quillora-odds watch on real folders followed through inotify, into a real
SQLite file and a PostgreSQL server this test starts for itself (initdb and
pg_ctl in a temporary folder, a Unix socket and no TCP, as an unprivileged
user when run as root); the alert rules at their boundaries; movers; --at.

Usage: watch_test.py TOOL SOURCE_DIR GENERATOR"""

import csv
import json
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL, SRC, GEN = sys.argv[1:4]
sys.path.insert(0, os.path.join(SRC, "tests", "support"))
import pg_server  # noqa: E402  (the PostgreSQL server, started for the tests that need it)
from pg_server import LONG, PG, SHORT, psql  # noqa: E402


def num(n, width):
    return ("%0*d" % (width, n)).encode("ascii")


def odds_field(v, width):
    if isinstance(v, bytes):
        return v + b" " * (width - len(v))
    return ("%*d" % (width, v)).encode("ascii")


def record(race=11, announced=900, win=None, course=4, meeting=5, day=1, date=(2026, 11, 7),
           entered=18, scratched=0, kind=b"1", created=20261107, quinella=None):
    """A record of the format; win odds in tenths, 18 of them; quinella odds
    in tenths, 153 of them, (1, 2), (1, 3) .. (17, 18)."""
    win = win or [30 + 10 * h for h in range(18)]
    quinella = quinella or [1000 + k for k in range(153)]
    b = (num(course, 2) + b"ab12" + num(meeting, 2) + num(day, 2) + num(race, 2) +
         num(date[0], 4) + num(date[1], 2) + num(date[2], 2) + kind + num(announced, 4) +
         num(entered, 2) + num(scratched, 2) +
         b"".join(odds_field(v, 5) for v in win) +
         b"".join(odds_field(100 + k, 5) for k in range(36)) +
         b"".join(odds_field(v, 6) for v in quinella) + num(created, 8))
    assert len(b) == 1225
    return b + b"\r\n"


def morning(races=3, snapshots=3, fall_at=None):
    """Snapshots every ten minutes from 9:00; horse 3 of each race falls from
    20.0 to 12.0 (40 %) at snapshot fall_at (the last by default)."""
    fall_at = snapshots - 1 if fall_at is None else fall_at
    out = []
    for k in range(snapshots):
        recs = []
        for r in range(1, races + 1):
            win = [30 + 10 * h for h in range(18)]
            win[2] = 120 if k >= fall_at else 200
            recs.append(record(race=r, announced=900 + 10 * k, win=win))
        out.append(recs)
    return out


def env_without_pg():
    e = dict(os.environ)
    for k in list(e):
        if k.startswith("PG"):
            del e[k]
    return e


def run(*args, timeout=LONG):
    p = subprocess.run([TOOL, *args], capture_output=True, env=env_without_pg(), timeout=timeout)
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def events(text):
    return [json.loads(l) for l in text.splitlines() if l]


class Watch:
    """A watch running in the background, its events read as they come."""

    def __init__(self, *args):
        self.p = subprocess.Popen([TOOL, "watch", *args], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env=env_without_pg())
        self.events = []
        self.cond = threading.Condition()
        self.err = b""
        self.readers = [threading.Thread(target=self._read, daemon=True),
                        threading.Thread(target=self._read_err, daemon=True)]
        for t in self.readers:
            t.start()

    def _read(self):
        for line in self.p.stdout:
            with self.cond:
                self.events.append(json.loads(line))
                self.cond.notify_all()

    def _read_err(self):
        for line in self.p.stderr:
            with self.cond:
                self.err += line
                self.cond.notify_all()
    def said(self, text):
        """Waits until the watch has said `text` on its standard error."""
        deadline = time.monotonic() + LONG
        with self.cond:
            while text.encode() not in self.err:
                left = deadline - time.monotonic()
                if left <= 0 or self.p.poll() is not None and text.encode() not in self.err:
                    raise AssertionError("%r: not said; stderr %r" % (text, self.err))
                self.cond.wait(min(left, 0.5))

    def wait_for(self, pred, what):
        deadline = time.monotonic() + LONG
        with self.cond:
            while not pred(self.events):
                left = deadline - time.monotonic()
                if left <= 0 or self.p.poll() is not None and not pred(self.events):
                    if self.p.poll() is not None:
                        # What it wrote before it ended may still be on its way.
                        self.cond.wait(1)
                        if pred(self.events):
                            return
                    raise AssertionError("%s: not seen; events %r, stderr %r" %
                                         (what, self.events, self.err))
                self.cond.wait(min(left, 0.5))

    def ready(self):
        self.wait_for(lambda ev: any(e["event"] == "watching" for e in ev), "watching")
        return self

    def files_done(self, n):
        self.wait_for(lambda ev: len([e for e in ev if e["event"] in ("file", "refused")]) >= n,
                      "%d files" % n)

    def of(self, kind):
        with self.cond:
            return [e for e in self.events if e["event"] == kind]

    def stop(self, sig=signal.SIGTERM):
        if self.p.poll() is None:
            self.p.send_signal(sig)
        code = self.p.wait(LONG)
        # What it wrote last is read once the readers see the pipes end.
        for t in self.readers:
            t.join(LONG)
        return code

    def kill(self):
        self.p.kill()
        self.p.wait(LONG)


def alert_keys(evs):
    return sorted((e["race"], e["table"], e["first"], e["announced"]) for e in evs
                  if e["event"] == "alert")


def put(path, records, pieces=1, via_rename=True):
    """Writes a file as downloaders do: in pieces into a part file, renamed
    into place; or in pieces into the file itself, closed once at the end."""
    data = b"".join(records)
    target = path + ".part" if via_rename else path
    with open(target, "wb") as f:
        step = max(1, len(data) // pieces)
        for k in range(0, len(data), step):
            f.write(data[k:k + step])
            f.flush()
            os.fsync(f.fileno())
    if via_rename:
        os.rename(target, path)


def wait_until(pred, what):
    deadline = time.monotonic() + LONG
    while not pred():
        if time.monotonic() > deadline:
            raise AssertionError(what + ": not seen")
        time.sleep(0.01)


class Tmp(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = os.path.join(self.tmp.name, "live")
        os.mkdir(self.dir)
        self.db = os.path.join(self.tmp.name, "day.sqlite")
        self.watches = []

    def tearDown(self):
        for w in self.watches:
            if w.p.poll() is None:
                w.kill()
        self.tmp.cleanup()

    def watch(self, *args, db=None):
        w = Watch("--db", db or self.db, *args, self.dir)
        self.watches.append(w)
        return w

    def count(self, sql):
        c = sqlite3.connect(self.db)
        try:
            return c.execute(sql).fetchone()[0]
        finally:
            c.close()


class Folders(Tmp):
    def test_a_file_written_in_pieces_is_taken_once_whole(self):
        w = self.watch().ready()
        m = morning(races=3, snapshots=2)
        put(os.path.join(self.dir, "0900.odds"), m[0], pieces=7)
        # Written in pieces into its own name and closed once.
        put(os.path.join(self.dir, "0910.odds"), m[1], pieces=5, via_rename=False)
        w.files_done(2)
        self.assertEqual(w.of("refused"), [])
        self.assertEqual(len(w.of("stored")), 6)
        self.assertEqual([e["announced"] for e in w.of("stored")], ["09:00"] * 3 + ["09:10"] * 3)
        self.assertEqual(len(w.of("alert")), 3)
        self.assertEqual({e["first"] for e in w.of("alert")}, {3})
        self.assertEqual(w.stop(), 3)
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 6)

    def test_a_cut_file_is_refused_whole_then_taken_when_rewritten(self):
        w = self.watch().ready()
        recs = morning(races=3, snapshots=1)[0]
        path = os.path.join(self.dir, "0900.odds")
        with open(path, "wb") as f:
            f.write(b"".join(recs)[:-600])
        w.files_done(1)
        self.assertEqual(len(w.of("refused")), 1, w.events)
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 0)
        put(path, recs)
        w.files_done(2)
        self.assertEqual(len(w.of("stored")), 3)
        self.assertEqual(w.stop(), 0)

    def test_a_rewrite_with_new_content_is_a_new_snapshot(self):
        w = self.watch().ready()
        m = morning(races=2, snapshots=2)
        path = os.path.join(self.dir, "latest.odds")
        put(path, m[0], via_rename=False)
        w.files_done(1)
        # The same content again stores nothing; the next snapshot does.
        put(path, m[0], via_rename=False)
        w.files_done(2)
        put(path, m[1], via_rename=False)
        w.files_done(3)
        files = w.of("file")
        self.assertEqual([(f["new"], f["stored_before"]) for f in files], [(2, 0), (0, 2), (2, 0)])
        self.assertEqual(len(w.of("alert")), 2)
        w.stop()

    def test_a_folder_made_later_is_followed(self):
        w = self.watch().ready()
        sub = os.path.join(self.dir, "tokyo", "day1")
        os.makedirs(sub)
        # A file landing at once in the new folder may come before its watch.
        put(os.path.join(sub, "0900.odds"), morning(1, 1)[0])
        w.files_done(1)
        put(os.path.join(sub, "0910.odds"), [record(race=1, announced=910)])
        w.files_done(2)
        self.assertEqual(len(w.of("stored")), 2)
        w.stop()

    def test_names_of_files_being_written_are_left_alone(self):
        w = self.watch().ready()
        for name in (".0900.odds", "0900.odds.part", "0900.odds.tmp", "0900.odds~"):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(b"\0" * 10)
        put(os.path.join(self.dir, "0900.odds"), morning(1, 1)[0])
        w.files_done(1)
        self.assertEqual([e["event"] for e in w.events], ["watching", "stored", "file"])
        w.stop()


class Restart(Tmp):
    def test_catching_up_alerts_only_what_came_while_none_ran(self):
        m = morning(races=2, snapshots=4, fall_at=1)
        put(os.path.join(self.dir, "0900.odds"), m[0])
        put(os.path.join(self.dir, "0910.odds"), m[1])
        # What lay there before the first start: stored, no alert.
        w = self.watch().ready()
        self.assertEqual(len(w.of("stored")), 4)
        self.assertEqual(w.of("alert"), [])
        self.assertEqual(w.stop(), 0)
        # Horse 3 comes back up and falls again while no watch runs.
        m[2][0] = record(race=1, announced=920, win=[30 + 10 * h if h != 2 else 200
                                                     for h in range(18)])
        put(os.path.join(self.dir, "0920.odds"), m[2])
        put(os.path.join(self.dir, "0930.odds"), m[3])
        w = self.watch().ready()
        self.assertEqual(len(w.of("stored")), 4)
        self.assertEqual([(e["race"], e["announced"]) for e in w.of("alert")], [(1, "09:30")])
        self.assertEqual(w.stop(), 3)
        # Started again, nothing: no file is read again.
        w = self.watch().ready()
        self.assertEqual([e["event"] for e in w.events], ["watching"])
        self.assertEqual(w.stop(), 0)
        # --alert-existing gives what was never given, once.
        code, out, err = run("watch", "--db", self.db, "--once", "--alert-existing", self.dir)
        self.assertEqual((code, err), (3, ""))
        self.assertEqual([(e["race"], e["announced"]) for e in events(out) if
                          e["event"] == "alert"], [(1, "09:10"), (2, "09:10")])
        code, out, err = run("watch", "--db", self.db, "--once", "--alert-existing", self.dir)
        self.assertEqual((code, [e["event"] for e in events(out)]), (0, ["file"] * 4))

    def hold_lock(self):
        """Another writer holding the database, so that the watch's store
        waits inside its transaction."""
        c = sqlite3.connect(self.db, isolation_level=None)
        c.execute("BEGIN IMMEDIATE")
        return c

    def test_kill_9_during_a_store_and_a_restart(self):
        m = morning(races=3, snapshots=3)
        w = self.watch().ready()
        put(os.path.join(self.dir, "0900.odds"), m[0])
        put(os.path.join(self.dir, "0910.odds"), m[1])
        w.files_done(2)
        lock = self.hold_lock()
        put(os.path.join(self.dir, "0920.odds"), m[2])
        # The store waits for the lock within its transaction.
        w.said("waiting for another program that is writing to it")
        w.kill()
        lock.rollback()
        lock.close()
        first = list(w.events)
        w = self.watch().ready()
        both = first + w.events
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 9)
        self.assertEqual(len([e for e in both if e["event"] == "stored"]), 9)
        keys = alert_keys(both)
        self.assertEqual(keys, sorted(set(keys)))
        self.assertEqual(len(keys), 3)
        self.assertEqual(self.count("SELECT count(*) FROM watch_alerts"), 3)
        self.assertEqual(w.stop(), 3)

    def test_kill_9_amid_the_writes_of_a_large_file(self):
        # A file of many snapshots, killed once its journal shows writing:
        # whatever the moment, nothing is lost, doubled or given twice.
        recs = [record(race=1 + k % 12, meeting=1 + k // 12 % 90, day=1 + k // 1080, announced=900)
                for k in range(1500)]
        w = self.watch().ready()
        put(os.path.join(self.dir, "season.odds"), recs)
        wait_until(lambda: os.path.exists(self.db + "-journal") or w.of("file"), "writing")
        w.kill()
        first = list(w.events)
        w = self.watch().ready()
        stored = [e for e in first + w.events if e["event"] == "stored"]
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 1500)
        self.assertEqual(self.count("SELECT count(*) FROM win"), 1500 * 18)
        self.assertEqual(len(stored), 1500)
        w.stop()

    def test_sigterm_mid_store_completes_it_then_stops(self):
        w = self.watch().ready()
        m = morning(races=2, snapshots=2)
        put(os.path.join(self.dir, "0900.odds"), m[0])
        w.files_done(1)
        lock = self.hold_lock()
        put(os.path.join(self.dir, "0910.odds"), m[1])
        w.said("waiting for another program that is writing to it")
        w.p.send_signal(signal.SIGTERM)
        lock.rollback()
        lock.close()
        self.assertEqual(w.p.wait(LONG), 3)
        w.files_done(2)
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 4)
        self.assertEqual(len(w.of("alert")), 2)

    def test_a_newer_version_of_the_watch_tables_is_refused(self):
        self.assertEqual(run("watch", "--db", self.db, "--once", self.dir)[0], 0)
        c = sqlite3.connect(self.db)
        c.execute("UPDATE watch_meta SET value = '9' WHERE name = 'schema_version'")
        c.commit()
        c.close()
        code, out, err = run("watch", "--db", self.db, "--once", self.dir)
        self.assertEqual((code, out), (1, ""))
        self.assertIn("newer quillora-odds (version 9", err)

    def test_a_database_of_store_alone_gains_the_watch_tables(self):
        path = os.path.join(self.tmp.name, "a.odds")
        put(path, morning(1, 1)[0])
        self.assertEqual(run("store", "--db", self.db, path)[0], 0)
        self.assertEqual(run("watch", "--db", self.db, "--once", self.dir)[0], 0)
        self.assertEqual(self.count("SELECT value FROM watch_meta"), "1")
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 1)
        # store and history go on as before.
        self.assertEqual(run("store", "--db", self.db, path)[0], 0)
        self.assertEqual(run("history", "--db", self.db, "--format", "json")[0], 0)


class Before(Tmp):
    """The snapshot an alert is measured from is the newest before it in the
    history's order, whatever the order the files landed in."""

    def odds_before(self, snapshots):
        """Lands each (kind, announced, created) in a file of its own, each
        once the one before was told, horse 3 half as long each time; for
        each file, the odds_before of its alert on horse 3, or None."""
        w = self.watch().ready()
        for k, (kind, announced, created) in enumerate(snapshots):
            win = [30 + 10 * h for h in range(18)]
            win[2] = 9000 >> k
            put(os.path.join(self.dir, "%d.odds" % k),
                [record(race=1, kind=kind, announced=announced, created=created, win=win)])
            w.files_done(k + 1)
        w.stop()
        got, alert = [], None
        for e in w.events:
            if e["event"] == "alert" and e["table"] == "win" and e["first"] == 3:
                alert = e["odds_before"]
            elif e["event"] in ("file", "refused"):
                self.assertEqual(e["event"], "file", e)
                got.append(alert)
                alert = None
        return got

    def test_the_one_before(self):
        f, a = b"0", b"1"
        cases = [
            # Later announcements first: each measured from the newest
            # before it, not from the last stored.
            ("late", [(a, 930, 20261107), (a, 910, 20261107), (a, 920, 20261107),
                      (a, 900, 20261107)], [None, None, 450.0, None]),
            ("by creation date", [(a, 910, 20261107), (a, 910, 20261105), (a, 910, 20261106),
                                  (a, 910, 20261108)], [None, None, 450.0, 900.0]),
            # Forecasts come first, ordered by their creation alone.
            ("forecasts", [(f, 0, 20261105), (f, 1200, 20261106), (a, 900, 20261107),
                           (f, 0, 20261104), (a, 910, 20261107)],
             [None, 900.0, 450.0, None, 225.0]),
            ("the first advance after forecasts", [(f, 0, 20261106), (f, 0, 20261105),
                                                  (a, 900, 20261107)], [None, None, 900.0]),
            # Below 0 a date's text is not in the order of its number.
            ("dates below 0", [(a, 910, -5), (a, 910, -3), (a, 910, 20261107), (a, 910, -4),
                               (a, 910, -1)], [None, 900.0, 450.0, 900.0, 450.0]),
            ("times below 0", [(a, -5, 20261107), (a, -30, 20261107), (a, -7, 20261107),
                               (a, 0, 20261107), (a, -6, 20261107)],
             [None, None, 450.0, 900.0, 225.0]),
        ]
        for name, snapshots, want in cases:
            with self.subTest(name):
                if os.path.exists(self.db):
                    os.unlink(self.db)
                for n in os.listdir(self.dir):
                    os.unlink(os.path.join(self.dir, n))
                self.assertEqual(self.odds_before(snapshots), want)

    def test_a_database_put_in_the_place_of_the_one_watched(self):
        w = self.watch().ready()
        m = morning(races=1, snapshots=3, fall_at=2)
        put(os.path.join(self.dir, "0900.odds"), m[0])
        w.files_done(1)
        # Another day's database, made by store, moved in under the watch.
        other = os.path.join(self.tmp.name, "other.sqlite")
        path = os.path.join(self.tmp.name, "a.odds")
        put(path, m[1])
        self.assertEqual(run("store", "--db", other, path)[0], 0)
        os.rename(other, self.db)
        put(os.path.join(self.dir, "0920.odds"), m[2])
        w.files_done(2)
        self.assertEqual(w.stop(), 3)
        self.assertEqual([e["announced"] for e in w.of("stored")], ["09:00", "09:20"])
        self.assertEqual([(e["announced_before"], e["announced"]) for e in w.of("alert")],
                         [("09:10", "09:20")])
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 2)
        self.assertEqual(self.count("SELECT count(*) FROM watch_alerts"), 1)
        self.assertEqual(self.count("SELECT count(*) FROM watch_seen"), 1)


class Together(Tmp):
    def test_two_watches_and_a_store_into_one_file_alert_once(self):
        a = self.watch().ready()
        b = self.watch().ready()
        m = morning(races=3, snapshots=4, fall_at=1)
        for k in range(1, 4):
            m[k] = [record(race=r, announced=900 + 10 * k,
                           win=[30 + 10 * h if h != 2 else (120 if k % 2 else 200)
                                for h in range(18)]) for r in range(1, 4)]
        # Another course's morning stored into the same file meanwhile.
        other = os.path.join(self.tmp.name, "other.odds")
        put(other, [record(course=5, race=1 + k % 12, announced=900 + k // 12)
                    for k in range(120)])
        store = subprocess.Popen([TOOL, "store", "--db", self.db, other],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for k, recs in enumerate(m):
            put(os.path.join(self.dir, "%d.odds" % k), recs)
        a.files_done(4)
        b.files_done(4)
        self.assertEqual(store.wait(LONG), 0)
        both = a.events + b.events
        keys = alert_keys(both)
        self.assertEqual(keys, sorted(set(keys)))
        self.assertEqual(len(keys), 6)  # 9:10 and 9:30, three races
        self.assertEqual(len([e for e in both if e["event"] == "stored"]), 12)
        self.assertEqual(self.count("SELECT count(*) FROM snapshots"), 12 + 120)
        self.assertEqual(self.count("SELECT count(*) FROM watch_alerts"), 6)
        for w in (a, b):
            self.assertEqual(w.stop(), 3 if w.of("alert") else 0)


class Exec(Tmp):
    def test_a_failing_command_is_told_and_the_watch_goes_on(self):
        out = os.path.join(self.tmp.name, "got")
        w = self.watch("--exec", "sh -c 'cat >> \"$0\"; exit 4' " + out).ready()
        m = morning(races=1, snapshots=3, fall_at=1)
        m[2][0] = record(race=1, announced=920, win=[30 + 10 * h if h != 2 else 200
                                                     for h in range(18)])
        m.append([record(race=1, announced=930, win=[30 + 10 * h if h != 2 else 110
                                                      for h in range(18)])])
        for k, recs in enumerate(m):
            put(os.path.join(self.dir, "%d.odds" % k), recs)
        w.files_done(4)
        w.wait_for(lambda ev: len([e for e in ev if e["event"] == "exec_failed"]) >= 2, "fails")
        failed = w.of("exec_failed")
        self.assertEqual({(e["how"], e["code"]) for e in failed}, {("failed", 4)})
        self.assertEqual(sorted(e["alert"]["announced"] for e in failed), ["09:10", "09:30"])
        with open(out) as f:
            got = [json.loads(l) for l in f]
        self.assertEqual([g["announced"] for g in got], ["09:10", "09:30"])
        self.assertEqual(w.stop(), 3)
        self.assertIn(b"exited with status 4", w.err)

    def test_a_hanging_command_is_stopped_in_its_time(self):
        w = self.watch("--exec", "sleep 1000", "--exec-timeout", "1").ready()
        m = morning(races=1, snapshots=2)
        for k, recs in enumerate(m):
            put(os.path.join(self.dir, "%d.odds" % k), recs)
        w.wait_for(lambda ev: any(e["event"] == "exec_failed" for e in ev), "timed out")
        self.assertEqual(w.of("exec_failed")[0]["how"], "timed_out")
        # Still watching.
        put(os.path.join(self.dir, "later.odds"), [record(race=2, announced=930)])
        w.files_done(3)
        self.assertEqual(w.stop(), 3)
        self.assertEqual(subprocess.run(["pgrep", "-f", "sleep 1000"],
                                        capture_output=True).stdout, b"")

    def test_a_command_that_cannot_start(self):
        code, out, err = run("watch", "--db", self.db, "--once", "--alert-existing", "--exec",
                             "/nonexistent/notify", self.dir)
        self.assertEqual(code, 0)
        self.assertEqual(run("watch", "--exec", "'open", "--db", self.db, self.dir)[0], 2)


# A stand-in for the desktop's notification service: it takes the name on the
# bus and writes each notification it is given as a JSON line.
NOTIFICATION_SERVICE = r"""
import json, sys
from gi.repository import Gio, GLib
XML = ('<node><interface name="org.freedesktop.Notifications">'
       '<method name="Notify"><arg type="s" direction="in"/><arg type="u" direction="in"/>'
       '<arg type="s" direction="in"/><arg type="s" direction="in"/>'
       '<arg type="s" direction="in"/><arg type="as" direction="in"/>'
       '<arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>'
       '<arg type="u" direction="out"/></method>'
       '<method name="GetCapabilities"><arg type="as" direction="out"/></method>'
       '</interface></node>')
given = [0]
def call(conn, sender, path, iface, method, params, invocation):
    if method == "Notify":
        app, _, icon, summary, body, actions, hints, expires = params.unpack()
        given[0] += 1
        print(json.dumps({"app": app, "summary": summary, "body": body}), flush=True)
        invocation.return_value(GLib.Variant("(u)", (given[0],)))
    else:
        invocation.return_value(GLib.Variant("(as)", (["body"],)))
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/org/freedesktop/Notifications",
                    Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], call, None, None)
Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications", 0,
                               lambda *a: print("ready", flush=True), None)
GLib.MainLoop().run()
"""


def python_with_gio():
    for py in (sys.executable, "/usr/bin/python3"):
        if py and subprocess.run([py, "-c", "from gi.repository import Gio"],
                                 capture_output=True).returncode == 0:
            return py
    return None


class Notify(Tmp):
    """--notify against a real session bus: a dbus-daemon of the test's own,
    with and without a notification service on it."""

    def setUp(self):
        super().setUp()
        self.py = python_with_gio()
        if not shutil.which("dbus-daemon") or not self.py:
            self.skipTest("no dbus-daemon or python3-gi; install dbus and python3-gi")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address",
             "--address=unix:path=" + os.path.join(self.tmp.name, "bus")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.bus.stdout.readline().decode().strip()
        self.assertTrue(self.address.startswith("unix:"), self.address)
        self.service = None
        m = morning(races=2, snapshots=2)
        put(os.path.join(self.dir, "a.odds"), m[0])
        put(os.path.join(self.dir, "b.odds"), m[1])

    def tearDown(self):
        for p in (self.service, self.bus):
            if p and p.poll() is None:
                p.kill()
                p.wait(LONG)
            if p:
                p.stdout.close()
        super().tearDown()

    def start_service(self):
        script = os.path.join(self.tmp.name, "service.py")
        with open(script, "w") as f:
            f.write(NOTIFICATION_SERVICE)
        self.service = subprocess.Popen([self.py, script], stdout=subprocess.PIPE,
                                        env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address))
        self.assertEqual(self.service.stdout.readline(), b"ready\n")

    def notify_watch(self, address):
        env = dict(env_without_pg(), DBUS_SESSION_BUS_ADDRESS=address)
        p = subprocess.run([TOOL, "watch", "--db", self.db, "--once", "--alert-existing",
                            "--notify", self.dir], capture_output=True, env=env, timeout=LONG)
        alerts = [e for e in events(p.stdout.decode()) if e["event"] == "alert"]
        return p.returncode, alerts, p.stderr.decode()

    def test_each_alert_is_shown_by_the_service(self):
        self.start_service()
        code, alerts, err = self.notify_watch(self.address)
        self.assertEqual((code, err, len(alerts)), (3, "", 2))
        shown = [json.loads(self.service.stdout.readline()) for _ in alerts]
        self.assertEqual([(n["app"], n["summary"]) for n in shown],
                         [("quillora-odds", a["label"] + " 単勝 win 3") for a in alerts])
        self.assertEqual([n["body"] for n in shown],
                         ["20.0 to 12.0 (-40.0%%), share +%.1f points: fell\nin 10 minutes" %
                          a["share_points"] for a in alerts])

    def test_no_service_is_said_once_and_the_watch_goes_on(self):
        no_bus = "unix:path=" + os.path.join(self.tmp.name, "none")
        for address, why in ((self.address, "org.freedesktop.DBus.Error.ServiceUnknown"),
                             (no_bus, "none")):
            with self.subTest(address=address):
                if os.path.exists(self.db):
                    os.unlink(self.db)
                code, alerts, err = self.notify_watch(address)
                self.assertEqual((code, len(alerts)), (3, 2))
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("quillora-odds: --notify: no desktop "
                                                    "notification service answers ("), err)
                self.assertIn(why, lines[0])
                self.assertTrue(lines[0].endswith("); the alerts go on on standard output"))


class LiveDay(Tmp):
    def test_the_generators_live_day_through_a_watch(self):
        w = self.watch("--kind", "all").ready()
        gen = subprocess.run([GEN, "--course", "5", "--date", "20261114", "--meeting", "5",
                              "--day", "3", "--seed", "7", "--live", self.dir, "--every", "0.1",
                              "--snapshots", "12"], capture_output=True, timeout=LONG)
        self.assertEqual((gen.returncode, gen.stderr), (0, b""))
        landed = gen.stdout.decode().splitlines()
        self.assertEqual(len(landed), 12)
        self.assertEqual(sorted(os.listdir(self.dir)), sorted(os.path.basename(l) for l in landed))
        w.files_done(12)
        self.assertEqual(w.stop(), 3)
        # Each file whole when taken: no piece refused, twelve races in each.
        self.assertEqual(w.of("refused"), [])
        self.assertEqual([f["new"] for f in w.of("file")], [12] * 12)
        self.assertEqual(len(w.of("stored")), 144)
        # The backed outsiders of races 3, 7 and 11 fall sharply once each.
        falls = {(a["race"], a["first"]) for a in w.of("alert")
                 if a["table"] == "win" and "threshold" in a["rules"]}
        self.assertEqual(sorted(r for r, _ in falls), [3, 7, 11])
        # Races 7 and 11 have a horse scratched along the way.
        code, out, err = run("history", "--kind", "win", "--format", "json", "--db", self.db)
        scratched = sorted(r["race"] for r in json.loads(out)["races"]
                           if any(l["scratchings"] for l in r["win"]))
        self.assertEqual(scratched, [7, 11])


class Rules(Tmp):
    """Each rule at its boundary: two snapshots ten minutes apart, horse 3
    moving from its odds before to its odds now, the rest standing; watch,
    diff and history asked the same and answering the same."""

    def alerts(self, before, now, *options, minutes=10):
        d = tempfile.mkdtemp(dir=self.tmp.name)
        win_a = [50 + 10 * h for h in range(18)]
        win_b = list(win_a)
        win_a[2], win_b[2] = before, now
        a, b = os.path.join(d, "a.odds"), os.path.join(d, "b.odds")
        put(a, [record(race=1, announced=900, win=win_a)])
        put(b, [record(race=1, announced=900 + minutes, win=win_b)])
        code, out, err = run("watch", "--db", os.path.join(d, "db.sqlite"), "--once",
                             "--alert-existing", *options, d)
        self.assertEqual(err, "")
        evs = [e for e in events(out) if e["event"] == "alert"]
        self.assertEqual(code, 3 if evs else 0)
        watched = [e["rules"] for e in evs if e["first"] == 3]
        # Only --threshold: the plain outputs, their falls the threshold's.
        plain = not any(o in options for o in ("--share-points", "--per-minute", "--rank-jump",
                                                "--skip-favourites", "--max-odds"))
        code, out, err = run("diff", "--format", "json", "--alert", *options, a, b)
        self.assertEqual(err, "")
        doc = json.loads(out)
        self.assertEqual("alert_rules" in doc, not plain)
        cells = [c for r in doc["races"] for t in ("win", "bracket_quinella", "quinella")
                 for c in r.get(t, [])]
        if plain:
            flagged = [["threshold"] for c in cells if c["fell"]]
        else:
            flagged = [c["rules"] for c in cells if c["rules"]]
            for c in cells:
                self.assertEqual(c["rule"], c["rules"][0] if c["rules"] else None)
        self.assertEqual(code, 3 if flagged else 0, "diff")
        diffed = [c["rules"] if not plain else ["threshold"] for c in cells
                  if c.get("first") == 3 and c.get("second") is None and (c["fell"] if plain else c["rules"])]
        code, out, err = run("history", "--format", "json", "--alert", *options, a, b)
        self.assertEqual(err, "")
        doc = json.loads(out)
        lines = [l for r in doc["races"] for t in ("win", "bracket_quinella", "quinella")
                 for l in r.get(t, [])]
        if plain:
            self.assertNotIn("alerts", lines[0])
            flagged = [["threshold"] for l in lines for _ in l["sharp_falls"]]
            told = [["threshold"] for l in lines if l.get("first") == 3 and l.get("second") is None for _ in l["sharp_falls"]]
        else:
            flagged = [x["rules"] for l in lines for x in l["alerts"]]
            told = [x["rules"] for l in lines if l.get("first") == 3 and l.get("second") is None for x in l["alerts"]]
            for l in lines:
                for x in l["alerts"]:
                    self.assertEqual((x["snapshot"], x["rule"]), (1, x["rules"][0]))
        self.assertEqual(code, 3 if flagged else 0, "history")
        self.assertEqual(diffed, watched, "diff against watch")
        self.assertEqual(told, watched, "history against watch")
        return watched

    def share(self, tenths, horse_odds):
        others = [50 + 10 * h for h in range(18)]
        others[2] = horse_odds
        total = sum(1 / o for o in others)
        return 100 / horse_odds / total

    def test_boundaries(self):
        a = self.share(0, 200)
        b = self.share(0, 160)
        pts = b - a
        cases = [
            # before, now, options, rules met
            (200, 160, ["--threshold", "20"], [["threshold"]]),
            (200, 161, ["--threshold", "20"], []),
            (200, 200, ["--threshold", "0"], []),
            (200, 199, ["--threshold", "0"], [["threshold"]]),
            (200, 160, ["--threshold", "100", "--share-points", "%.6f" % (pts - 1e-6)],
             [["share_points"]]),
            (200, 160, ["--threshold", "100", "--share-points", "%.6f" % (pts + 1e-3)], []),
            # 20 % in ten minutes: 2 % a minute.
            (200, 160, ["--threshold", "100", "--per-minute", "2"], [["per_minute"]]),
            (200, 160, ["--threshold", "100", "--per-minute", "2.1"], []),
            (200, 160, ["--threshold", "100", "--per-minute", "1"], []),  # no time between
            # From 16th (20.0 among 5.0 .. 22.0) to 12th (16.0) is four places.
            (200, 160, ["--threshold", "100", "--rank-jump", "4"], [["rank_jump"]]),
            (200, 160, ["--threshold", "100", "--rank-jump", "5"], []),
            (200, 160, ["--share-points", "0.1", "--rank-jump", "1"],
             [["threshold", "share_points", "rank_jump"]]),
            # Filters: the favourites, odds above a limit, the kind.
            (200, 40, ["--skip-favourites", "1"], []),
            (200, 40, ["--skip-favourites", "0"], [["threshold"]]),
            (200, 160, ["--max-odds", "16"], [["threshold"]]),
            (200, 160, ["--max-odds", "15.9"], []),
            (200, 160, ["--kind", "quinella"], []),
        ]
        for before, now, options, rules in cases:
            with self.subTest(before=before, now=now, options=options):
                minutes = 0 if options[-1] == "1" and "--per-minute" in options else 10
                self.assertEqual(self.alerts(before, now, *options, minutes=minutes), rules)

    def pair_alerts(self, before, now, ratio):
        """The rules that pair (17, 18) meets in watch, diff and history as
        its quinella odds go from before to now (tenths), --pair-anomaly
        RATIO; the win market standing."""
        d = tempfile.mkdtemp(dir=self.tmp.name)
        win = [50 + 10 * h for h in range(18)]
        q_a = [1000 + k for k in range(153)]
        q_b = list(q_a)
        q_a[152], q_b[152] = before, now
        a, b = os.path.join(d, "a.odds"), os.path.join(d, "b.odds")
        put(a, [record(race=1, announced=900, win=win, quinella=q_a)])
        put(b, [record(race=1, announced=910, win=win, quinella=q_b)])
        rules = ["--kind", "quinella", "--threshold", "100", "--pair-anomaly", ratio]
        code, out, err = run("watch", "--db", os.path.join(d, "db.sqlite"), "--once",
                             "--alert-existing", *rules, d)
        self.assertEqual(err, "")
        evs = [e for e in events(out) if e["event"] == "alert"]
        self.assertEqual(code, 3 if evs else 0)
        watched = [([e["first"], e["second"]], e["rules"], e["ratio_before"], e["ratio_now"])
                   for e in evs]
        code, out, err = run("diff", "--format", "json", *rules, a, b)
        cells = [c for r in json.loads(out)["races"] for c in r["quinella"] if c["rules"]]
        diffed = [([c["first"], c["second"]], c["rules"], c["ratio_before"], c["ratio_now"])
                  for c in cells]
        code, out, err = run("history", "--format", "json", *rules, a, b)
        told = [([l["first"], l["second"]], x["rules"], x["ratio_before"], x["ratio_now"])
                for r in json.loads(out)["races"] for l in r["quinella"] for x in l["alerts"]]
        self.assertEqual(diffed, watched, "diff against watch")
        self.assertEqual(told, watched, "history against watch")
        return watched

    def test_pair_anomaly_boundaries(self):
        win = [50 + 10 * h for h in range(18)]

        def ratio(quinella):
            # By hand: Harville from the normalised win probabilities, both
            # sides normalised over the pairs.
            p = [1 / w / sum(1 / v for v in win) for w in win]
            pairs = [(i, j) for i in range(18) for j in range(i + 1, 18)]
            market = [1 / q for q in quinella]
            harville = [p[i] * p[j] / (1 - p[i]) + p[j] * p[i] / (1 - p[j]) for i, j in pairs]
            return (market[-1] / sum(market)) / (harville[-1] / sum(harville))

        q = [1000 + k for k in range(153)]
        was = ratio(q)  # 3.53
        q[152] = 600
        now = ratio(q)  # 6.74
        crossed = [([17, 18], ["pair_anomaly"], round(was, 2), round(now, 2))]
        cases = [
            # before, now (tenths), RATIO, alerts
            (1152, 600, "%.6f" % (now - 1e-3), crossed),
            (1152, 600, repr(now), crossed),  # at the ratio itself
            (1152, 600, "%.6f" % (now + 1e-3), []),
            (1152, 600, "%.6f" % (was - 1e-3), []),  # above it before: no crossing
            (600, 600, "%.6f" % (now - 1e-3), []),  # above it in both
            (600, 1152, "%.6f" % (was - 1e-3), []),  # falling back is no alert
        ]
        for before, now_tenths, r, alerts in cases:
            with self.subTest(before=before, now=now_tenths, ratio=r):
                self.assertEqual(self.pair_alerts(before, now_tenths, r), alerts)
        code, out, err = run("diff", "--pair-anomaly", "1", self.dir, self.dir)
        self.assertEqual((code, err.splitlines()[0]),
                         (2, "quillora-odds: --pair-anomaly: '1' is not a ratio above 1"))

    def test_texts_and_csv_name_the_rule(self):
        d = self.dir
        win_a = [50 + 10 * h for h in range(18)]
        win_b = list(win_a)
        win_b[2] = 40  # 7.0 to 4.0: a fall, and the share up
        a, b = os.path.join(d, "a.odds"), os.path.join(d, "b.odds")
        put(a, [record(race=1, announced=900, win=win_a)])
        put(b, [record(race=1, announced=910, win=win_b)])
        rules = ["--kind", "win", "--share-points", "5"]
        code, out, err = run("diff", *rules, a, b)
        (line,) = [l for l in out.splitlines() if l.startswith("    3 ")]
        self.assertTrue(line.endswith("  fell, backed"), line)
        self.assertIn("backed: implied share up by 5.00 points or more", out)
        code, out, err = run("diff", "--format", "csv", *rules, a, b)
        rows = out.splitlines()
        self.assertTrue(rows[0].endswith(",state_change,rules"))
        self.assertEqual([r.rsplit(",", 1)[1] for r in rows[1:] if r.split(",")[-1]],
                         ["threshold;share_points"])
        code, out, err = run("history", "--format", "csv", *rules, a, b)
        rows = list(csv.DictReader(out.splitlines()))
        self.assertEqual([(r["first"], r["snapshot"], r["rules"]) for r in rows if r["rules"]],
                         [("3", "1", "threshold;share_points")])
        code, out, err = run("history", *rules, a, b)
        self.assertIn("v: an alert since the snapshot before, by the rules below", out)
        self.assertIn("backed: implied share up by 5.00 points or more", out)

    def test_the_alert_names_the_move(self):
        d = self.dir
        m = morning(races=1, snapshots=2)
        put(os.path.join(d, "a.odds"), m[0])
        put(os.path.join(d, "b.odds"), m[1])
        code, out, err = run("watch", "--db", self.db, "--once", "--alert-existing", d)
        (alert,) = [e for e in events(out) if e["event"] == "alert"]
        self.assertEqual({k: alert[k] for k in ("table", "first", "second", "odds_before", "odds_now",
                                                "change_pct", "minutes", "rule",
                                                "announced_before", "announced")},
                         {"table": "win", "first": 3, "second": None, "odds_before": 20.0, "odds_now": 12.0,
                          "change_pct": -40.0, "minutes": 10, "rule": "threshold",
                          "announced_before": "09:00", "announced": "09:10"})
        self.assertGreater(alert["share_points"], 0)


class MoversAndAt(Tmp):
    def files(self):
        m = morning(races=2, snapshots=3, fall_at=2)
        paths = []
        for k, recs in enumerate(m):
            paths.append(os.path.join(self.dir, "%d.odds" % k))
            put(paths[-1], recs)
        return paths

    def test_at_between_and_on_snapshot_times(self):
        paths = self.files()
        for at, announced in (("09:10", "09:10"), ("09:15", "09:10"), ("09:20", "09:20"),
                              ("2026-11-07 09:05", "09:00"), ("09:00", "09:00")):
            with self.subTest(at=at):
                code, out, err = run("show", "--at", at, "--format", "json", "--kind", "win",
                                     *paths)
                self.assertEqual((code, err), (0, ""))
                races = json.loads(out)["races"]
                self.assertEqual([r["announced"] for r in races], [announced] * 2)
        code, out, err = run("show", "--at", "08:59", "--format", "json", *paths)
        self.assertEqual((code, json.loads(out)["races"]), (0, []))
        code, out, err = run("show", "--at", "2026-11-08 09:30", "--format", "json", *paths)
        self.assertEqual(json.loads(out)["races"], [])
        code, out, err = run("history", "--until", "09:10", "--format", "json", *paths)
        self.assertEqual([len(r["snapshots"]) for r in json.loads(out)["races"]], [2, 2])
        # From the database the same.
        self.assertEqual(run("store", "--db", self.db, *paths)[0], 0)
        code, out, err = run("rank", "--db", self.db, "--at", "09:15", "--format", "json")
        self.assertEqual([r["announced"] for r in json.loads(out)["races"]], ["09:10"] * 2)
        self.assertEqual(run("show", "--at", "9:75", *paths)[0], 2)

    def test_movers(self):
        paths = self.files()
        code, out, err = run("movers", "--format", "json", *paths)
        self.assertEqual((code, err), (0, ""))
        board = json.loads(out)
        top = board["steamers"][0]
        self.assertEqual((top["first"], top["odds_first"], top["odds_last"], top["rule"]),
                         (3, 20.0, 12.0, "threshold"))
        self.assertEqual({(s["race"], s["first"]) for s in board["steamers"]}, {(1, 3), (2, 3)})
        self.assertEqual(len(board["drifters"]), 2 * 17)
        self.assertTrue(all(d["share_points"] < 0 for d in board["drifters"]))
        # Before the fall nothing moved; --since after it, nothing either.
        code, out, err = run("movers", "--at", "09:15", "--format", "json", *paths)
        self.assertEqual(json.loads(out), {"steamers": [], "drifters": []})
        code, out, err = run("movers", "--since", "09:20", "--format", "json", *paths)
        self.assertEqual(json.loads(out), {"steamers": [], "drifters": []})
        code, out, err = run("movers", "--format", "csv", *paths)
        rows = out.splitlines()
        self.assertEqual(len(rows), 1 + 2 + 34)
        self.assertTrue(rows[1].startswith("steamer,4,"))
        code, out, err = run("movers", *paths)
        self.assertTrue(all(len(l) <= 100 for l in out.splitlines()), out)
        self.assertEqual(run("movers", "--db", self.db, *paths)[0], 1)  # no such database
        # The board: a PNG as wide as the other charts, a race a row.
        png = os.path.join(self.tmp.name, "board.png")
        self.assertEqual(run("movers", "-o", png, *paths)[:2], (0, ""))
        self.assertEqual(run("movers", "-o", png + "2", paths[0], paths[2])[:2], (0, ""))
        self.assertEqual(run("movers", "-o", png + "3", paths[0], paths[1])[:2], (0, ""))
        heads = []
        for name in (png, png + "2", png + "3"):
            with open(name, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            heads.append((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")))
        self.assertEqual([w for w, _ in heads], [960] * 3)
        self.assertEqual(heads[0][1], heads[1][1])  # the same two races moved
        self.assertLess(heads[2][1], heads[0][1])  # nothing moved before the fall
        code, out, err = run("movers", "-o", os.path.join(self.tmp.name, "no", "b.png"), *paths)
        self.assertEqual((code, out), (1, ""))
        self.assertIn("b.png: ", err)


tearDownModule = pg_server.stop


class Postgres(Tmp):
    def setUp(self):
        pg_server.start("qpw-")
        if "skip" in PG:
            self.skipTest(PG["skip"])
        super().setUp()
        self.dbname, self.url = pg_server.new_database("w")

    def test_two_watches_into_one_database_alert_once(self):
        a = self.watch(db=self.url).ready()
        b = self.watch(db=self.url).ready()
        # A reader that hears of each stored snapshot without polling.
        listener = subprocess.Popen(
            [os.path.join(PG["bindir"], "psql"), "-X", "-q", "-h", PG["top"], "-U", "postgres",
             "-d", self.dbname], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT)
        listener.stdin.write(b"LISTEN quillora_snapshots;\n")
        listener.stdin.flush()
        psql(self.dbname, "SELECT 1")
        m = morning(races=3, snapshots=4, fall_at=1)
        for k in range(1, 4):
            m[k] = [record(race=r, announced=900 + 10 * k,
                           win=[30 + 10 * h if h != 2 else (120 if k % 2 else 200)
                                for h in range(18)]) for r in range(1, 4)]
        for k, recs in enumerate(m):
            put(os.path.join(self.dir, "%d.odds" % k), recs)
        a.files_done(4)
        b.files_done(4)
        both = a.events + b.events
        keys = alert_keys(both)
        self.assertEqual(keys, sorted(set(keys)))
        self.assertEqual(len(keys), 6)  # 9:10 and 9:30, three races
        self.assertEqual(len([e for e in both if e["event"] == "stored"]), 12)
        self.assertEqual(psql(self.dbname, "SELECT count(*) FROM snapshots"), "12\n")
        self.assertEqual(psql(self.dbname, "SELECT count(*) FROM watch_alerts"), "6\n")
        self.assertEqual({a.stop(), b.stop()} <= {0, 3}, True)
        listener.stdin.write(b"SELECT 'end';\n")
        listener.stdin.close()
        heard = listener.stdout.read().decode()
        listener.wait(LONG)
        self.assertEqual(heard.count('notification "quillora_snapshots"'), 12, heard)

    def test_first_watches_at_once_make_the_tables_once(self):
        # Each round a database no watch has used: the watches race to make
        # the watch's tables, and each must find what another one made.
        put(os.path.join(self.dir, "0.odds"), morning(races=1, snapshots=1)[0])
        for k in range(4):
            name = "%s_%d" % (self.dbname, k)
            psql("postgres", "CREATE DATABASE %s" % name)
            url = "postgresql:///%s?host=%s&user=postgres" % (name, PG["top"])
            runs = [subprocess.Popen([TOOL, "watch", "--db", url, "--once", self.dir],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=env_without_pg()) for _ in range(6)]
            for p in runs:
                out, err = p.communicate(timeout=LONG)
                # Only the store's word that it waits its turn may be said.
                said = [l for l in err.decode().splitlines()
                        if not l.endswith("waiting for another program that is storing into it")]
                self.assertEqual((p.returncode, said), (0, []), "round %d" % k)
            self.assertEqual(psql(name, "SELECT count(*) FROM snapshots"), "1\n")
            self.assertEqual(psql(name, "SELECT count(*) FROM watch_seen"), "1\n")

    def test_restart_on_postgres(self):
        m = morning(races=2, snapshots=2)
        w = self.watch(db=self.url).ready()
        put(os.path.join(self.dir, "0.odds"), m[0])
        w.files_done(1)
        w.kill()
        put(os.path.join(self.dir, "1.odds"), m[1])
        w = self.watch(db=self.url).ready()
        self.assertEqual(len(w.of("alert")), 2)
        self.assertEqual(w.stop(), 3)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
