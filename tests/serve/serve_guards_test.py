"""quillora-odds serve's answers to hostile requests: other hosts, methods
and paths, over-long requests, idle and never-reading connections, the
token, and the address it listens on, with real sockets on loopback.

usage: serve_guards_test.py TOOL SOURCE_DIR ODDSGEN
"""
import glob
import os
import resource
import socket
import subprocess
import time
import unittest

from serve_harness import NAKAYAMA, ODDSGEN, PATIENCE, Events, Tmp, get, request, run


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



if __name__ == "__main__":
    unittest.main()
