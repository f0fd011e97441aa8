#!/usr/bin/env python3
"""quillora-odds as it meets its user: help and version, colour and width on a
terminal and off it, options short and in percent, suggestions for what is
misspelt, formulas in Excel CSV, shell completion, the manual page, every
example as written, and the generator's options.

Usage: cli_usage_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]"""

import csv
import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from cli_harness import (KYOTO, ODDSGEN, SAMPLES, SNAPSHOTS, SRC, TOKYO, TOOL, columns, main,
                        races_of, run, run_on_terminal, write_races)
from tool_runs import run_tool_on_terminal


class HelpAndColour(unittest.TestCase):
    def test_help_of_every_command(self):
        _, general, _ = run("--help")
        for cmd in ("list", "show", "rank", "diff", "png", "history"):
            with self.subTest(cmd):
                code, out, err = run(cmd, "--help")
                self.assertEqual(code, 0)
                self.assertIn(b"Usage: quillora-odds " + cmd.encode(), out)
                self.assertRegex(out, rb"Examples?:\n  quillora-odds " + cmd.encode())
                self.assertTrue(all(columns(l) <= 80 for l in out.decode().splitlines()), out)
                # help COMMAND is the same.
                self.assertEqual(run("help", cmd), (0, out, b""))
                # The top-level help carries the command's summary whole.
                summary = out.decode().splitlines()[1]
                self.assertIn(f"  {cmd:<8}{summary}\n", general.decode())
        self.assertTrue(all(columns(l) <= 80 for l in general.decode().splitlines()), general)
        self.assertIn(b"Commands:", general)
        self.assertEqual(run("help")[1], general)

    def test_each_command_offers_only_its_options(self):
        every = {"--max-decoded", "--help", "--version"}
        choose = {"--race", "--course", "--date", "--number", "--meeting", "--day"}
        data = {"--format", "--encoding", "--excel", "--compact"}
        rules = {"--share-points", "--per-minute", "--rank-jump", "--skip-favourites",
                 "--max-odds", "--pair-anomaly"}
        offered = {
            "list": data | {"--as-dropped"} | every,
            "show": data | choose | {"--as-dropped", "--color", "--all", "--kind", "--at",
                                     "--db", "--payout-rates"} | every,
            "rank": data | choose | {"--as-dropped", "--color", "--kind", "--all-rows", "--at",
                                     "--db", "--payout-rates"} | every,
            "diff": data | rules | {"--as-dropped", "--color", "--kind", "--threshold",
                                    "--since", "--changed", "--falls", "--alert"} | every,
            "png": choose | {"--kind", "--output"} | every,
            "history": data | choose | rules | {"--color", "--kind", "--threshold", "--alert", "--png",
                                        "--db", "--output", "--since", "--latest", "--all-rows",
                                        "--at", "--until", "--payout-rates"}
                       | every,
            "store": {"--db", "--wait"} | every,
            "compare": data | choose | {"--kind", "--pair-anomaly", "--output"} | every,
        }
        import re
        for cmd, options in offered.items():
            with self.subTest(cmd):
                out = run(cmd, "--help")[1].decode()
                self.assertEqual(set(re.findall(r"^\s+(?:-\w, )?(--[a-z-]+)", out, re.M)),
                                 options)

    def test_version(self):
        self.assertEqual(run("--version")[:2], (0, b"quillora-odds 1.0.1.0\n"))
        self.assertEqual(run("show", "--version")[:2], (0, b"quillora-odds 1.0.1.0\n"))

    def test_every_output_is_checked(self):
        # A full disk: exit 1 and the system's reason, for every kind of output.
        for args in (["--help"], ["--version"], ["help", "show"], ["show", "--help"],
                     ["list", TOKYO], ["show", "--race", "0", TOKYO],
                     ["show", "--format", "json", TOKYO], ["rank", "--format", "csv", TOKYO],
                     ["diff", TOKYO, TOKYO], ["png", "-o", "-", TOKYO],
                     ["--completion", "bash"]):
            with self.subTest(args=args):
                with open("/dev/full", "wb") as full:
                    p = subprocess.run([TOOL, *args], stdout=full, stderr=subprocess.PIPE,
                                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                                       timeout=120)
                self.assertEqual(p.returncode, 1, p.stderr)
                self.assertEqual(p.stderr,
                                 b"quillora-odds: standard output: No space left on device\n")

    def test_colour_only_where_it_shows(self):
        args = ("show", "--race", "0", "--kind", "win")
        on = b"\x1b[34m 12.3\x1b[0m"
        cases = [
            ("terminal", {}, (), True),
            ("NO_COLOR set", {"NO_COLOR": "1"}, (), False),
            # Only a NO_COLOR that is present and not empty turns colour off.
            ("NO_COLOR empty", {"NO_COLOR": ""}, (), True),
            ("TERM=dumb", {"TERM": "dumb"}, (), False),
            ("no TERM", {"TERM": None}, (), False),
            ("--color=never", {}, ("--color=never",), False),
            ("--color never", {}, ("--color", "never"), False),
            ("--color auto on dumb", {"TERM": "dumb"}, ("--color", "auto"), False),
            ("--color=always over NO_COLOR", {"NO_COLOR": "1"}, ("--color=always",), True),
            ("--color always on dumb", {"TERM": "dumb"}, ("--color", "always"), True),
            ("--color alone on dumb", {"TERM": "dumb"}, ("--color",), True),
        ]
        for name, env, extra, coloured in cases:
            with self.subTest(name):
                out = run_on_terminal(*args, *extra, TOKYO, env=env)
                self.assertIn(b" 12.3", out)
                if coloured:
                    self.assertIn(on, out)
                else:
                    self.assertNotIn(b"\x1b[", out)
        # Not a terminal: no colour unless asked for, in any spelling.
        self.assertNotIn(b"\x1b[", run(*args, TOKYO)[1])
        for extra in (("--color",), ("--color", "always"), ("--color=always",)):
            with self.subTest(extra=extra):
                code, out, err = run(*args, *extra, TOKYO)
                self.assertEqual(code, 0, err)
                self.assertIn(on, out)
        # "--color never" takes never as the value, not as a FILE.
        code, out, err = run("show", "--color", "never", "--race", "0", TOKYO)
        self.assertEqual((code, err), (0, b""))
        self.assertNotIn(b"\x1b[", out)


