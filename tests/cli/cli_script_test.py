#!/usr/bin/env python3
"""quillora-odds run as a user runs it: golden outputs, CSV read back by a CSV
parser, CP932, archives, standard input, exit codes, help, colours, the
and the manual page.

Usage: cli_script_test.py TOOL ODDSGEN SOURCE_DIR
Set QUILLORA_UPDATE_GOLDEN=1 to write the golden files anew."""

import csv
import io
import json
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL, ODDSGEN, SRC = map(os.path.abspath, sys.argv[1:4])
SAMPLES = os.path.join(SRC, "samples")
GOLDEN = os.path.join(SRC, "tests", "cli", "golden")
TOKYO = os.path.join(SAMPLES, "tokyo-20261107.odds")
KYOTO = os.path.join(SAMPLES, "kyoto-20261107.odds")
FORECAST = os.path.join(SAMPLES, "tokyo-20261108-forecast.odds")
DAMAGED = os.path.join(SAMPLES, "kyoto-20261108-damaged.odds")
# One morning of snapshots of the same races, in the order of their times.
SNAPSHOTS = [os.path.join(SAMPLES, f"nakayama-20261114-{t}.odds")
             for t in ("0830", "0845", "0900", "0915", "0930", "0945")]


def crc16(data):
    c = 0
    for b in data:
        c ^= b
        for _ in range(8):
            c = (c >> 1) ^ 0xA001 if c & 1 else c >> 1
    return c


def rename_first_lzh_member(path, old, new):
    """Gives the first member of a level-2 lzh archive another name of the same
    length, as LHa on a Japanese system writes it, and fixes the header's CRC."""
    assert len(old) == len(new)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    size = data[0] | data[1] << 8
    assert data[20] == 2, "not a level-2 header"
    header = data[:size]
    pos, crc_at = 24, None
    n = header[pos] | header[pos + 1] << 8
    pos += 2
    while n:
        kind = header[pos]
        if kind == 0:
            crc_at = pos + 1
        elif kind == 1:
            assert bytes(header[pos + 1:pos + n - 2]) == old
            header[pos + 1:pos + n - 2] = new
        pos += n - 2
        n = header[pos] | header[pos + 1] << 8
        pos += 2
    header[crc_at:crc_at + 2] = b"\0\0"
    crc = crc16(header)
    header[crc_at:crc_at + 2] = bytes([crc & 0xFF, crc >> 8])
    data[:size] = header
    with open(path, "wb") as f:
        f.write(data)


def run(*args, stdin=None, env=None, cwd=None):
    e = dict(os.environ)
    e.pop("NO_COLOR", None)
    if env:
        e.update(env)
    p = subprocess.run([TOOL, *args], input=stdin, capture_output=True, env=e, cwd=cwd,
                       timeout=120)
    return p.returncode, p.stdout, p.stderr


def rel(path):
    return os.path.relpath(path, SRC)


