"""What the scripts that run quillora-odds as a user runs it share: a runtime
folder for Qt, the records of an odds file, a scratch folder for each test,
and runs of the tool on pipes and on a terminal."""

import os
import pty
import subprocess
import tempfile
import unittest

RECORD = 1227


def runtime_folder():
    """Qt warns on standard error where a user's session would have set
    XDG_RUNTIME_DIR: a private one unless the caller has one; returns the
    folder made, for the caller to remove."""
    folder = tempfile.mkdtemp(prefix="quillora-odds-runtime-")
    os.chmod(folder, 0o700)
    os.environ.setdefault("XDG_RUNTIME_DIR", folder)
    return folder


def tool_env(env=None):
    """The environment a run sees: this one without NO_COLOR, with `env`'s
    variables set (None removes one)."""
    e = dict(os.environ)
    e.pop("NO_COLOR", None)
    for k, v in (env or {}).items():
        if v is None:
            e.pop(k, None)
        else:
            e[k] = v
    return e


def run_tool(tool, *args, stdin=None, env=None, cwd=None, preexec_fn=None):
    """Runs the tool on pipes; returns its exit code, output and errors."""
    p = subprocess.run([tool, *args], input=stdin, capture_output=True, env=tool_env(env),
                       cwd=cwd, timeout=120, preexec_fn=preexec_fn)
    return p.returncode, p.stdout, p.stderr


def run_tool_on_terminal(tool, *args, env=None, columns=None):
    """Runs the tool with standard output on a terminal, TERM=xterm unless env
    says otherwise, `columns` wide where given; returns what it wrote there."""
    master, slave = pty.openpty()
    if columns is not None:
        import fcntl
        import struct
        import termios
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
    p = subprocess.Popen([tool, *args], stdout=slave, stderr=subprocess.DEVNULL,
                         env=tool_env({"TERM": "xterm", **(env or {})}))
    os.close(slave)
    data = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        data += chunk
    p.wait()
    os.close(master)
    return data.replace(b"\r\n", b"\n")


def records(path):
    """The whole records of an odds file, each to change at will."""
    with open(path, "rb") as f:
        data = f.read()
    return [bytearray(data[k:k + RECORD]) for k in range(0, len(data) - RECORD + 1, RECORD)]


class ScratchCase(unittest.TestCase):
    """A test with a folder of its own, self.dir, removed after it."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)