class TextWidth(unittest.TestCase):
    @staticmethod
    def width(out):
        return max(columns(l) for l in out.decode().splitlines())

    def test_text_fits_100_columns_unless_the_terminal_is_wider(self):
        _, js, _ = run("show", "--race", "0", "--format", "json", TOKYO)
        quinella = json.loads(js)["races"][0]["quinella"]
        for kind in ("all", "quinella", "bracket_quinella", "win"):
            with self.subTest(kind=kind):
                code, out, err = run("show", "--race", "0", "--kind", kind, TOKYO)
                self.assertEqual(code, 0, err)
                self.assertLessEqual(self.width(out), 100)
                if kind in ("all", "quinella"):
                    # Every quinella cell is still there, folded below.
                    cells = b" ".join(out.split())
                    for c in quinella:
                        self.assertIn(c["text"].strip().encode(), cells)
        quinella = ("show", "--race", "0", "--kind", "quinella", "--color=never", TOKYO)
        self.assertGreater(self.width(run(*quinella, env={"COLUMNS": "130"})[1]), 100)
        # A terminal as wide as COLUMNS says, or as its own size says.
        self.assertGreater(self.width(run_on_terminal(*quinella, env={"COLUMNS": "130"})), 100)
        self.assertLessEqual(self.width(run_on_terminal(*quinella, env={"COLUMNS": None})), 100)
        for cmd in (["list", TOKYO, KYOTO], ["rank", "--kind", "all", TOKYO],
                    ["diff", TOKYO, TOKYO]):
            with self.subTest(cmd=cmd[0]):
                self.assertLessEqual(self.width(run(*cmd)[1]), 100)


def run_on_terminal_of(columns_, *args, env=None):
    """run_on_terminal on a terminal of the given width, COLUMNS unset."""
    return run_tool_on_terminal(TOOL, *args, env={"COLUMNS": None, **(env or {})},
                                columns=columns_)


