"""quillora-odds serve: the endpoints against the command line's JSON for the
same data, and the page live as snapshots are stored (by inotify on a real
SQLite file, by LISTEN/NOTIFY on a PostgreSQL server the test starts
itself), with real sockets on loopback. Its answers to hostile requests are
serve_guards_test.py's.

usage: serve_test.py TOOL SOURCE_DIR ODDSGEN
"""
import glob
import json
import os
import pwd
import re
import shutil
import signal
import sqlite3
import subprocess
import tempfile
import unittest

from serve_harness import NAKAYAMA, ODDSGEN, Events, Tmp, get, run, wait_for


class Endpoints(Tmp):
    """What the page is given is what the command line gives for the same data."""

    def setUp(self):
        super().setUp()
        self.db = self.path("day.sqlite")
        self.assertEqual(run("store", "--db", self.db, *NAKAYAMA)[0], 0)
        self.s = self.serve("--db", self.db)

    def test_races_are_list_of_each_races_latest_snapshot(self):
        # The latest file holds every race's latest snapshot, in the same
        # places as the first file that named them.
        code, out, _ = run("list", "--format", "json", NAKAYAMA[-1])
        self.assertEqual(code, 0)
        status, _, body = get(self.s.port, "/api/races")
        self.assertEqual(status, 200)
        self.assertEqual(body.decode(), out)

    def test_history_of_a_race_is_history_of_the_database(self):
        for race in ("0", "5", "10"):
            with self.subTest(race=race):
                code, out, _ = run("history", "--db", self.db, "--race", race, "--format", "json")
                self.assertEqual(code, 0)
                status, _, body = get(self.s.port, "/api/history?race=" + race)
                self.assertEqual(status, 200)
                self.assertEqual(body.decode(), out)

    def test_movers_are_movers_of_the_same_database(self):
        # The same document, byte for byte, for the rules given to both.
        for rules in ((), ("--kind", "all", "--share-points", "1")):
            with self.subTest(rules=rules):
                s = self.serve("--db", self.db, *rules) if rules else self.s
                code, out, err = run("movers", "--db", self.db, "--format", "json", *rules)
                self.assertEqual(code, 0, err)
                status, _, body = get(s.port, "/api/movers")
                self.assertEqual(status, 200)
                self.assertEqual(body.decode(), out)
                movers = json.loads(out)
                self.assertTrue(movers["steamers"] and movers["drifters"])

    def test_chart_is_svg_that_names_itself(self):
        for kind in ("win", "bracket_quinella", "quinella"):
            with self.subTest(kind=kind):
                status, headers, body = get(self.s.port, "/api/chart?race=10&kind=" + kind)
                self.assertEqual(status, 200)
                self.assertTrue(headers["content-type"].startswith("image/svg+xml"))
                svg = body.decode()
                self.assertIn('role="img"', svg)
                self.assertRegex(svg, r"<title id=\"chart-title\">中山 5回3日 11ﾚｰｽ")
                self.assertNotIn("<script", svg)
        # The fall of horse 16 at 09:15 in race 11 is marked, in words too.
        svg = get(self.s.port, "/api/chart?race=10")[2].decode()
        self.assertIn('fill="#ff0000" stroke="#800000"', svg)
        self.assertRegex(svg, r"<desc[^>]*>[^<]*16: [\d.]+ → [\d.]+ ▼09:15")

    def test_heat_map_marks_the_pairs_backed_beyond_the_win_market(self):
        # The last snapshot with pairs of race 11 backed far beyond what the
        # win market makes of them: their quinella odds cut to a third.
        RECORD, QUINELLA = 1227, 299
        data = bytearray(open(NAKAYAMA[-1], "rb").read())
        for first, second in ((4, 9), (5, 8)):
            at = 10 * RECORD + QUINELLA + 6 * ((first - 1) * (36 - first) // 2 + second - first - 1)
            data[at:at + 6] = b"%06d" % (int(data[at:at + 6]) // 3)
        last = self.path("backed.odds")
        open(last, "wb").write(data)
        db = self.path("backed.sqlite")
        self.assertEqual(run("store", "--db", db, *NAKAYAMA[:-1], last)[0], 0)
        s = self.serve("--db", db)
        # The pairs compare finds backed 1.5 times or more beyond the win
        # market in the latest snapshot, which the PNG heat map marks too.
        code, out, _ = run("compare", "--format", "json", "--race", "10", last)
        self.assertEqual(code, 0)
        over = {"%d-%d" % (p["first"], p["second"])
                for p in json.loads(out)["races"][0]["quinella"] if p["backing"] == "over"}
        self.assertEqual(over, {"4-9", "5-8"})
        svg = get(s.port, "/api/chart?race=10&kind=quinella")[2].decode()
        desc = re.search(r"<desc[^>]*>([^<]*)</desc>", svg).group(1)
        self.assertEqual(set(desc.rpartition(":")[2].split()), over)
        # One corner a pair, and the legend's.
        self.assertEqual(svg.count('class="backed"'), len(over) + 1)
        self.assertIn("green corner: backed 1.5 times", svg)
        # A race with none has none, and the bracket table is not priced by
        # the win market.
        for path in ("/api/chart?race=0&kind=quinella", "/api/chart?race=10&kind=bracket_quinella"):
            self.assertEqual(get(s.port, path)[2].decode().count('class="backed"'),
                             0 if "bracket" in path else 1, path)

    def test_show_is_show_of_the_races_latest_snapshot(self):
        # The tables the page lays out as the viewer does, each cell with
        # its colour class, as show gives them.
        for race in ("0", "10"):
            with self.subTest(race=race):
                code, out, _ = run("show", "--format", "json", "--race", race, NAKAYAMA[-1])
                self.assertEqual(code, 0)
                status, _, body = get(self.s.port, "/api/show?race=" + race)
                self.assertEqual(status, 200)
                self.assertEqual(body.decode(), out)
        css = get(self.s.port, "/colours.css")[2].decode()
        for name, rgb in (("blue", "#0000ff"), ("green", "#008000"), ("maroon", "#800000"),
                          ("red", "#ff0000"), ("black", "#000000")):
            self.assertIn(".c-%s { color: %s; }" % (name, rgb), css)

    def test_bad_requests_are_named(self):
        for path, status in (("/api/history", 400), ("/api/history?race=x", 400),
                             ("/api/history?race=999", 404), ("/api/chart?race=1&kind=trio", 400),
                             ("/nothing", 404), ("/api/races/", 404), ("/api/races?date=2026-13-01", 400),
            ("/api/movers?date=x", 400), ("/api/show?race=999", 404)):
            with self.subTest(path=path):
                got, headers, body = get(self.s.port, path)
                self.assertEqual(got, status, body)
                self.assertIn("error", json.loads(body))

    def test_the_page_is_in_the_language_the_browser_asks_for(self):
        for accept, lang in (("ja,en;q=0.8", "ja"), ("ja-JP", "ja"), ("en-US,ja;q=0.9", "en"),
                             ("fr;q=0.5, ja;q=0.9", "ja"), ("", "en"), ("ja;q=0", "en")):
            with self.subTest(accept=accept):
                status, headers, body = get(self.s.port, "/", headers=[("Accept-Language", accept)])
                self.assertEqual(status, 200)
                self.assertIn('<html lang="%s">' % lang, body.decode())
        status, headers, body = get(self.s.port, "/api/chart?race=10",
                                    headers=[("Accept-Language", "ja")])
        self.assertIn("オッズ (対数)", body.decode())

    def test_the_page_uses_nothing_from_outside(self):
        page = get(self.s.port, "/")[2].decode()
        for path in re.findall(r'(?:src|href)="([^"#]+)"', page):
            with self.subTest(path=path):
                self.assertTrue(path.startswith("/"), path)
                self.assertEqual(get(self.s.port, path)[0], 200)
        script = get(self.s.port, "/page.js")[2].decode()
        self.assertNotRegex(script + page, r"https?://")
        headers = get(self.s.port, "/")[1]
        self.assertIn("default-src 'none'", headers["content-security-policy"])
        self.assertNotIn("access-control-allow-origin", headers)


class Days(Tmp):
    """The page shows one race day: the latest stored, or the one asked for."""

    def test_the_latest_day_unless_another_is_asked_for(self):
        db = self.path("days.sqlite")
        later = self.path("later")
        subprocess.run([ODDSGEN, "--course", "6", "--date", "20261115", "--meeting", "5",
                        "--day", "4", "--seed", "7", "--snapshots", "3", "--every", "5",
                        "--from", "0900", "-o", later + "-{time}.odds"], check=True)
        # The later day stored first: the day is by its date, not by its order.
        self.assertEqual(run("store", "--db", db, *sorted(glob.glob(later + "-*.odds")))[0], 0)
        self.assertEqual(run("store", "--db", db, *NAKAYAMA)[0], 0)
        s = self.serve("--db", db)
        self.assertEqual(self.json(s, "/api/dates"),
                         {"latest": "2026-11-15", "dates": ["2026-11-14", "2026-11-15"]})
        # The races' indices are those history gives them.
        history = json.loads(run("history", "--db", db, "--format", "json")[1])["races"]
        for query, date in (("", "2026-11-15"), ("?date=2026-11-15", "2026-11-15"),
                            ("?date=20261114", "2026-11-14"), ("?date=2026-11-14", "2026-11-14")):
            with self.subTest(query=query):
                races = self.json(s, "/api/races" + query)["races"]
                self.assertEqual(len(races), 12)
                self.assertEqual({r["date"] for r in races}, {date})
                self.assertEqual(sorted(r["index"] for r in races),
                                 sorted(r["index"] for r in history if r["date"] == date))
                movers = self.json(s, "/api/movers" + query)
                self.assertTrue(movers["steamers"])
                self.assertEqual({m["date"] for m in movers["steamers"] + movers["drifters"]},
                                 {date})
        self.assertEqual(self.json(s, "/api/races?date=2026-11-16")["races"], [])


class WatchedAlerts(Tmp):
    """The alerts shown are those the watch gave and kept in the database."""

    def test_alerts_are_the_watchs_own(self):
        db = self.path("day.sqlite")
        folder = self.path("in")
        os.mkdir(folder)
        for f in NAKAYAMA:
            shutil.copy(f, folder)
        code, out, err = run("watch", "--db", db, "--once", "--alert-existing", "--kind", "all",
                             folder)
        self.assertEqual(code, 3, err)
        given = [json.loads(l) for l in out.splitlines()]
        given = [a for a in given if a["event"] == "alert"]
        self.assertTrue(given)
        s = self.serve("--db", db)
        shown = self.json(s, "/api/alerts")["alerts"]
        # Each once, with the watch's own fields, newest first.
        for a in shown:
            self.assertIn(a.pop("index"), range(12))
            self.assertTrue(a.pop("given_at"))
            a["file"] = os.path.basename(a["file"])
        for a in given:
            a["file"] = os.path.basename(a["file"])
        key = lambda a: json.dumps(a, sort_keys=True)
        self.assertEqual(sorted(map(key, shown)), sorted(map(key, given)))
        times = [a["announced"] for a in shown]
        self.assertEqual(times, sorted(times, reverse=True))
        # A watch started again gives none of them twice, and the page shows
        # each once.
        code, out, err = run("watch", "--db", db, "--once", "--alert-existing", "--kind", "all",
                             folder)
        self.assertEqual(code, 0, err)
        status, _, body = get(s.port, "/api/alerts")
        self.assertEqual(len(json.loads(body)["alerts"]), len(given))

    def test_a_store_without_a_watch_has_no_alerts(self):
        db = self.path("day.sqlite")
        self.assertEqual(run("store", "--db", db, *NAKAYAMA)[0], 0)
        s = self.serve("--db", db)
        self.assertEqual(self.json(s, "/api/alerts")["alerts"], [])


class Live(Tmp):
    """A snapshot stored by another process reaches a connected client, by the
    database's own notice alone (no reading at intervals)."""

    ONLY_NOTICES = {"QUILLORA_SERVE_RESCAN_MS": "0"}

    def check_live(self, db, store, watched):
        s = self.serve("--db", db, env=self.ONLY_NOTICES)
        ev = Events(s.port)
        store(NAKAYAMA[3])  # 09:15: horse 16 of race 11 falls sharply
        ev.wait_for(lambda: sum(1 for k, _ in ev.events() if k == "stored") == 12,
                    "the 12 snapshots of 09:15")
        fell = ("win", 16, "09:15")
        alerted = lambda: {(a["table"], a["first"], a["announced"])
                           for k, a in ev.events() if k == "alert" and a["race"] == 11}
        if watched:
            # The watch's alert, kept in the database, told as it lands.
            ev.wait_for(lambda: fell in alerted(), "the alert of horse 16")
            self.assertEqual(self.json(s, "/api/alerts")["alerts"][0]["rule"], "threshold")
        else:
            # store gives no alerts: only a watch does.
            self.assertEqual(alerted(), set())
        # What the endpoints give now holds them.
        races = self.json(s, "/api/races")["races"]
        self.assertEqual({r["announced"] for r in races}, {"09:15"})
        ev.close()

    def test_sqlite_by_inotify(self):
        db = self.path("day.sqlite")
        run("store", "--db", db, *NAKAYAMA[:3])
        self.check_live(db, lambda f: self.assertEqual(run("store", "--db", db, f)[0], 0), False)

    def test_serve_watch_stores_what_lands_and_tells_at_once(self):
        db = self.path("day.sqlite")
        folder = self.path("in")
        os.mkdir(folder)
        for f in NAKAYAMA[:3]:
            shutil.copy(f, folder)
        s = self.serve("--db", db, "--watch", folder, env=self.ONLY_NOTICES)
        wait_for("the files there to be stored",
                 lambda: get(s.port, "/api/races")[0] == 200 and
                 {r["announced"] for r in self.json(s, "/api/races")["races"]} == {"09:00"})
        ev = Events(s.port)
        # Written in pieces under another name, then renamed into place.
        part = os.path.join(folder, ".part")
        with open(NAKAYAMA[3], "rb") as src, open(part, "wb") as out:
            data = src.read()
            out.write(data[:1000])
            out.flush()
            out.write(data[1000:])
        os.rename(part, os.path.join(folder, "0915.odds"))
        ev.wait_for(lambda: sum(1 for k, _ in ev.events() if k == "stored") == 12,
                    "the 12 snapshots of 09:15")
        # The watch's alert: its rule, kept in watch_alerts, told once.
        ev.wait_for(lambda: any(k == "alert" and a["race"] == 11 and a["first"] == 16
                                for k, a in ev.events()), "the alert of horse 16")
        with sqlite3.connect("file:%s?mode=ro" % db, uri=True) as c:
            kept = c.execute("SELECT kind, first, rules FROM watch_alerts").fetchall()
        self.assertIn(("win", 16, "threshold"), kept)
        alerts = [a for k, a in ev.events() if k == "alert"]
        self.assertEqual(len(alerts), len({(a["race"], a["table"], a["first"], a["second"])
                                           for a in alerts}))
        self.assertTrue(all(a["table"] == "win" for a in alerts))
        ev.close()

    def test_an_unreadable_database_gives_a_page_that_says_so(self):
        db = self.path("later.sqlite")
        s = self.serve("--db", db)
        status, _, body = get(s.port, "/api/races")
        self.assertEqual(status, 503)
        self.assertIn("later.sqlite", json.loads(body)["error"])
        self.assertEqual(get(s.port, "/")[0], 200)
        status = self.json(s, "/api/status")
        self.assertIn("later.sqlite", status["error"])
        # Once it can be read, it is.
        run("store", "--db", db, NAKAYAMA[0])
        wait_for("the database to be read", lambda: get(s.port, "/api/races")[0] == 200)
        code, err = s.stop()
        self.served.remove(s)
        self.assertEqual(code, 0)
        self.assertEqual(err.count("later.sqlite"), 1, err)


# PostgreSQL: a server of the test's own, on a Unix socket, as the store tests do.
PG = {}
NOBODY = pwd.getpwnam("nobody").pw_uid if os.geteuid() == 0 else None


def as_server_user(cmd):
    if os.geteuid() != 0:
        return cmd
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", *cmd]


def setUpModule():
    dirs = sorted(glob.glob("/usr/lib/postgresql/*/bin"),
                  key=lambda p: [int(x) for x in re.findall(r"\d+", p)], reverse=True)
    bindir = next((d for d in dirs if os.access(os.path.join(d, "initdb"), os.X_OK)), None)
    if not bindir and shutil.which("initdb"):
        bindir = os.path.dirname(shutil.which("initdb"))
    if not bindir:
        PG["skip"] = "no PostgreSQL server programs (initdb, pg_ctl); install postgresql"
        return
    top = tempfile.mkdtemp(prefix="qsv-", dir="/tmp")
    if os.geteuid() == 0:
        os.chown(top, NOBODY, NOBODY)
    data = os.path.join(top, "data")
    subprocess.run(as_server_user([os.path.join(bindir, "initdb"), "-D", data, "-U", "postgres",
                                   "-A", "trust", "-E", "UTF8", "--no-locale", "-N"]),
                   check=True, capture_output=True, timeout=120)
    subprocess.run(as_server_user([os.path.join(bindir, "pg_ctl"), "-D", data, "-w", "-l",
                                   os.path.join(top, "log"), "-o",
                                   "-k %s -c listen_addresses='' -c fsync=off" % top, "start"]),
                   check=True, capture_output=True, timeout=120)
    PG.update(bindir=bindir, top=top, data=data)
    signal.signal(signal.SIGTERM, lambda *_: (tearDownModule(), os._exit(1)))


def tearDownModule():
    if PG.pop("data", None):
        subprocess.run(as_server_user([os.path.join(PG["bindir"], "pg_ctl"), "-D",
                                       os.path.join(PG["top"], "data"), "-m", "immediate",
                                       "stop"]), capture_output=True)
    if "top" in PG:
        shutil.rmtree(PG.pop("top"), True)


def psql(dbname, sql):
    subprocess.run([os.path.join(PG["bindir"], "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1",
                    "-h", PG["top"], "-U", "postgres", "-d", dbname, "-c", sql],
                   check=True, capture_output=True, timeout=60)


class PostgresLive(Tmp):
    ONLY_NOTICES = Live.ONLY_NOTICES
    check_live = Live.check_live

    def database(self, name):
        """A database of its own on the test's server, with the day's first snapshots."""
        if "skip" in PG:
            self.skipTest(PG["skip"])
        psql("postgres", "CREATE DATABASE " + name)
        url = "postgresql:///%s?host=%s&user=postgres" % (name, PG["top"])
        self.assertEqual(run("store", "--db", url, *NAKAYAMA[:3])[0], 0)
        return url

    def test_postgres_by_notify(self):
        url = self.database("serve_live")

        def store(f):
            # As a watch on another machine does: store, then NOTIFY.
            self.assertEqual(run("store", "--db", url, f)[0], 0)
            psql("serve_live", "NOTIFY quillora_snapshots, '{}'")
        self.check_live(url, store, False)

    def test_postgres_by_a_watch_in_another_process(self):
        url = self.database("serve_watch")
        folder = self.path("in")
        os.mkdir(folder)

        def store(f):
            # The watch tells of what it stores by NOTIFY, serve hears it.
            shutil.copy(f, folder)
            code, out, err = run("watch", "--db", url, "--once", "--alert-existing", folder)
            self.assertIn(code, (0, 3), err)
        self.check_live(url, store, True)


if __name__ == "__main__":
    unittest.main()

