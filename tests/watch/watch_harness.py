"""What the watch tests share: race records and mornings of snapshots made
to order, files put into a folder as downloaders write them, the tool run
once or as a watch in the background with its events read as they come, and
a folder and database a test.

The test scripts take TOOL SOURCE_DIR GENERATOR as their first arguments."""

import json
import os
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
import pg_server  # noqa: E402,F401  (the PostgreSQL server, started for the tests that need it)
from pg_server import LONG, PG, psql  # noqa: E402,F401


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
