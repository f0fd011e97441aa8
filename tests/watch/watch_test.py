#!/usr/bin/env python3
"""quillora-odds watch on real folders followed through inotify, into a real
SQLite file and a PostgreSQL server this test starts for itself (initdb and
pg_ctl in a temporary folder, a Unix socket and no TCP, as an unprivileged
user when run as root): files written in pieces, folders made later,
restarts and kills, the generator's live day. --exec and --notify are in
watch_notify_test.py, the alert rules, movers and --at in
watch_rules_test.py; all take their helpers from watch_harness.py.

Usage: watch_test.py TOOL SOURCE_DIR GENERATOR"""

import json
import os
import signal
import sqlite3
import subprocess
import sys
import unittest

from watch_harness import (GEN, LONG, PG, TOOL, Tmp, alert_keys, env_without_pg, events,
                           morning, pg_server, psql, put, record, run, wait_until)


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
