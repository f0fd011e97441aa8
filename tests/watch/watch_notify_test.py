#!/usr/bin/env python3
"""quillora-odds watch handing its alerts on: --exec commands that fail,
hang or cannot start, and --notify against a real session bus of the
test's own, with and without a notification service on it.

Usage: watch_notify_test.py TOOL SOURCE_DIR GENERATOR"""

import json
import os
import shutil
import subprocess
import sys
import unittest

from watch_harness import LONG, TOOL, Tmp, env_without_pg, events, morning, put, record, run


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
        # A command line of this run's own, so that no other sleep on the
        # machine is taken for it.
        hang = "sleep 1000.%d" % os.getpid()
        w = self.watch("--exec", hang, "--exec-timeout", "1").ready()
        m = morning(races=1, snapshots=2)
        for k, recs in enumerate(m):
            put(os.path.join(self.dir, "%d.odds" % k), recs)
        w.wait_for(lambda ev: any(e["event"] == "exec_failed" for e in ev), "timed out")
        self.assertEqual(w.of("exec_failed")[0]["how"], "timed_out")
        # Still watching.
        put(os.path.join(self.dir, "later.odds"), [record(race=2, announced=930)])
        w.files_done(3)
        self.assertEqual(w.stop(), 3)
        self.assertEqual(subprocess.run(["pgrep", "-f", "^" + hang + "$"],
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


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