class Options(unittest.TestCase):
    def test_short_options(self):
        long_ = run("history", "--race", "10", "--kind", "win", "--format", "csv", *SNAPSHOTS)
        self.assertEqual(run("history", "-r", "10", "-k", "win", "-f", "csv", *SNAPSHOTS), long_)
        self.assertEqual(run("history", "-r10", "-kwin", "-fcsv", *SNAPSHOTS), long_)

    def test_threshold_in_percent(self):
        plain = run("diff", "--threshold", "20", "-f", "json", SNAPSHOTS[0], SNAPSHOTS[-1])
        self.assertEqual(run("diff", "--threshold", "20%", "-f", "json", SNAPSHOTS[0],
                             SNAPSHOTS[-1]), plain)
        code, _, err = run("diff", "--threshold", "0.2", SNAPSHOTS[0], SNAPSHOTS[-1])
        self.assertEqual(code, 0)
        self.assertEqual(err, b"quillora-odds: --threshold 0.2 is 0.2 %, less than one percent; "
                              b"for 20 % give --threshold 20\n")
        self.assertEqual(run("diff", "--threshold", "0.2%", SNAPSHOTS[0], SNAPSHOTS[-1])[2], b"")

    def test_a_misspelt_command_or_option_gets_a_suggestion(self):
        for args, message in (
                (["shwo"], "'shwo' is not a command\nThe most similar command is\n\tshow\n"),
                (["histroy"], "\n\thistory\n"),
                (["history", "--thresold", "3"], "The most similar option is\n\t--threshold\n"),
                (["xyzzy"], None)):
            with self.subTest(args=args):
                code, _, err = run(*args)
                self.assertEqual(code, 2)
                if message:
                    self.assertIn(message, err.decode())
                else:
                    self.assertNotIn("most similar", err.decode())

    def test_history_picture_to_o_and_standard_output(self):
        with tempfile.TemporaryDirectory() as d:
            code, out, err = run("history", "-r", "10", "-o", "-", *SNAPSHOTS, cwd=d)
            self.assertEqual((code, err), (0, b""))
            self.assertTrue(out.startswith(b"\x89PNG\r\n\x1a\n"))
            self.assertEqual(os.listdir(d), [])
            code, _, err = run("history", "-r", "10", "--png", "old.png", *SNAPSHOTS, cwd=d)
            self.assertEqual(code, 0)
            self.assertIn(b"--png FILE is now -o FILE", err)
            with open(os.path.join(d, "old.png"), "rb") as f:
                self.assertEqual(f.read(), out)

    def test_excel_csv_neutralises_formulas(self):
        with tempfile.TemporaryDirectory() as d:
            shutil.copy(TOKYO, os.path.join(d, "=1+2.odds"))
            shutil.copy(TOKYO, os.path.join(d, "@cmd.odds"))
            for cmd in (["list"], ["show", "-k", "win"], ["rank"], ["history", "-k", "win"]):
                with self.subTest(cmd=cmd[0]):
                    _, plain, _ = run(*cmd, "-f", "csv", "=1+2.odds", "@cmd.odds", cwd=d)
                    _, excel, _ = run(*cmd, "-f", "csv", "--excel", "=1+2.odds", "@cmd.odds",
                                      cwd=d)
                    plain_rows = list(csv.DictReader(io.StringIO(plain.decode())))
                    excel_rows = list(csv.DictReader(io.StringIO(excel.decode("utf-8-sig"))))
                    files = {r["file"] for r in plain_rows}
                    self.assertTrue(files and files <= {"=1+2.odds", "@cmd.odds"}, files)
                    self.assertEqual({r["file"] for r in excel_rows}, {"'" + f for f in files})
                    # Everything else as it was: numbers stay numbers.
                    for p, e in zip(plain_rows, excel_rows):
                        self.assertEqual({k: v for k, v in p.items() if k != "file"},
                                         {k: v for k, v in e.items() if k != "file"})


class Width(unittest.TestCase):
    def test_text_is_laid_out_for_the_terminal(self):
        # Twelve snapshots: the same race twice over, an hour apart.
        with tempfile.TemporaryDirectory() as d:
            files = list(SNAPSHOTS)
            for k, path in enumerate(SNAPSHOTS):
                r = races_of(path)[10]
                r[21:25] = b"%04d" % (1000 + 15 * k)
                files.append(write_races(os.path.join(d, f"later{k}.odds"), [r]))
            args = ("history", "-r", "10", "-k", "win", "--color=never", *files)
            for width, per_block in ((80, 7), (100, 10), (72, 6)):
                with self.subTest(width=width):
                    out = run_on_terminal_of(width, *args).decode()
                    self.assertLessEqual(max(columns(l) for l in out.splitlines()), width)
                    headings = [l for l in out.splitlines() if l.startswith("horse")]
                    self.assertEqual([len(h.split()) - 1 for h in headings][:1], [per_block])
            # Off a terminal: 100 columns, or COLUMNS.
            _, out, _ = run(*args)
            self.assertEqual(len(out.decode().splitlines()[2].split()) - 1, 10)
            _, out, _ = run(*args, env={"COLUMNS": "80"})
            self.assertLessEqual(max(columns(l) for l in out.decode().splitlines()), 80)
        # show folds the quinella triangle below the rest for the width, as
        # far as its label columns allow.
        wide = run_on_terminal_of(130, "show", "-r", "0", "-k", "quinella", "--color=never",
                                  TOKYO).decode()
        narrow = run_on_terminal_of(80, "show", "-r", "0", "-k", "quinella", "--color=never",
                                    TOKYO).decode()
        self.assertGreater(max(columns(l) for l in wide.splitlines()), 100)
        self.assertLessEqual(max(columns(l) for l in narrow.splitlines()), 100)


