"""quillora-odds serve: the endpoints against the command line's JSON for the
same data, the page live as snapshots are stored (by inotify on a real SQLite
file, by LISTEN/NOTIFY on a PostgreSQL server the test starts itself), and the
server's answers to hostile requests, with real sockets on loopback.

usage: serve_test.py TOOL SOURCE_DIR ODDSGEN
"""
import glob
import json
import os
import pwd
import re
import resource
import select
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

TOOL, SRC, ODDSGEN = sys.argv[1:4]
del sys.argv[1:4]
SAMPLES = os.path.join(SRC, "samples")
NAKAYAMA = sorted(glob.glob(os.path.join(SAMPLES, "nakayama-20261114-*.odds")))
# Long enough for a loaded machine; each wait ends as soon as its condition holds.
PATIENCE = 60


def run(*args, env=None):
    p = subprocess.run([TOOL, *args], capture_output=True, timeout=120,
                       env=dict(os.environ, LANG="C", LC_ALL="C", **(env or {})))
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def wait_for(what, condition, patience=PATIENCE):
    deadline = time.monotonic() + patience
    while True:
        got = condition()
        if got:
            return got
        if time.monotonic() > deadline:
            raise AssertionError("waited %ds for %s" % (patience, what))
        time.sleep(0.02)


class Served:
    """A serve process, its address read from the line it prints."""

    def __init__(self, *args, env=None):
        self.p = subprocess.Popen([TOOL, "serve", *args], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE,
                                  env=dict(os.environ, LANG="C", LC_ALL="C", **(env or {})))
        line = self.p.stdout.readline().decode().strip()
        m = re.match(r"http://([^/]+):(\d+)/", line)
        if not m:
            self.p.kill()
            self.p.wait()
            raise AssertionError("serve printed no address but %r: %s"
                                 % (line, self.p.stderr.read().decode()))
        self.url = line
        self.host, self.port = m.group(1).strip("[]"), int(m.group(2))

    def stop(self):
        if self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
        try:
            self.p.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.p.kill()
            self.p.wait()
            raise AssertionError("serve did not stop on SIGTERM")
        err = self.p.stderr.read().decode()
        self.p.stdout.close()
        self.p.stderr.close()
        return self.p.returncode, err


def request(port, raw, host="127.0.0.1", timeout=PATIENCE):
    """Sends raw bytes and returns (status, headers, body) of the answer."""
    with socket.create_connection((host, port), timeout=timeout) as s:
        s.sendall(raw)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
            head, sep, rest = data.partition(b"\r\n\r\n")
            if sep:
                m = re.search(rb"(?i)content-length: *(\d+)", head)
                if m and len(rest) >= int(m.group(1)):
                    break
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1]) if lines and lines[0] else 0
    headers = {}
    for l in lines[1:]:
        k, _, v = l.partition(":")
        headers[k.strip().lower()] = v.strip()
    return status, headers, body


def get(port, path, host=None, headers=(), method="GET"):
    h = "".join("%s: %s\r\n" % kv for kv in headers)
    raw = ("%s %s HTTP/1.1\r\nHost: %s\r\n%sConnection: close\r\n\r\n"
           % (method, path, "127.0.0.1:%d" % port if host is None else host, h)).encode()
    return request(port, raw)


class Events:
    """A client of the event stream that reads as the events come."""

    def __init__(self, port, headers=""):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE)
        self.s.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s\r\n"
                        % (port, headers)).encode())
        self.buf = b""
        self.wait_for(lambda: b": live" in self.buf, "the stream to open")

    def pump(self, timeout=0.05):
        r, _, _ = select.select([self.s], [], [], timeout)
        if r:
            chunk = self.s.recv(65536)
            if not chunk:
                raise EOFError
            self.buf += chunk

    def wait_for(self, condition, what):
        deadline = time.monotonic() + PATIENCE
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("waited for " + what)
            self.pump()

    def events(self):
        found = []
        # Whole events only: the last may still be arriving.
        for block in self.buf.rpartition(b"\n\n")[0].split(b"\n\n"):
            kind = re.search(rb"^event: (\w+)$", block, re.M)
            data = re.search(rb"^data: (.*)$", block, re.M)
            if kind and data:
                found.append((kind.group(1).decode(), json.loads(data.group(1))))
        return found

    def close(self):
        self.s.close()


