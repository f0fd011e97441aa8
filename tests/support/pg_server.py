"""The PostgreSQL server that a test module's tests share, started once by
the module: initdb and pg_ctl in a temporary folder, listening on a Unix
socket in it alone (no TCP), run as nobody when the tests run as root.
Each test makes a database of its own on it (new_database)."""

import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile

NOBODY = 65534
# Folders with short names that the server's user can reach, for the Unix
# sockets in them (at most 107 bytes a name) whatever TMPDIR says.
SHORT = "/tmp" if os.access("/tmp", os.W_OK) else None
# Conditions are waited on, not times; this only bounds a test gone wrong.
LONG = 120

# bindir, top (the folder and the socket's), data, n (databases made);
# skip: why there is no server.
PG = {}


def find_server():
    for d in sorted(glob.glob("/usr/lib/postgresql/*/bin"), key=lambda p: [
            int(x) for x in re.findall(r"\d+", p)], reverse=True):
        if os.access(os.path.join(d, "initdb"), os.X_OK):
            return d
    initdb = shutil.which("initdb")
    return os.path.dirname(initdb) if initdb else None


def as_server_user(cmd):
    if os.geteuid() != 0:
        return cmd
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", *cmd]


def start(prefix="qpg-"):
    """Starts the server, once; where there is none, PG["skip"] says why."""
    if PG:
        return
    bindir = find_server()
    if not bindir:
        PG["skip"] = ("no PostgreSQL server programs (initdb, pg_ctl) in /usr/lib/postgresql/*/bin "
                      "or on PATH; install the postgresql package")
        return
    top = tempfile.mkdtemp(prefix=prefix, dir=SHORT)
    if os.geteuid() == 0:
        os.chown(top, NOBODY, NOBODY)
    data = os.path.join(top, "data")
    subprocess.run(as_server_user([os.path.join(bindir, "initdb"), "-D", data, "-U", "postgres",
                                   "-A", "trust", "-E", "UTF8", "--no-locale", "-N"]),
                   check=True, capture_output=True, timeout=LONG)
    subprocess.run(as_server_user([os.path.join(bindir, "pg_ctl"), "-D", data, "-w", "-l",
                                   os.path.join(top, "log"), "-o",
                                   "-k %s -c listen_addresses='' -c fsync=off" % top, "start"]),
                   check=True, capture_output=True, timeout=LONG)
    PG.update(bindir=bindir, top=top, data=data, n=0)
    # A run stopped with SIGTERM still stops its server.
    signal.signal(signal.SIGTERM, lambda *_: (stop(), os._exit(1)))


def stop():
    if PG.get("stopped"):
        return
    PG["stopped"] = True
    if "data" in PG:
        subprocess.run(as_server_user([os.path.join(PG["bindir"], "pg_ctl"), "-D", PG["data"],
                                       "-m", "immediate", "stop"]), capture_output=True)
    if "top" in PG:
        shutil.rmtree(PG["top"], True)


def psql(dbname, sql, check=True):
    """What psql prints of sql, unaligned: a row a line, columns split by |."""
    p = subprocess.run([os.path.join(PG["bindir"], "psql"), "-X", "-q", "-At", "-F", "|",
                        "-v", "ON_ERROR_STOP=1", "-h", PG["top"], "-U", "postgres", "-d", dbname,
                        "-c", sql], capture_output=True, timeout=LONG)
    if check and p.returncode != 0:
        raise AssertionError(p.stderr.decode())
    return p.stdout.decode()


def new_database(prefix):
    """A new database on the server: its name and its URL."""
    PG["n"] += 1
    name = "%s%d" % (prefix, PG["n"])
    psql("postgres", "CREATE DATABASE %s" % name)
    return name, "postgresql:///%s?host=%s&user=postgres" % (name, PG["top"])