class Golden(unittest.TestCase):
    """Every format of each command, run from the project folder on the
    samples, so that the file names the data outputs carry are stable."""

    def check(self, name, args, formats=(("text", "txt"), ("csv", "csv"), ("json", "json"))):
        for fmt, ext in formats:
            with self.subTest(fmt=fmt):
                code, out, err = run(*args, "--format", fmt, cwd=SRC)
                self.assertEqual(code, 0, err)
                path = os.path.join(GOLDEN, f"{name}.{ext}")
                if os.environ.get("QUILLORA_UPDATE_GOLDEN"):
                    os.makedirs(GOLDEN, exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(out)
                with open(path, "rb") as f:
                    self.assertEqual(out, f.read(), f"{name}.{ext} differs")

    def test_list(self):
        self.check("list", ["list", rel(TOKYO), rel(KYOTO)],
                   (("text", "txt"), ("csv", "csv"), ("json", "json"), ("jsonl", "jsonl")))

    def test_show(self):
        self.check("show", ["show", "--race", "0", rel(TOKYO)])

    def test_rank(self):
        self.check("rank", ["rank", "--race", "4", "--kind", "all", rel(TOKYO)])

    def test_diff(self):
        self.check("diff", ["diff", "--kind", "win", rel(SNAPSHOTS[0]), rel(SNAPSHOTS[-1])])

    def test_history(self):
        self.check("history", ["history", "--race", "10", "--kind", "win", *map(rel, SNAPSHOTS)])


class CsvAndEncoding(unittest.TestCase):
    def test_csv_reads_back_as_the_json_cells(self):
        code, out, err = run("show", "--format", "csv", TOKYO, KYOTO)
        self.assertEqual(code, 0, err)
        self.assertIn(b"\r\n", out)
        rows = list(csv.reader(io.StringIO(out.decode("utf-8"), newline="")))
        header, body = rows[0], rows[1:]
        race_keys = ["index", "course", "course_name", "meeting", "day", "race", "date",
                     "date_raw", "label", "odds_kind", "odds_kind_text", "announced",
                     "announced_raw", "entered", "scratched", "created", "created_raw", "file",
                     "member", "record"]
        self.assertEqual(header, race_keys + ["table", "first", "second", "value", "text",
                                              "colour", "marker"])
        self.assertEqual(len(body), 24 * (18 + 36 + 153))
        self.assertTrue(all(len(r) == len(header) for r in body))
        code, out, _ = run("show", "--format", "json", TOKYO, KYOTO)
        cells = []
        for race in json.loads(out)["races"]:
            head = [str(race["index"]), str(race["course"]["code"]), race["course"]["name"],
                    str(race["meeting"]), str(race["day"]), str(race["race"]), race["date"],
                    race["date_raw"], race["label"], race["odds_kind"], race["odds_kind_text"],
                    race["announced"], race["announced_raw"], str(race["entered"]),
                    str(race["scratched"]), race["created"], race["created_raw"], race["file"],
                    race["member"] or "", str(race["record"])]
            for key in ("win", "bracket_quinella", "quinella"):
                for c in race[key]:
                    first, second = (c["horse"], "") if key == "win" else c["pair"]
                    value = "" if c["value"] is None else f"{c['value']:.1f}"
                    cells.append(head + [key, str(first), str(second), value, c["text"],
                                         c["colour"], c["marker"] or ""])
        self.assertEqual(body, cells)
        # Blanks of the viewer's texts survive the quoting.
        self.assertTrue(any(r[24].startswith("  ") for r in body))
        markers = {r[26] for r in body}
        self.assertTrue({"", "void", "scratched"} <= markers, markers)
        for r in body:
            self.assertEqual(r[23] == "", r[26] != "", r)

    def test_excel_csv_has_a_byte_order_mark_and_cr_lf(self):
        _, plain, _ = run("list", "--format", "csv", TOKYO)
        code, excel, err = run("list", "--format", "csv", "--excel", TOKYO)
        self.assertEqual(code, 0, err)
        self.assertEqual(excel, b"\xef\xbb\xbf" + plain)
        self.assertEqual(excel.count(b"\r\n"), 13)
        self.assertNotIn(b"\n", excel.replace(b"\r\n", b""))
        for args in (["--excel"], ["--format", "csv", "--excel", "--encoding", "cp932"],
                     ["--format", "json", "--excel"], ["--format", "csv", "--compact"]):
            with self.subTest(args=args):
                self.assertEqual(run("list", *args, TOKYO)[0], 2)

    def test_json_lines_are_one_race_a_line(self):
        code, out, err = run("show", "--format", "jsonl", "--kind", "win", TOKYO, KYOTO)
        self.assertEqual(code, 0, err)
        lines = out.decode().splitlines()
        self.assertEqual(len(lines), 24)
        races = [json.loads(line) for line in lines]
        _, doc, _ = run("show", "--format", "json", "--kind", "win", TOKYO, KYOTO)
        self.assertEqual(races, json.loads(doc)["races"])
        _, compact, _ = run("show", "--format", "json", "--compact", "--kind", "win", TOKYO)
        self.assertEqual(compact.count(b"\n"), 1)
        self.assertEqual(json.loads(compact), json.loads(run("show", "--format", "json",
                                                             "--kind", "win", TOKYO)[1]))

    def test_cp932_round_trip(self):
        for cmd in (["list", TOKYO, FORECAST], ["show", "--race", "1", TOKYO],
                    ["rank", "--race", "2", TOKYO], ["history", "--race", "3", *SNAPSHOTS]):
            with self.subTest(cmd=cmd[0]):
                _, utf8, _ = run(*cmd, "--format", "csv")
                code, sjis, err = run(*cmd, "--format", "csv", "--encoding", "cp932")
                self.assertEqual(code, 0, err)
                self.assertNotEqual(utf8, sjis)
                self.assertEqual(sjis.decode("cp932"), utf8.decode("utf-8"))
                self.assertIn("ﾚｰｽ".encode("cp932"), sjis)

    def test_encoding_needs_csv(self):
        code, _, err = run("list", "--encoding", "cp932", TOKYO)
        self.assertEqual(code, 2)
        self.assertIn(b"--encoding", err)


class Archives(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        for f in (TOKYO, KYOTO, DAMAGED):
            shutil.copy(f, self.dir)
        self.names = ["tokyo-20261107.odds", "kyoto-20261107.odds",
                      "kyoto-20261108-damaged.odds"]

    def tearDown(self):
        self.tmp.cleanup()

    def pack(self, kind):
        out = os.path.join(self.dir, "samples." + kind)
        if kind == "zip":
            subprocess.run(["zip", "-q", out, *self.names], cwd=self.dir, check=True)
        elif kind == "lzh":
            subprocess.run(["lha", "aq", out, *self.names], cwd=self.dir, check=True,
                           stdout=subprocess.DEVNULL)
        else:
            subprocess.run(["tar", "czf", out, *self.names], cwd=self.dir, check=True)
        return out

    def test_archives_give_the_output_of_the_unpacked_files(self):
        files = [os.path.join(self.dir, n) for n in self.names]

        def races(data):
            out = []
            for race in json.loads(data)["races"]:
                out.append((race.pop("file"), race.pop("member")))
                race.pop("index")
                out.append(race)
            return out

        for cmd in (["list"], ["show", "--format", "json"], ["rank", "--format", "json"]):
            _, expected, _ = run(*cmd, *files)
            for kind in ("zip", "lzh", "tgz"):
                with self.subTest(cmd=cmd[0], kind=kind):
                    archive = self.pack(kind)
                    code, out, err = run(*cmd, archive)
                    self.assertEqual(code, 0, err)
                    if cmd == ["list"]:
                        self.assertEqual(out, expected)
                    else:
                        got, want = races(out), races(expected)
                        self.assertEqual(got[1::2], want[1::2])
                        # Each race names its archive and member.
                        self.assertEqual(got[0::2], [(archive, os.path.basename(f))
                                                     for f, _ in want[0::2]])
                    # The damaged member is named as a member of its archive.
                    self.assertIn(b"samples." + kind.encode() + b": kyoto-20261108-damaged.odds: "
                                  b"record 7", err)

    def test_member_names_in_shift_jis_and_utf8_are_shown(self):
        name = "壊れた.odds".encode("cp932")
        with open(os.path.join(self.dir.encode(), name), "wb") as f:
            f.write(b"0123456789\r\n")
        # Info-ZIP under the C locale keeps the name's own bytes.
        archive = os.path.join(self.dir, "names.zip")
        subprocess.run([b"zip", b"-q", archive.encode(), name, b"tokyo-20261107.odds"],
                       cwd=self.dir, check=True, env=dict(os.environ, LC_ALL="C"))
        code, out, err = run("list", archive)
        self.assertEqual(code, 0, err)
        self.assertIn("names.zip: 壊れた.odds: record 1 is incomplete".encode(), err)
        self.assertEqual(out.count("東京".encode()), 12)
        # LHa names are Shift_JIS bytes; the archiver here writes ASCII only,
        # so the name is put in afterwards.
        with open(os.path.join(self.dir, "ab.odds"), "wb") as f:
            f.write(b"0123456789\r\n")
        lzh = os.path.join(self.dir, "names.lzh")
        subprocess.run(["lha", "aq", lzh, "ab.odds", "tokyo-20261107.odds"], cwd=self.dir,
                       check=True, stdout=subprocess.DEVNULL)
        rename_first_lzh_member(lzh, b"ab.odds", "壊.odds".encode("cp932"))
        code, out, err = run("list", lzh)
        self.assertEqual(code, 0, err)
        self.assertIn("names.lzh: 壊.odds: record 1 is incomplete".encode(), err)
        self.assertEqual(out.count("東京".encode()), 12)
        # Python's zipfile marks the name as UTF-8.
        import zipfile
        flagged = os.path.join(self.dir, "flagged.zip")
        with zipfile.ZipFile(flagged, "w") as z:
            z.writestr("壊れた.odds", b"012")
        code, _, err = run("list", flagged)
        self.assertEqual(code, 1)
        self.assertIn("flagged.zip: 壊れた.odds: record 1 is incomplete".encode(), err)

    def test_damaged_archive_fails_alone(self):
        good = self.pack("zip")
        with open(good, "rb") as f:
            data = f.read()
        broken = os.path.join(self.dir, "broken.zip")
        with open(broken, "wb") as f:
            f.write(data[:3000])
        code, out, err = run("list", broken, TOKYO)
        self.assertEqual(code, 1)
        self.assertIn(b"broken.zip: damaged or unreadable archive", err)
        lines = out.decode().splitlines()
        self.assertEqual(sum("東京" in l for l in lines[1:]), 12)
        # What was read before the damage was handed on, and the message says
        # how much; the viewer's drop takes nothing of such an archive.
        read = len(lines) - 1 - 12
        if read:
            self.assertIn(f"the {read} race".encode(), err)
        code, out, err = run("list", "--as-dropped", broken, TOKYO)
        self.assertEqual(code, 1)
        self.assertEqual(len(out.decode().splitlines()), 1 + 12)

    def test_gzip_of_a_plain_file(self):
        gz = os.path.join(self.dir, "tokyo.odds.gz")
        with open(gz, "wb") as f:
            subprocess.run(["gzip", "-c", TOKYO], stdout=f, check=True)
        self.assertEqual(run("list", gz)[1], run("list", TOKYO)[1])


class InputsAndExitCodes(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data):
        p = os.path.join(self.dir, name)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def test_bad_files_fail_and_the_others_are_read(self):
        with open(TOKYO, "rb") as f:
            record = f.read(1227)
        cases = {
            "missing": (os.path.join(self.dir, "missing.odds"), b"No such file"),
            "directory": (self.dir, b"Is a directory"),
            "empty": (self.write("empty.odds", b""), b"no race record in it"),
            "lf-cr": (self.write("lfcr.odds", record[:1225] + b"\n\r"),
                      b"record 1 does not end in CR LF"),
            "short": (self.write("short.odds", record[:1000]), b"record 1 is incomplete"),
            "text": (self.write("notes.txt", b"not odds\n" * 200), b"no valid race record"),
        }
        for name, (path, why) in cases.items():
            with self.subTest(name):
                code, out, err = run("list", path, KYOTO)
                self.assertEqual(code, 1, err)
                self.assertIn(os.path.basename(path).encode(), err)
                self.assertIn(why, err)
                self.assertEqual(out.decode().count("京都"), 12)

    def test_a_file_that_is_partly_good_is_no_failure(self):
        code, out, err = run("list", DAMAGED)
        self.assertEqual(code, 0)
        self.assertEqual(len(out.splitlines()), 1 + 6)
        self.assertIn(b"record 7 does not end in CR LF", err)

    def test_no_cap_unless_as_dropped(self):
        files = (TOKYO, KYOTO, FORECAST, DAMAGED)
        for cmd in (["list", "--format", "json"], ["show", "--format", "json", "--kind", "win"],
                    ["rank", "--format", "json"]):
            with self.subTest(cmd=cmd[0]):
                code, out, err = run(*cmd, *files)
                races = json.loads(out)["races"]
                self.assertEqual(len(races), 12 + 12 + 12 + 6)
                self.assertEqual(sorted(r["index"] for r in races), list(range(42)))
                self.assertNotIn(b"limit", err)
                self.assertEqual(code, 0, err)
        code, out, err = run("list", "--format", "json", "--as-dropped", *files)
        races = json.loads(out)["races"]
        self.assertEqual(len(races), 36)
        self.assertEqual(sorted(r["index"] for r in races), list(range(36)))
        self.assertIn(b"tokyo-20261108-forecast.odds: the limit of 36 races was reached", err)
        self.assertIn(b"kyoto-20261108-damaged.odds: not read", err)
        self.assertEqual(code, 1)
        # Without the cap show streams in reading order; as dropped it takes
        # the viewer's list order.
        _, out, _ = run("show", "--format", "jsonl", "--kind", "win", TOKYO, KYOTO)
        self.assertEqual([json.loads(l)["index"] for l in out.splitlines()], list(range(24)))
        _, out, _ = run("show", "--format", "jsonl", "--kind", "win", "--as-dropped", TOKYO, KYOTO)
        self.assertEqual([json.loads(l)["index"] for l in out.splitlines()][:2], [12, 13])

    def test_many_files_stream(self):
        # Two hundred files of a course each: every race is listed, in order.
        names = []
        for k in range(200):
            p = os.path.join(self.dir, f"c{k:03}.odds")
            os.symlink(TOKYO if k % 2 else KYOTO, p)
            names.append(p)
        code, out, err = run("show", "--format", "csv", "--kind", "win", *names)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, b"")
        self.assertEqual(out.count(b"\r\n"), 1 + 200 * 12 * 18)

    def test_list_order_is_the_viewers(self):
        _, out, _ = run("list", "--format", "json", TOKYO, KYOTO)
        races = json.loads(out)["races"]
        labels = [r["label"].encode("cp932") for r in races]
        self.assertEqual(labels, sorted(labels))
        self.assertEqual(races[0]["index"], 12)  # 京都 sorts before 東京
        # Equal labels keep the order in which they were read.
        _, out, _ = run("list", "--format", "json", TOKYO, TOKYO)
        idx = [r["index"] for r in json.loads(out)["races"]]
        self.assertEqual(idx[:2], [0, 12])

    def test_standard_input(self):
        with open(TOKYO, "rb") as f:
            data = f.read()
        piped = json.loads(run("show", "--format", "json", "-", stdin=data)[1])["races"]
        named = json.loads(run("show", "--format", "json", TOKYO)[1])["races"]
        self.assertEqual([r.pop("file") for r in piped], ["-"] * 12)
        self.assertEqual([r.pop("file") for r in named], [TOKYO] * 12)
        self.assertEqual(piped, named)
        zipped = os.path.join(self.dir, "t.zip")
        subprocess.run(["zip", "-qj", zipped, TOKYO], check=True)
        with open(zipped, "rb") as f:
            self.assertEqual(run("list", "-", stdin=f.read())[1], run("list", TOKYO)[1])

    def test_file_names_in_shift_jis(self):
        name = os.path.join(self.dir.encode(), "東京.odds".encode("cp932"))
        shutil.copy(TOKYO, name)
        p = subprocess.run([TOOL.encode(), b"list", name], capture_output=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stdout, run("list", TOKYO)[1])
        missing = os.path.join(self.dir.encode(), "無い.odds".encode("cp932"))
        p = subprocess.run([TOOL.encode(), b"list", missing], capture_output=True)
        self.assertEqual(p.returncode, 1)
        self.assertIn("無い.odds: No such file or directory".encode(), p.stderr)

    def test_usage_errors(self):
        for args in (["frobnicate", TOKYO], ["list"], ["list", "--format", "xml", TOKYO],
                     ["show", "--race", "x", TOKYO], ["show", "--race", "1", "--all", TOKYO],
                     ["diff", TOKYO], ["png", TOKYO], ["list", "--nope", TOKYO], [],
                     ["show", "--race", "40", TOKYO], ["diff", "--threshold", "-3", TOKYO, KYOTO]):
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 2, err)
                self.assertEqual(out, b"")
                self.assertTrue(err.startswith(b"quillora-odds: "), err)


