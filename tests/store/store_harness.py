"""What the store tests share: race records made to order, the tool run as
a process of its own and waited on, a folder a test, and the PostgreSQL
server the PostgreSQL tests share (started once a process, by the test
module's setUpModule).

The test scripts take TOOL SOURCE_DIR READ_CHECK as their first arguments."""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

TOOL, SRC, READ_CHECK = (os.path.abspath(a) for a in sys.argv[1:4])
sys.path.insert(0, os.path.join(SRC, "tests", "support"))
import pg_server  # noqa: E402  (the PostgreSQL server the tests share)
from pg_server import PG, SHORT, psql  # noqa: E402,F401  (PG and psql for the tests)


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


def nakayama():
    return sorted(glob.glob(os.path.join(SRC, "samples", "nakayama-2026*.odds")))


def setUpModule():
    pg_server.start("qpg-")


tearDownModule = pg_server.stop
