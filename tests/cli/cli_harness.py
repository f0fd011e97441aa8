"""What the scripts that run quillora-odds from this folder share, over what
tool_runs gives every such script: the programs the build made and the
project folder, the samples, a run of the tool on pipes or on a terminal,
the records of a race to change and write back, and a line's width on a
terminal.

Each script takes TOOL ODDSGEN ARCHIVER SOURCE_DIR first, read here; what
follows names the tests to run, as unittest takes them."""

import os
import shutil
import sys
import unittest

from tool_runs import records, run_tool, run_tool_on_terminal, runtime_folder

TOOL, ODDSGEN, ARCHIVER, SRC = (os.path.abspath(a) for a in sys.argv[1:5])
SAMPLES = os.path.join(SRC, "samples")
TOKYO = os.path.join(SAMPLES, "tokyo-20261107.odds")
KYOTO = os.path.join(SAMPLES, "kyoto-20261107.odds")
FORECAST = os.path.join(SAMPLES, "tokyo-20261108-forecast.odds")
DAMAGED = os.path.join(SAMPLES, "kyoto-20261108-damaged.odds")
# One morning of snapshots of the same races, in the order of their times.
SNAPSHOTS = [os.path.join(SAMPLES, f"nakayama-20261114-{t}.odds")
             for t in ("0830", "0845", "0900", "0915", "0930", "0945")]

RUNTIME_DIR = runtime_folder()


def run(*args, **how):
    return run_tool(TOOL, *args, **how)


def run_on_terminal(*args, env=None):
    """Runs the tool with standard output on a terminal, TERM=xterm unless env
    says otherwise (None removes a variable); returns what it wrote there."""
    return run_tool_on_terminal(TOOL, *args, env=env)


def win_at(h):
    return 29 + 5 * (h - 1)


races_of = records


def write_races(path, races):
    with open(path, "wb") as f:
        f.write(b"".join(bytes(r) for r in races))
    return path


def columns(text):
    """The width of a line on a terminal: wide characters take two columns."""
    import unicodedata
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


def main():
    """Runs the calling script's tests, each named as it runs, then removes
    the runtime folder."""
    try:
        unittest.main(argv=[sys.argv[0], "-v", *sys.argv[5:]])
    finally:
        shutil.rmtree(RUNTIME_DIR, ignore_errors=True)
