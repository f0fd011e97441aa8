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


def display_width(line):
    import unicodedata
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


class History(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        # A longer morning than the samples', and the day's forecast.
        cls.long = [os.path.join(cls.tmp.name, f"n-{t}.odds") for t in
                    ("0800", "0805", "0810", "0815", "0820", "0825", "0830", "0835", "0840",
                     "0845", "0850", "0855", "0900", "0905")]
        subprocess.run([ODDSGEN, "--course", "5", "--date", "20261114", "--meeting", "5",
                        "--day", "3", "--seed", "9", "--advance", "--snapshots", "14",
                        "--every", "5", "--from", "0800", "-o",
                        os.path.join(cls.tmp.name, "n-{time}.odds")], check=True)
        cls.forecast = os.path.join(cls.tmp.name, "forecast.odds")
        subprocess.run([ODDSGEN, "--course", "5", "--date", "20261114", "--meeting", "5",
                        "--day", "3", "--seed", "9", "--forecast", "-o", cls.forecast],
                       check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def history(self, *args, files=SNAPSHOTS):
        code, out, err = run("history", "--format", "json", *args, *files)
        return code, json.loads(out) if out else None, err

    def test_the_shape_of_the_json(self):
        code, doc, err = self.history("--race", "10")
        self.assertEqual(code, 0, err)
        self.assertEqual(doc["threshold_pct"], 20.0)
        [race] = doc["races"]
        for key, value in (("course", {"code": 5, "name": "中山"}), ("meeting", 5), ("day", 3),
                           ("race", 11), ("date", "2026-11-14")):
            self.assertEqual(race[key], value)
        snaps = race["snapshots"]
        self.assertEqual([s["announced"] for s in snaps],
                         ["08:30", "08:45", "09:00", "09:15", "09:30", "09:45"])
        self.assertEqual([s["file"] for s in snaps], SNAPSHOTS)
        self.assertTrue(all(s["odds_kind"] == "advance" and s["created"] == "2026-11-14"
                            for s in snaps))
        self.assertEqual(len(race["win"]), 18)
        self.assertEqual(len(race["bracket_quinella"]), 36)
        self.assertEqual(len(race["quinella"]), 153)
        self.assertEqual(race["quinella"][0]["pair"], [1, 2])
        for key in ("win", "bracket_quinella", "quinella"):
            for line in race[key]:
                self.assertEqual(len(line["values"]), 6)
                self.assertEqual(len(line["markers"]), 6)
                for v, m in zip(line["values"], line["markers"]):
                    self.assertEqual(v is None, m is not None, line)
                # Each listed fall is one of at least 20 % between two
                # numbers above 0, and every such fall is listed.
                v = line["values"]
                falls = [k for k in range(1, 6) if v[k - 1] is not None and v[k] is not None
                         and v[k - 1] > 0 and v[k] > 0 and v[k] <= v[k - 1] * 0.8 + 1e-9]
                self.assertEqual(line["sharp_falls"], falls, line)
        win = {line["horse"]: line for line in race["win"]}
        # The outsider is backed at 09:15; horse 3 is scratched then, which
        # is no fall.
        self.assertEqual(win[16]["sharp_falls"], [3])
        self.assertEqual(win[3]["markers"][3:], ["scratched"] * 3)
        self.assertEqual(win[3]["scratchings"], [3])
        self.assertEqual(win[3]["sharp_falls"], [])
        self.assertEqual(win[2]["scratchings"], [])  # scratched from the start
        self.assertEqual(win[18]["markers"], ["void"] * 6)

    def test_files_in_any_order_and_twice_give_the_same_history(self):
        _, expected, _ = self.history()
        shuffled = [SNAPSHOTS[k] for k in (3, 0, 5, 1, 4, 2)]
        _, doc, _ = self.history(files=shuffled)
        self.assertEqual(doc, expected)
        _, doc, _ = self.history(files=SNAPSHOTS + shuffled)
        self.assertEqual(doc, expected)
        self.assertEqual(len(expected["races"]), 12)
        self.assertEqual([r["race"] for r in expected["races"]], list(range(1, 13)))

    def test_forecast_odds_come_first(self):
        _, doc, _ = self.history("--race", "0", "--kind", "win",
                                 files=[SNAPSHOTS[2], self.forecast, SNAPSHOTS[0]])
        snaps = doc["races"][0]["snapshots"]
        self.assertEqual([s["odds_kind"] for s in snaps], ["forecast", "advance", "advance"])
        self.assertIsNone(snaps[0]["announced"])
        self.assertEqual(snaps[0]["created"], "2026-11-13")
        self.assertEqual([s["announced"] for s in snaps[1:]], ["08:30", "09:00"])

    def test_threshold_and_alert(self):
        self.assertEqual(run("history", "--alert", *SNAPSHOTS)[0], 3)
        self.assertEqual(run("history", *SNAPSHOTS)[0], 0)
        code, doc, _ = self.history("--alert", "--threshold", "80", "--race", "10")
        self.assertEqual(code, 0)
        self.assertEqual({line["horse"]: line["sharp_falls"] for line in doc["races"][0]["win"]
                          if line["sharp_falls"]}, {})
        code, doc, _ = self.history("--alert", "--threshold", "50", "--race", "10")
        self.assertEqual(code, 3)
        # Races without a fall give no alert.
        self.assertEqual(run("history", "--alert", "--race", "0", "--kind", "win",
                             SNAPSHOTS[0], SNAPSHOTS[1])[0], 0)

    def test_text_fits_in_100_columns_the_latest_last(self):
        code, out, err = run("history", "--race", "10", *self.long)
        self.assertEqual(code, 0, err)
        text = out.decode()
        self.assertTrue(all(display_width(l) <= 100 for l in text.splitlines()),
                        max(text.splitlines(), key=display_width))
        heads = [l for l in text.splitlines() if l.startswith("horse")]
        self.assertEqual(len(heads), 2)  # fourteen snapshots, in two blocks
        self.assertTrue(heads[0].split()[1:] == ["08:00", "08:05", "08:10", "08:15", "08:20",
                                                  "08:25", "08:30", "08:35", "08:40", "08:45"])
        self.assertTrue(heads[1].split()[-3:] == ["09:05", "from", "first"], heads[1])
        self.assertIn("取消", text)
        self.assertRegex(text, r"\d\.\dv")

    def test_csv_is_long_and_bad_files_are_named(self):
        with open(SNAPSHOTS[1], "rb") as f:
            data = f.read()
        bad = os.path.join(self.tmp.name, "cut.odds")
        with open(bad, "wb") as f:
            f.write(data[:5000])
        code, out, err = run("history", "--format", "csv", "--kind", "win", "--race", "10",
                             SNAPSHOTS[0], bad, SNAPSHOTS[2], os.path.join(self.tmp.name, "none"))
        # A file that gave some races is no failure; one that cannot be
        # opened is, and both are named.
        self.assertEqual(code, 1)
        self.assertIn(b"cut.odds: record 5 is incomplete", err)
        self.assertIn(b"none: No such file or directory", err)
        rows = list(csv.DictReader(io.StringIO(out.decode(), newline="")))
        # Race 11 is not in the cut file: two snapshots of it remain.
        self.assertEqual(len(rows), 2 * 18)
        self.assertEqual({r["snapshot"] for r in rows}, {"0", "1"})
        self.assertEqual({r["race"] for r in rows}, {"11"})
        self.assertTrue(all(r["table"] == "win" for r in rows))

    def test_race_out_of_range(self):
        code, out, err = run("history", "--race", "12", *SNAPSHOTS)
        self.assertEqual(code, 2)
        self.assertIn(b"--race 12: no such race; the history has 12 races, 0 to 11", err)
        code, _, err = run("history", "--png", os.path.join(self.tmp.name, "x.png"), *SNAPSHOTS)
        self.assertEqual(code, 2)
        self.assertIn(b"--png draws one race", err)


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
    SESSION = ("QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "TMPDIR",
               "NO_COLOR")

    def run_png(self, d, env, *args):
        """png in an environment of the test's own: the process's, less the
        session's display and folders, with env's values (None: unset)."""
        e = {k: v for k, v in os.environ.items() if k not in self.SESSION}
        e["XDG_RUNTIME_DIR"] = os.path.join(d, "run")
        os.makedirs(e["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        e["TMPDIR"] = os.path.join(d, "tmp")
        os.makedirs(e["TMPDIR"], exist_ok=True)
        for k, v in env.items():
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        return subprocess.run([TOOL, "png", *args], env=e, capture_output=True, timeout=120)

    # Whatever platform the environment names, and whether it can start or not,
    # png draws offscreen with the system's fonts: the same picture, nothing on
    # standard error, nothing left behind.
    ENVIRONMENTS = [
        ("offscreen named", {"QT_QPA_PLATFORM": "offscreen"}),
        ("nothing named, no display", {}),
        ("minimal, which has no fonts", {"QT_QPA_PLATFORM": "minimal"}),
        ("wayland without a compositor",
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"}),
        ("xcb with a display that is gone", {"QT_QPA_PLATFORM": "xcb", "DISPLAY": ":4711"}),
        ("an unknown platform", {"QT_QPA_PLATFORM": "nonesuch"}),
        ("no runtime folder", {"XDG_RUNTIME_DIR": None}),
        ("wayland and no runtime folder", {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": None}),
    ]

    def test_the_same_picture_offscreen_whatever_the_environment_names(self):
        with tempfile.TemporaryDirectory() as d:
            want = os.path.join(d, "want.png")
            p = self.run_png(d, {"QT_QPA_PLATFORM": "offscreen"}, "-o", want, TOKYO, KYOTO)
            self.assertEqual(p.returncode, 0, p.stderr)
            with open(want, "rb") as f:
                wanted = f.read()
            for name, env in self.ENVIRONMENTS:
                with self.subTest(name), tempfile.TemporaryDirectory() as case:
                    out = os.path.join(case, "got.png")
                    p = self.run_png(case, env, "-o", out, TOKYO, KYOTO)
                    self.assertEqual((p.returncode, p.stdout, p.stderr), (0, b"", b""))
                    with open(out, "rb") as f:
                        self.assertEqual(f.read(), wanted)
                    self.assertEqual(os.listdir(os.path.join(case, "tmp")), [],
                                     "png left something in the temporary folder")

    def test_exit_codes_stay_where_no_display_can_start(self):
        hostile = {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-none"}
        with tempfile.TemporaryDirectory() as d:
            cases = [
                ("a race not loaded", ["--race", "99", "-o", os.path.join(d, "x.png"), TOKYO], 2),
                ("an unwritable output", ["-o", "/nonexistent-dir/x.png", TOKYO], 1),
                ("a missing file beside a good one",
                 ["-o", os.path.join(d, "y.png"), TOKYO, os.path.join(d, "missing")], 1),
            ]
            for name, args, code in cases:
                with self.subTest(name):
                    p = self.run_png(d, hostile, *args)
                    self.assertEqual(p.returncode, code, p.stderr)
                    self.assertNotIn(b"platform plugin", p.stderr)

    def test_unwritable_output_fails_naming_it(self):
        code, out, err = run("png", "-o", "/nonexistent-dir/x.png", TOKYO,
                             env={"QT_QPA_PLATFORM": "offscreen"})
        self.assertEqual(code, 1)
        self.assertEqual(out, b"")
        self.assertIn(b"/nonexistent-dir/x.png: No such file or directory", err)


def help_examples():
    """The example lines of --help and of each command's --help."""
    out = []
    for args in (["--help"],) + tuple([c, "--help"] for c in
                                      ("list", "show", "rank", "diff", "png", "history",
                                       "store")):
        text = run(*args)[1].decode()
        body = text.split("Example:\n", 1)[1]
        joined = body.replace("\\\n", " ")
        out += [l.strip() for l in joined.splitlines() if l.strip().startswith("quillora-odds ")]
    return out


def readme_examples():
    with open(os.path.join(SRC, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("## On the command line: quillora-odds", 1)[1].split("\n## ", 1)[0]
    with open(os.path.join(SAMPLES, "README.md"), encoding="utf-8") as f:
        samples = f.read()
    return [l.strip() for l in (section + samples).splitlines()
            if l.startswith("    quillora-odds") or l.startswith("    quillora-oddsgen")]


def manual_examples():
    with open(os.path.join(SRC, "doc", "man", "quillora-odds.1"), encoding="utf-8") as f:
        text = f.read()
    block = text.split(".SH EXAMPLES", 1)[1].split(".nf\n", 1)[1].split(".fi", 1)[0]
    return [l.replace("\\-", "-") for l in block.splitlines() if l.strip()]


class Examples(unittest.TestCase):
    """Every example of the README, the samples' README, the manual page and
    --help, run as written from a copy of the project folder's samples with
    the built programs on the path."""

    def test_every_example_runs_as_written(self):
        examples = {"README": readme_examples(), "manual page": manual_examples(),
                    "--help": help_examples()}
        for where, lines in examples.items():
            self.assertGreaterEqual(len(lines), 3, where)
        path = os.pathsep.join([os.path.dirname(TOOL), os.path.dirname(ODDSGEN),
                                os.environ.get("PATH", "")])
        for where, lines in examples.items():
            for line in lines:
                with self.subTest(where=where, example=line), \
                        tempfile.TemporaryDirectory() as d:
                    shutil.copytree(SAMPLES, os.path.join(d, "samples"))
                    p = subprocess.run(["bash", "-c", line], cwd=d, capture_output=True,
                                       timeout=120, env=dict(os.environ, PATH=path,
                                                             QT_QPA_PLATFORM="offscreen"))
                    self.assertEqual(p.returncode, 3 if "--alert" in line else 0, p.stderr)
                    for word in ("-o", "--png", ">"):
                        parts = line.split()
                        if word in parts:
                            made = os.path.join(d, parts[parts.index(word) + 1])
                            if "{time}" not in made:
                                self.assertGreater(os.path.getsize(made), 0, made)
                    if ">" not in line.split() and "-o" not in line.split() and \
                            "--png" not in line.split():
                        self.assertTrue(p.stdout, line)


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