class HelpAndColour(unittest.TestCase):
    def test_help_of_every_command(self):
        for cmd in ("list", "show", "rank", "diff", "png", "history"):
            with self.subTest(cmd):
                code, out, err = run(cmd, "--help")
                self.assertEqual(code, 0)
                self.assertIn(b"Usage: quillora-odds " + cmd.encode(), out)
                self.assertIn(b"Example:\n  quillora-odds " + cmd.encode(), out)
                self.assertTrue(all(len(l) <= 80 for l in out.decode().splitlines()), out)
        code, out, _ = run("--help")
        self.assertEqual(code, 0)
        self.assertIn(b"Commands:", out)

    def test_version(self):
        self.assertEqual(run("--version")[:2], (0, b"quillora-odds 1.0.1.0\n"))

    def run_on_terminal(self, *args, env=None):
        master, slave = pty.openpty()
        e = dict(os.environ)
        e.pop("NO_COLOR", None)
        e.update(env or {})
        p = subprocess.Popen([TOOL, *args], stdout=slave, stderr=subprocess.DEVNULL, env=e)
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
        return data

    def test_colour_on_a_terminal_unless_no_color(self):
        args = ("show", "--race", "0", "--kind", "win", TOKYO)
        self.assertIn(b"\x1b[34m 12.3\x1b[0m", self.run_on_terminal(*args))
        self.assertNotIn(b"\x1b[", self.run_on_terminal(*args, env={"NO_COLOR": "1"}))
        self.assertNotIn(b"\x1b[", run(*args)[1])
        self.assertIn(b"\x1b[", run(*args, "--color")[1])
        self.assertIn(b"\x1b[", run(*args, "--color=always", env={"NO_COLOR": "1"})[1])
        self.assertNotIn(b"\x1b[", self.run_on_terminal(*args, "--color=never"))


class PngCommand(unittest.TestCase):
    def test_offscreen_unless_the_user_chose_a_platform(self):
        with tempfile.TemporaryDirectory() as d:
            chosen = os.path.join(d, "chosen.png")
            forced = os.path.join(d, "forced.png")
            code, _, err = run("png", "-o", chosen, TOKYO, env={"QT_QPA_PLATFORM": "offscreen"})
            self.assertEqual(code, 0, err)
            env = {k: v for k, v in os.environ.items()
                   if k not in ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "NO_COLOR")}
            p = subprocess.run([TOOL, "png", "-o", forced, TOKYO], env=env, capture_output=True,
                               timeout=120)
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(chosen, "rb") as a, open(forced, "rb") as b:
                self.assertEqual(a.read(), b.read())

    def test_unwritable_output_fails_naming_it(self):
        code, out, err = run("png", "-o", "/nonexistent-dir/x.png", TOKYO,
                             env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertEqual(code, 1)
        self.assertEqual(out, b"")
        self.assertIn(b"/nonexistent-dir/x.png: No such file or directory", err)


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
    unittest.main(argv=[sys.argv[0], "-v"])
