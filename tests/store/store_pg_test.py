#!/usr/bin/env python3
"""quillora-odds store and history --db against a real PostgreSQL server
that this test starts for itself in a temporary folder (initdb and pg_ctl,
a Unix socket there and no TCP; as an unprivileged user when run as root),
servers that cannot be reached, and the README's queries on both engines.
The PostgreSQL tests are skipped, saying why, only where the server's
programs are not installed.

Usage: store_pg_test.py TOOL SOURCE_DIR READ_CHECK"""

import glob
import json
import os
import re
import signal
import socket
import sqlite3
import subprocess
import sys
import time
import unittest

from store_harness import (PG, READ_CHECK, SRC, TOOL, Tmp, check_conflicts, check_two_years,
                           feed, holder, kill_run, many, nakayama, pg_server, psql, record, run,
                           series, start, wait_for_line, wait_until, write)
from store_harness import setUpModule, tearDownModule  # noqa: F401  (the shared server)


def readme_queries():
    with open(os.path.join(SRC, "README.md"), encoding="utf-8") as f:
        text = f.read()
    return re.findall(r"```sql\n(.*?)```", text, re.S)


def norm(v):
    """A value as both engines print it: numbers as numbers, NULL as empty."""
    if v is None or v == "":
        return ""
    try:
        return float(v)
    except ValueError:
        return v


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