class Tmp(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.served = []

    def tearDown(self):
        for s in self.served:
            s.stop()
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def serve(self, *args, env=None):
        s = Served(*args, env=env)
        self.served.append(s)
        return s

    def json(self, s, path):
        status, headers, body = get(s.port, path)
        self.assertEqual(status, 200, body)
        self.assertTrue(headers["content-type"].startswith("application/json"), headers)
        return json.loads(body)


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


class Guards(Tmp):
    def setUp(self):
        super().setUp()
        self.db = self.path("day.sqlite")
        run("store", "--db", self.db, *NAKAYAMA[:2])

    def test_hosts_methods_and_paths(self):
        s = self.serve("--db", self.db)
        p = s.port
        cases = [
            ("GET", "/api/races", "127.0.0.1:%d" % p, 200),
            ("GET", "/api/races", "localhost:%d" % p, 200),
            ("GET", "/api/races", "LOCALHOST:%d" % p, 200),
            ("HEAD", "/", "127.0.0.1:%d" % p, 200),
            # DNS rebinding: another site's name, or the right name at another port.
            ("GET", "/api/races", "evil.example:%d" % p, 421),
            ("GET", "/api/races", "evil.example", 421),
            ("GET", "/api/races", "127.0.0.1:%d" % (p + 1), 421),
            ("GET", "/api/races", "", 421),
            ("POST", "/api/races", "127.0.0.1:%d" % p, 405),
            ("PUT", "/", "127.0.0.1:%d" % p, 405),
            ("DELETE", "/api/races", "127.0.0.1:%d" % p, 405),
            ("OPTIONS", "/", "127.0.0.1:%d" % p, 405),
            ("GET", "/../../../etc/passwd", "127.0.0.1:%d" % p, 400),
            ("GET", "/%2e%2e/%2e%2e/etc/passwd", "127.0.0.1:%d" % p, 400),
            ("GET", "/page.js/../../etc/passwd", "127.0.0.1:%d" % p, 400),
            ("GET", "/etc/passwd", "127.0.0.1:%d" % p, 404),
        ]
        for method, path, host, status in cases:
            with self.subTest(method=method, path=path, host=host):
                got, headers, body = get(p, path, host=host, method=method)
                self.assertEqual(got, status, body[:200])
                self.assertNotIn(b"root:", body)
                self.assertNotIn("access-control-allow-origin", headers)
                if status == 405:
                    self.assertEqual(headers["allow"], "GET, HEAD")

    def test_over_long_requests_are_refused_and_others_answered(self):
        s = self.serve("--db", self.db)
        p = s.port
        long_path = "/api/races?" + "a" * 20000
        self.assertIn(get(p, long_path)[0], (400, 414))
        status, _, _ = request(p, ("GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX: %s\r\n\r\n"
                                   % (p, "b" * 200000)).encode())
        self.assertIn(status, (0, 400, 431))
        # A body, which nothing here takes, larger than the bound.
        status, _, _ = request(p, ("POST / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: "
                                   "100000000\r\n\r\n" % p).encode() + b"x" * 65536)
        self.assertIn(status, (0, 405, 413))
        self.assertEqual(get(p, "/api/status")[0], 200)

    def test_idle_connections_and_a_reader_that_never_reads_hold_nobody(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard < 2200:
            self.skipTest("the descriptor limit (%d) is below 2,200" % hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, 2200), hard))
        s = self.serve("--db", self.db)
        p = s.port
        # A client of the stream that never reads, its window kept small.
        stuck = socket.socket()
        stuck.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        stuck.connect(("127.0.0.1", p))
        stuck.sendall(("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % p).encode())
        reader = Events(p)
        idle = []
        try:
            for _ in range(1000):
                c = socket.socket()
                c.settimeout(PATIENCE)
                c.connect(("127.0.0.1", p))
                idle.append(c)
            # Others are answered while the thousand say nothing.
            started = time.monotonic()
            self.assertEqual(get(p, "/api/status")[0], 200)
            self.assertEqual(get(p, "/api/races")[0], 200)
            answered = time.monotonic() - started
            # Many snapshots stored: far more events than the stuck client
            # takes in; the reader gets every one.
            many = self.path("many")
            subprocess.run([ODDSGEN, "--course", "6", "--date", "20261115", "--meeting", "5",
                            "--day", "4", "--seed", "7", "--snapshots", "96", "--every", "5",
                            "--from", "0700", "-o", os.path.join(many + "-{time}.odds")],
                           check=True)
            files = sorted(glob.glob(many + "-*.odds"))
            self.assertEqual(run("store", "--db", self.db, *files)[0], 0)
            reader.wait_for(lambda: sum(1 for k, _ in reader.events() if k == "stored")
                            == 12 * len(files), "every snapshot's event")
            self.assertEqual(get(p, "/api/status")[0], 200)
        finally:
            for c in idle:
                c.close()
            reader.close()
        stuck.close()
        self.assertLess(answered, PATIENCE)

    def test_open_to_the_network_says_so_and_the_token_guards_every_request(self):
        s = self.serve("--db", self.db, "--listen", "0.0.0.0:0", "--token", "s3cret-token")
        p = s.port
        self.assertTrue(s.url.endswith("/?token=s3cret-token"), s.url)
        self.assertEqual(get(p, "/api/races")[0], 401)
        self.assertEqual(get(p, "/api/races?token=wrong-token")[0], 401)
        status, headers, _ = get(p, "/?token=s3cret-token")
        self.assertEqual(status, 200)
        cookie = headers["set-cookie"].split(";")[0]
        self.assertIn("HttpOnly", headers["set-cookie"])
        self.assertEqual(get(p, "/api/races", headers=[("Cookie", cookie)])[0], 200)
        self.assertEqual(get(p, "/api/races",
                             headers=[("Authorization", "Bearer s3cret-token")])[0], 200)
        # Any address of the machine, never a name.
        self.assertEqual(get(p, "/api/races?token=s3cret-token", host="192.0.2.7:%d" % p)[0], 200)
        self.assertEqual(get(p, "/api/races?token=s3cret-token", host="evil.example:%d" % p)[0],
                         421)
        code, err = s.stop()
        self.served.remove(s)
        self.assertEqual(code, 0)
        lines = [l for l in err.splitlines() if "open to the network" in l]
        self.assertEqual(len(lines), 1, err)

    def test_loopback_by_default_and_a_bad_listen_is_refused(self):
        s = self.serve("--db", self.db)
        self.assertEqual(s.host, "127.0.0.1")
        code, err = s.stop()
        self.served.remove(s)
        self.assertEqual(err, "")
        for listen in ("example.com:80", "127.0.0.1:99999", "[::1"):
            with self.subTest(listen=listen):
                code, out, err = run("serve", "--db", self.db, "--listen", listen)
                self.assertEqual(code, 2, err)
                self.assertIn("--listen", err)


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