class Generator(unittest.TestCase):
    def gen(self, *args):
        p = subprocess.run([ODDSGEN, *args], capture_output=True, timeout=60)
        return p.returncode, p.stdout, p.stderr

    def test_options_are_named_for_what_they_are(self):
        cases = [
            (["--foo"], 2, b"quillora-oddsgen: --foo: unknown option\n"),
            (["-x"], 2, b"quillora-oddsgen: -x: unknown option\n"),
            (["--course"], 2, b"quillora-oddsgen: --course: needs a value\n"),
            (["--course", "4", "--date", "20261107", "--meeting", "5", "--day", "1"], 2,
             b"quillora-oddsgen: --seed is required\n"),
        ]
        for args, code, first in cases:
            with self.subTest(args=args):
                got, out, err = self.gen(*args)
                self.assertEqual(got, code, err)
                self.assertEqual(out, b"")
                self.assertTrue(err.startswith(first), err)
                self.assertIn(b"quillora-oddsgen --help", err)
        code, out, err = self.gen("--version")
        self.assertEqual((code, out, err), (0, b"quillora-oddsgen 1.0.1.0\n", b""))
        code, out, err = self.gen("--help")
        self.assertEqual((code, err), (0, b""))
        self.assertIn(b"--version", out)
        self.assertIn(b"--course C", out)


def examples():
    """Every example the README, the manual page and the --help texts show,
    as written."""
    found = []
    for readme in ("README.md", os.path.join("samples", "README.md")):
        with open(os.path.join(SRC, readme), encoding="utf-8") as f:
            found += [(readme, l.strip()) for l in f
                      if l.startswith(("    quillora-odds ", "    quillora-oddsgen ",
                                       "    mkdir -p "))]
    with open(os.path.join(SRC, "doc", "man", "quillora-odds.1"), encoding="utf-8") as f:
        page = f.read()
    block = page.split(".SH EXAMPLES", 1)[1].split(".nf", 1)[1].split(".fi", 1)[0]
    found += [("manual page", l.replace("\\-", "-").strip()) for l in block.splitlines()
              if l.strip()]
    # results makes the database that report's examples read.
    for cmd in ("list", "show", "rank", "diff", "png", "history", "store", "watch", "movers",
                "results", "report"):
        out = run(cmd, "--help")[1].decode()
        found += [(f"{cmd} --help", l.strip()) for l in out.split("Example", 1)[1].splitlines()
                  if l.startswith(("  quillora-odds ", "  quillora-oddsgen "))]
    found += [("--help", l.strip()) for l in run("--help")[1].decode().splitlines()
              if l.startswith("  quillora-odds ")]
    return found


class Examples(unittest.TestCase):
    def test_every_example_runs_as_written_from_the_project_folder(self):
        found = examples()
        self.assertGreater(len([w for w, _ in found if w == "README.md"]), 5)
        self.assertGreater(len([w for w, _ in found if w == "manual page"]), 5)
        with tempfile.TemporaryDirectory() as d:
            # A project folder of its own, so that what the examples write
            # lands there.
            shutil.copytree(SAMPLES, os.path.join(d, "samples"))
            # Two snapshots of one day's races, as the diff examples name them.
            for name, seed in (("morning.odds", "1107"), ("noon.odds", "2000")):
                subprocess.run([ODDSGEN, "--course", "4", "--date", "20261107", "--meeting",
                                "5", "--day", "1", "--seed", seed, "--advance", "-o",
                                os.path.join(d, name)], check=True)
            env = dict(os.environ, PATH=os.pathsep.join([os.path.dirname(TOOL),
                                                         os.path.dirname(ODDSGEN),
                                                         os.environ["PATH"]]),
                       QT_QPA_PLATFORM="offscreen")
            env.pop("NO_COLOR", None)
            for where, line in found:
                with self.subTest(where=where, example=line):
                    p = subprocess.run(["bash", "-c", line], cwd=d, env=env, capture_output=True,
                                       timeout=120)
                    # 3 is what an example asking for alerts says when it finds one.
                    self.assertIn(p.returncode, (0, 3) if "--alert" in line else (0,), p.stderr)
                    self.assertEqual(p.stderr, b"")


