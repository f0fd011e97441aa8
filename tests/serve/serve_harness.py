"""What the serve tests share: the tool's serve as a process of its own,
raw HTTP on loopback, a client of the event stream, a folder a test.

The test scripts take TOOL SOURCE_DIR ODDSGEN as their first arguments,
which this module reads and takes off before unittest sees them.
"""
import glob
import json
import os
import re
import select
import signal
import socket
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