class Completion(unittest.TestCase):
    BASH = os.path.join(os.path.dirname(TOOL), "completions", "quillora-odds")
    ZSH = os.path.join(os.path.dirname(TOOL), "completions", "_quillora-odds")

    def complete(self, *words):
        """What bash offers for the last of words, as COMP_WORDBREAKS splits
        them (an = stands alone)."""
        script = (f"source {self.BASH}\nCOMP_WORDS=({' '.join(repr(w) for w in words)})\n"
                  f"COMP_CWORD={len(words) - 1}\n_quillora_odds\nprintf '%s\\n' \"${{COMPREPLY[@]}}\"")
        p = subprocess.run(["bash", "-c", script], capture_output=True, timeout=30)
        self.assertEqual(p.stderr, b"")
        return set(p.stdout.decode().split())

    def test_the_installed_scripts_are_what_the_tool_makes(self):
        for path, shell in ((self.BASH, "bash"), (self.ZSH, "zsh")):
            with open(path, "rb") as f:
                self.assertEqual(f.read(), run("--completion", shell, env={"LANG": "C"})[1])

    def test_bash_offers_what_the_help_shows(self):
        import re
        self.assertEqual(self.complete("quillora-odds", ""),
                         {"list", "show", "rank", "diff", "png", "history", "store", "watch",
                          "movers", "compare", "results", "report", "serve", "help", "--help",
                          "--version"})
        for cmd in ("list", "show", "rank", "diff", "png", "history", "store", "watch", "movers",
                    "results", "report", "serve"):
            with self.subTest(cmd):
                out = run(cmd, "--help")[1].decode()
                shown = set(re.findall(r"^\s+(?:(-\w), )?(--[a-z-]+)", out, re.M))
                options = {o for pair in shown for o in pair if o}
                self.assertEqual(self.complete("quillora-odds", cmd, "-"), options)
        self.assertEqual(self.complete("quillora-odds", "show", "--format", ""),
                         {"text", "csv", "json", "jsonl"})
        self.assertEqual(self.complete("quillora-odds", "show", "--format", "=", "c"), {"csv"})
        self.assertEqual(self.complete("quillora-odds", "diff", "--color", "="),
                         {"auto", "always", "never"})
        self.assertEqual(self.complete("quillora-odds", "png", "--kind", ""),
                         {"bracket_quinella", "quinella", "枠連", "馬連"})
        self.assertEqual(self.complete("quillora-odds", "help", "s"), {"show", "store", "serve"})
        files = self.complete("quillora-odds", "png", "-o", os.path.join(SAMPLES, "tokyo-20261107"))
        self.assertEqual(files, {TOKYO})

    def test_zsh_script(self):
        if not shutil.which("zsh"):
            self.fail("zsh is not installed (packages/debian-test.txt names it)")
        p = subprocess.run(["zsh", "-n", self.ZSH], capture_output=True)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        with open(self.ZSH, encoding="utf-8") as f:
            script = f.read()
        for cmd in ("list", "show", "rank", "diff", "png"):
            block = script.split(f"\n    {cmd})\n", 1)[1].split(";;", 1)[0]
            out = run(cmd, "--help", env={"LANG": "C"})[1].decode()
            import re
            for option in re.findall(r"^\s+(?:-\w, )?(--[a-z]+)", out, re.M):
                self.assertIn(option, block, cmd)


class Manual(unittest.TestCase):
    def test_manual_page_has_no_warnings(self):
        page = os.path.join(SRC, "doc", "man", "quillora-odds.1")
        p = subprocess.run(["man", "--warnings", "-l", page], capture_output=True,
                           env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
        self.assertEqual(p.returncode, 0)
        self.assertEqual(p.stderr, b"")
        import re
        self.assertIn(b"EXIT STATUS", re.sub(rb".\x08", b"", p.stdout))


if __name__ == "__main__":
    main()
