#!/usr/bin/env python3
"""quillora-odds run as a user runs it: golden outputs, CSV read back by a CSV
parser, CP932, archives, standard input, exit codes, help, colours, the
and the manual page.

Usage: cli_script_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]
ARCHIVER is quillora-test-archive, which writes any archive libarchive writes.
Set QUILLORA_UPDATE_GOLDEN=1 to write the golden files anew."""

import csv
import gzip
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from tool_runs import ScratchCase, records, run_tool, run_tool_on_terminal, runtime_folder

TOOL, ODDSGEN, ARCHIVER, SRC = (os.path.abspath(a) for a in sys.argv[1:5])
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


def rename_first_lzh0_member(path, old, new):
    """The same for a level-0 header, whose checksum is the sum of its bytes."""
    assert len(old) == len(new)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    assert data[20] == 0, "not a level-0 header"
    size = data[0] + 2
    assert bytes(data[22:22 + data[21]]) == old
    data[22:22 + len(new)] = new
    data[1] = sum(data[2:size]) & 0xFF
    with open(path, "wb") as f:
        f.write(data)


RUNTIME_DIR = runtime_folder()


def run(*args, **how):
    return run_tool(TOOL, *args, **how)


def archive(out, fmt, filt, members, options=""):
    """An archive of (name, path) members by libarchive's writer."""
    subprocess.run([ARCHIVER, fmt, filt, options, out,
                    *[f"{os.fsdecode(n)}={p}" for n, p in members]], check=True)
    return out


def rel(path):
    return os.path.relpath(path, SRC)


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


class Golden(unittest.TestCase):
    """Every format of each command, run from the project folder on the
    samples, so that the file names the data outputs carry are stable."""

    def check(self, name, args, formats=(("text", "txt"), ("csv", "csv"), ("json", "json")),
              cwd=SRC):
        for fmt, ext in formats:
            with self.subTest(fmt=fmt):
                code, out, err = run(*args, "--format", fmt, cwd=cwd)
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

    def test_compare(self):
        self.check("compare", ["compare", "--race", "4", rel(TOKYO)])

    def test_diff(self):
        self.check("diff", ["diff", "--kind", "win", rel(SNAPSHOTS[0]), rel(SNAPSHOTS[-1])])

    def test_history(self):
        self.check("history", ["history", "--race", "10", "--kind", "win", *map(rel, SNAPSHOTS)])

    def test_history_of_fields_of_every_kind(self):
        """A race's fields through twelve snapshots: numbers padded with
        zeros or blanks, signed, stopped by a letter, the markers, 0, the
        largest, falls of just the threshold; a forecast and a time that is
        none of the clock."""
        win = [b"00100", b"00080", b"  100", b"   80", b"00075", b"+0060", b" -012", b"*****",
               b"-----", b"/////", b"99999", b"00000", b"00001", b"10000", b"0123a", b"     ",
               b"\t0050", b"00025", b"00020", b"00035", b"00028", b"01000", b"00999", b"00500",
               b"00501", b"00101", b"00015", b"00012"]
        pairs = win + [b"10004", b"10005", b"99995", b"99994", b"09995", b"12345"]
        race = races_of(SNAPSHOTS[0])[10]
        with tempfile.TemporaryDirectory() as d:
            names = []
            for k in range(12):
                r = bytearray(race)
                r[20:21] = b"0" if k == 0 else b"1"
                r[21:25] = b"2460" if k == 5 else b"%02d%02d" % (9, 5 * k)
                for h in range(18):
                    r[win_at(h + 1):win_at(h + 1) + 5] = win[(h * 7 + k * 3 + h * k) % len(win)]
                for c in range(36):
                    at = 119 + 5 * c
                    r[at:at + 5] = pairs[(c * 5 + k * 11 + c * k) % len(pairs)]
                names.append(write_races(os.path.join(d, "s%02d.odds" % k), [r]))
            files = [os.path.basename(n) for n in names]
            self.check("history_fields", ["history", "--kind", "win", *files], cwd=d)
            self.check("history_fields_pairs",
                       ["history", "--kind", "bracket_quinella", "--threshold", "25", *files],
                       (("text", "txt"),), cwd=d)
            self.check("history_fields_colour", ["history", "--kind", "win", "--color", "always",
                                                 "--threshold", "0", *files],
                       (("text", "txt"),), cwd=d)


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
                                              "colour", "marker", "book_pct", "fair_odds"])
        self.assertEqual(len(body), 24 * (18 + 36 + 153))
        self.assertTrue(all(len(r) == len(header) for r in body))
        code, out, _ = run("show", "--format", "json", TOKYO, KYOTO)
        cells, fairs = [], []
        for race in json.loads(out)["races"]:
            head = [str(race["index"]), str(race["course"]["code"]), race["course"]["name"],
                    str(race["meeting"]), str(race["day"]), str(race["race"]), race["date"],
                    race["date_raw"], race["label"], race["odds_kind"], race["odds_kind_text"],
                    race["announced"], race["announced_raw"], str(race["entered"]),
                    str(race["scratched"]), race["created"], race["created_raw"], race["file"],
                    race["member"] or "", str(race["record"])]
            for key in ("win", "bracket_quinella", "quinella"):
                book = race["market"][key]["book_pct"]
                for c in race[key]:
                    first, second = c["first"], "" if c["second"] is None else c["second"]
                    value = "" if c["value"] is None else f"{c['value']:.1f}"
                    # Without the takeout: the odds times the book.
                    fair = None if not c["value"] else c["value"] * book / 100
                    cells.append(head + [key, str(first), str(second), value, c["text"],
                                         c["colour"], c["marker"] or "", f"{book:.2f}"])
                    fairs.append(fair)
        self.assertEqual([r[:-1] for r in body], cells)
        self.assertEqual(len(fairs), len(body))
        for r, fair in zip(body, fairs):
            if fair:
                # The book shown is rounded to hundredths of a percent.
                self.assertAlmostEqual(float(r[-1]), fair, delta=0.0051 + fair / 12000, msg=r)
            else:
                self.assertEqual(r[-1], "", r)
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


class Archives(ScratchCase):
    def setUp(self):
        super().setUp()
        for f in (TOKYO, KYOTO, DAMAGED):
            shutil.copy(f, self.dir)
        self.names = ["tokyo-20261107.odds", "kyoto-20261107.odds",
                      "kyoto-20261108-damaged.odds"]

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
            self.assertIn(f"{read} races before the damage were read".encode(), err)
        code, out, err = run("list", "--as-dropped", broken, TOKYO)
        self.assertEqual(code, 1)
        self.assertEqual(len(out.decode().splitlines()), 1 + 12)

    def test_gzip_of_a_plain_file(self):
        gz = os.path.join(self.dir, "tokyo.odds.gz")
        with open(gz, "wb") as f:
            subprocess.run(["gzip", "-c", TOKYO], stdout=f, check=True)
        self.assertEqual(run("list", gz)[1], run("list", TOKYO)[1])


class InputsAndExitCodes(ScratchCase):
    def write(self, name, data):
        p = self.path(name)
        with open(p, "wb") as f:
            f.write(data)
        return p

    def test_a_fifo_among_files_is_opened_in_its_turn_and_read_to_its_end(self):
        # Files after the first are opened ahead while the first are handled.
        # A FIFO opened ahead lets its writer go on at once, write and close:
        # what it wrote must still be there when the FIFO's turn comes, as it
        # would be gone had the FIFO been opened and closed again.
        fifo = os.path.join(self.dir, "live.odds")
        os.mkfifo(fifo)
        with open(TOKYO, "rb") as f:
            tokyo = f.read()
        before = [TOKYO] * 300
        p = subprocess.Popen([TOOL, "list", "--format", "csv", *before, fifo, KYOTO],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            with open(fifo, "wb") as w:
                w.write(tokyo)
            out, err = p.communicate(timeout=30)
        finally:
            p.kill()
        self.assertEqual(p.returncode, 0, err)
        files = [row["file"] for row in csv.DictReader(io.StringIO(out.decode()))]
        self.assertEqual(files.count(fifo), 12)
        self.assertEqual(files.count(KYOTO), 12)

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

    def test_usage_errors_in_one_voice(self):
        # Each: the arguments, and the message's first line; a hint to the
        # command's help follows.
        cases = [
            (["frobnicate", TOKYO], "'frobnicate' is not a command", ""),
            (["list"], "no FILE given", "list "),
            ([], "no command given", ""),
            (["list", "--format", "xml", TOKYO],
             "--format: 'xml' is not a format: use text, csv, json or jsonl", "list "),
            (["show", "--race", "x", TOKYO],
             "--race: 'x' is no index: give a number from 0, as list shows it", "show "),
            (["show", "--race", "1", "--all", TOKYO],
             "--all: every race; give it or a race to choose, not both",
             "show "),
            (["diff", TOKYO], "diff compares two files, OLD and NEW; 1 given", "diff "),
            (["png", TOKYO], "png needs -o OUT.png (or -o - for standard output)", "png "),
            (["list", "--nope", TOKYO], "--nope: unknown option", "list "),
            # Qt's parser read this as the options x, ., o, d, d and s.
            (["show", "-x.odds"], "-x.odds: unknown option; a FILE whose name begins with - is "
                                  "reached as ./-x.odds or after --", "show "),
            (["show", "--race"], "--race: needs a value, N", "show "),
            (["show", "--all=yes", TOKYO], "--all: takes no value", "show "),
            (["diff", "--threshold", "-3", TOKYO, KYOTO],
             "--threshold: '-3' is not a percentage from 0 to 100", "diff "),
            (["--race", "0", "show", TOKYO],
             "--race: the command comes first: quillora-odds COMMAND [OPTIONS] FILE...", ""),
            (["help", "frob"], "help: 'frob' is not a command", ""),
            (["show", "--kind", "trifecta", TOKYO],
             "--kind: 'trifecta' is not a table: use win, bracket_quinella, quinella or all",
             "show "),
            (["png", "-o", "x.png", "--kind", "win", TOKYO],
             "--kind: 'win' is not a triangle: use bracket_quinella or quinella", "png "),
            # An option another command takes is no option of this one.
            (["list", "--color", TOKYO], "--color: not an option of list", "list "),
            (["list", "--kind", "win", TOKYO], "--kind: not an option of list", "list "),
            (["list", "--race", "0", TOKYO], "--race: not an option of list", "list "),
            (["rank", "--all", TOKYO], "--all: not an option of rank", "rank "),
            (["diff", "--race", "0", TOKYO, KYOTO], "--race: not an option of diff", "diff "),
            (["png", "--format", "json", "-o", "x.png", TOKYO], "--format: not an option of png",
             "png "),
            (["show", "-o", "x", TOKYO], "-o: not an option of show", "show "),
            (["list", "--encoding", "cp932", TOKYO], "--encoding: applies to --format csv only",
             "list "),
        ]
        for args, message, command in cases:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 2, err)
                self.assertEqual(out, b"")
                self.assertEqual(err.decode(), f"quillora-odds: {message}\n"
                                 f"Try 'quillora-odds {command}--help'.\n")

    def test_a_race_that_is_not_loaded(self):
        # show, rank and png say it in the same words.
        for cmd in (["show"], ["rank"], ["png", "-o", os.path.join(self.dir, "x.png")]):
            with self.subTest(cmd=cmd[0]):
                code, out, err = run(*cmd, "--race", "12", TOKYO,
                                     env={"QT_QPA_PLATFORM": "offscreen"})
                self.assertEqual(code, 2, err)
                self.assertEqual(err, b"quillora-odds: --race 12: no such race: 12 read, "
                                      b"index 0 to 11\n")

    def test_files_whose_names_begin_with_a_dash(self):
        shutil.copy(TOKYO, os.path.join(self.dir, "-x.odds"))
        expected = run("list", TOKYO)[1]
        for args in (["--", "-x.odds"], ["./-x.odds"]):
            with self.subTest(args=args):
                code, out, err = run("list", *args, cwd=self.dir)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out, expected)

    def test_option_values_in_both_spellings(self):
        # GNU style: --opt VALUE and --opt=VALUE, -o VALUE and -oVALUE; an
        # option may follow the files.
        expected = run("show", "--race", "1", "--kind", "win", "--format", "json", TOKYO)[1]
        for args in (["--race=1", "--kind=win", "--format=json", TOKYO],
                     [TOKYO, "--race", "1", "--kind", "win", "--format", "json"],
                     ["--race", "1", "--kind", "単勝", "--format", "json", TOKYO]):
            with self.subTest(args=args):
                code, out, err = run("show", *args)
                self.assertEqual((code, err), (0, b""))
                self.assertEqual(out, expected)
        png = os.path.join(self.dir, "a.png")
        self.assertEqual(run("png", "-o" + png, TOKYO, env={"QT_QPA_PLATFORM": "offscreen"})[0],
                         0)
        self.assertTrue(os.path.exists(png))

    def test_kind_names_are_the_json_keys_and_the_japanese_ones(self):
        for names, key in ((["win", "単勝"], "win"),
                           (["bracket_quinella", "bracket", "枠連"], "bracket_quinella"),
                           (["quinella", "馬連"], "quinella")):
            for name in names:
                with self.subTest(name=name):
                    code, out, err = run("show", "--race", "0", "--format", "json", "--kind",
                                         name, TOKYO)
                    self.assertEqual(code, 0, err)
                    race = json.loads(out)["races"][0]
                    self.assertEqual([k for k in ("win", "bracket_quinella", "quinella")
                                      if k in race], [key])
        # As Shift_JIS bytes too, from a terminal that types them so.
        p = subprocess.run([TOOL.encode(), b"show", b"--race", b"0", b"--format", b"json",
                            b"--kind", "馬連".encode("cp932"), TOKYO.encode()],
                           capture_output=True)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn("quinella", json.loads(p.stdout)["races"][0])

    def test_threshold_boundaries(self):
        for value, code in (("0", 0), ("100", 0), ("20.5", 0), ("100.1", 2), ("-0.1", 2),
                            ("nan", 2), ("inf", 2), ("20abc", 2), ("", 2)):
            with self.subTest(value=value):
                got, _, err = run("diff", "--threshold", value, TOKYO, TOKYO)
                self.assertEqual(got, code, err)

    def test_store_full_messages_exactly(self):
        # The first three files fill the 36 places with their last record:
        # nothing of them is left out, so nothing is said of them. The fourth
        # is not read, in one message.
        code, out, err = run("list", "--as-dropped", TOKYO, KYOTO, FORECAST)
        self.assertEqual((code, err), (0, b""))
        code, out, err = run("list", "--as-dropped", TOKYO, KYOTO, FORECAST, DAMAGED)
        self.assertEqual(code, 1)
        self.assertEqual(err.decode(), f"quillora-odds: {DAMAGED}: not read: the 36 races one "
                                       f"drop holds were already loaded\n")
        # A file cut by the limit is told where.
        code, out, err = run("list", "--as-dropped", TOKYO, KYOTO, DAMAGED, FORECAST)
        self.assertEqual(err.decode(),
                         f"quillora-odds: {DAMAGED}: record 7 does not end in CR LF; it and the "
                         f"rest are left out\n"
                         f"quillora-odds: {FORECAST}: record 7 and the rest are left out: the 36 "
                         f"races one drop holds are loaded\n")


def run_on_terminal(*args, env=None):
    """Runs the tool with standard output on a terminal, TERM=xterm unless env
    says otherwise (None removes a variable); returns what it wrote there."""
    return run_tool_on_terminal(TOOL, *args, env=env)


class HostileInputs(ScratchCase):
    """What a file's content or a closed descriptor can do to the tool."""

    def test_a_closed_standard_input_is_an_error_for_dash(self):
        # Two halves of a day split by a damaged record: a FILE given the
        # closed descriptor 0 would leave its second half for "-" to read.
        with open(TOKYO, "rb") as f:
            first = f.read()
        with open(KYOTO, "rb") as f:
            second = f.read()
        halves = self.path("two-halves.odds")
        with open(halves, "wb") as f:
            f.write(first + first[:1225] + b"\n\r" + second)
        code, out, err = run("list", halves, "-", preexec_fn=lambda: os.close(0))
        self.assertEqual(code, 1, err)
        self.assertEqual(out, run("list", TOKYO)[1])
        self.assertIn(b"quillora-odds: standard input: Bad file descriptor\n", err)
        # A closed standard output still fails the write.
        code, out, err = run("list", TOKYO, preexec_fn=lambda: os.close(1))
        self.assertEqual(code, 1)
        self.assertIn(b"quillora-odds: standard output: Bad file descriptor\n", err)

    def test_archives_read_by_seeking(self):
        expected = run("list", TOKYO)[1]
        stray = self.path("notes.txt")
        with open(stray, "wb") as f:
            f.write(b"x" * 5000)
        import zipfile
        made = {
            "lzma.7z": archive(self.path("lzma.7z"), "7zip", "none", [("tokyo.odds", TOKYO)]),
            "stored.7z": archive(self.path("stored.7z"), "7zip", "none", [("tokyo.odds", TOKYO)],
                                 "7zip:compression=store"),
            # Its first member is left after its first record.
            "first-unread.xar": archive(self.path("first-unread.xar"), "xar", "none",
                                        [("notes.txt", stray), ("tokyo.odds", TOKYO)]),
        }
        for name, method in (("bzip2", zipfile.ZIP_BZIP2), ("lzma", zipfile.ZIP_LZMA)):
            # Written to a stream, each member has its sizes after its data.
            class Stream(io.RawIOBase):
                def __init__(self):
                    self.data = bytearray()

                def writable(self):
                    return True

                def write(self, b):
                    self.data += b
                    return len(b)

            stream = Stream()
            with zipfile.ZipFile(stream, "w", method) as z, open(TOKYO, "rb") as f:
                with z.open("tokyo.odds", "w") as m:
                    m.write(f.read())
            self.assertTrue(stream.data[6] & 8, "no data descriptor")
            made[f"streamed-{name}.zip"] = self.path(f"streamed-{name}.zip")
            with open(made[f"streamed-{name}.zip"], "wb") as f:
                f.write(stream.data)
        for name, path in made.items():
            with self.subTest(name):
                code, out, err = run("list", path)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, expected)
        # Standard input cannot seek, and says so.
        with open(made["lzma.7z"], "rb") as f:
            code, out, err = run("list", "-", stdin=f.read())
        self.assertEqual(code, 1)
        self.assertIn(b"quillora-odds: standard input: damaged or unreadable archive: ", err)
        self.assertIn(b"a 7z archive is read by seeking, which standard input cannot do; "
                      b"name the file instead", err)

    def test_lzh_member_names_of_any_bytes(self):
        with open(self.path("tokyo.odds"), "wb") as f, open(TOKYO, "rb") as t:
            f.write(t.read())
        cases = (
            (2, "データ.odds".encode(), "データ.odds"),
            (2, "café.odds".encode("latin-1"), '"caf\\xe9.odds"'),
            (2, b"\xff\xfe\x80.odds", '"\\xff\\xfe\\x80.odds"'),
            (2, "表.odds".encode("cp932"), "表.odds"),
            # Level 0 headers keep "\" for the folder separator: a Shift_JIS
            # trail byte 0x5C is no separator.
            (0, "表.odds".encode("cp932"), "表.odds"),
            (0, "ソ能.odds".encode("cp932"), "ソ能.odds"),
        )
        for level, name, shown in cases:
            with self.subTest(name=name, level=level):
                placeholder = b"n" * (len(name) - 5) + b".odds"
                with open(os.path.join(self.dir.encode(), placeholder), "wb") as f:
                    f.write(b"0123")
                lzh = self.path("names.lzh")
                if os.path.exists(lzh):
                    os.remove(lzh)
                subprocess.run(["lha", f"a{level}q", lzh, os.fsdecode(placeholder), "tokyo.odds"],
                               cwd=self.dir, check=True, stdout=subprocess.DEVNULL)
                if level == 0:
                    rename_first_lzh0_member(lzh, placeholder, name)
                else:
                    rename_first_lzh_member(lzh, placeholder, name)
                code, out, err = run("list", lzh)
                self.assertEqual(code, 0, err)
                self.assertEqual(out.count("東京".encode()), 12)
                self.assertEqual(err, f"quillora-odds: {lzh}: {shown}: record 1 is incomplete; "
                                      f"it is left out\n".encode())

    def test_member_names_cannot_steer_the_terminal(self):
        import zipfile
        hostile = "\x1b]2;PWNED\x07\x1b[2J\nquillora-odds: all files OK"
        held = "\x1b[31mred\r\n.odds"
        zipped = self.path("hostile.zip")
        with zipfile.ZipFile(zipped, "w") as z, open(TOKYO, "rb") as f:
            z.writestr(hostile, b"012")
            z.writestr(held, f.read())
        message = (f"quillora-odds: {zipped}: "
                   '"\\x1b]2;PWNED\\x07\\x1b[2J\\nquillora-odds: all files OK": '
                   "record 1 is incomplete; it is left out\n").encode()
        # Messages escape the name; text output names no member.
        code, out, err = run("list", zipped)
        self.assertEqual((code, err), (0, message))
        self.assertEqual(out, run("list", TOKYO)[1])
        # The data formats hold the name as it is.
        code, out, err = run("list", "--format", "json", zipped)
        self.assertEqual((code, err), (0, message))
        self.assertEqual({r["member"] for r in json.loads(out)["races"]}, {held})
        code, out, err = run("list", "--format", "csv", zipped)
        self.assertEqual((code, err), (0, message))
        rows = list(csv.DictReader(io.StringIO(out.decode(), newline="")))
        self.assertEqual(len(rows), 12)
        self.assertEqual({r["member"] for r in rows}, {held})

    def test_the_ceiling_on_what_an_archive_decodes(self):
        zeros = self.path("zeros.bin")
        with open(zeros, "wb") as f:
            f.truncate(3 << 20)
        packed = archive(self.path("zeros.tar.xz"), "ustar", "xz",
                         [("zeros.bin", zeros), ("tokyo.odds", TOKYO)])
        code, out, err = run("list", "--max-decoded", "1M", packed)
        self.assertEqual(code, 1)
        self.assertIn(f"quillora-odds: {packed}: stopped after decoding 1 MiB of the archive, the "
                      "most one archive may decode; --max-decoded raises it\n".encode(), err)
        for size in ("4M", "8388608", "1g"):
            with self.subTest(size):
                code, out, err = run("list", "--max-decoded", size, packed)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, run("list", TOKYO)[1])
        for bad in ("0", "-1", "12Q", "", "99999999999T"):
            with self.subTest(bad=bad):
                self.assertEqual(run("list", "--max-decoded", bad, TOKYO)[0], 2)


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
        self.assertEqual((race["quinella"][0]["first"], race["quinella"][0]["second"]), (1, 2))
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
        win = {line["first"]: line for line in race["win"]}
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
        self.assertEqual({line["first"]: line["sharp_falls"] for line in doc["races"][0]["win"]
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
        # The index is list's: 72 records in the six snapshots.
        code, out, err = run("history", "--race", "72", *SNAPSHOTS)
        self.assertEqual(code, 2)
        self.assertIn(b"--race 72: no such race: 72 read, index 0 to 71", err)
        code, _, err = run("history", "-o", os.path.join(self.tmp.name, "x.png"), *SNAPSHOTS)
        self.assertEqual(code, 2)
        self.assertIn(b"-o: one race is drawn, and the history has 12: choose one by --race N", err)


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


class ChoosingRaces(unittest.TestCase):
    """One meaning of --race in every command, and a race by its key."""

    def label_at(self, index, *files):
        _, out, _ = run("list", "--format", "json", *files)
        return next(r["label"] for r in json.loads(out)["races"] if r["index"] == index)

    def test_race_n_is_lists_index_in_every_command(self):
        # KYOTO sorts first in the list, TOKYO is read first: index 10 is
        # 東京's race 11 in list, show, rank and history alike.
        for files in ([TOKYO, KYOTO], [KYOTO, TOKYO], SNAPSHOTS):
            label = self.label_at(10, *files)
            with self.subTest(files=[os.path.basename(f) for f in files]):
                for cmd in ("show", "rank", "history"):
                    code, out, err = run(cmd, "--race", "10", "--format", "json", *files)
                    self.assertEqual(code, 0, err)
                    races = json.loads(out)["races"]
                    self.assertEqual([(r["index"], r["label"]) for r in races], [(10, label)], cmd)
                code, out, err = run("history", "--race", "10", *files)
                self.assertTrue(out.decode().startswith(f"[10] {label}   "), out[:80])

    def test_a_race_by_its_key(self):
        tokyo11 = self.label_at(10, TOKYO, KYOTO)
        sjis = "東京".encode("cp932")
        for key in (["--course", "東京"], [b"--course", sjis], ["--course", "4"],
                    ["--course=東京", "--date", "2026-11-07"], ["--course", "東京", "--date",
                                                                "20261107"]):
            with self.subTest(key=key):
                args = ["show", *key, "--number", "11", "--format", "json", TOKYO, KYOTO]
                p = subprocess.run([TOOL, *args], capture_output=True)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual([r["label"] for r in json.loads(p.stdout)["races"]], [tokyo11])
        code, out, err = run("history", "--course", "中山", "--number", "11", "--kind", "win",
                             "--format", "json", *SNAPSHOTS)
        self.assertEqual(code, 0, err)
        races = json.loads(out)["races"]
        self.assertEqual([(r["course"]["name"], r["race"], len(r["snapshots"])) for r in races],
                         [("中山", 11, 6)])
        code, out, err = run("png", "--course", "東京", "--number", "4", "-o", "-", TOKYO, KYOTO)
        self.assertEqual(code, 0, err)
        self.assertEqual(out, run("png", "--race", "3", "-o", "-", TOKYO, KYOTO)[1])

    def test_a_key_that_matches_none_or_several_is_said(self):
        cases = [
            (["show", "--course", "京都", "--number", "11", TOKYO],
             "quillora-odds: --course 京都 --number 11: no such race among the 12 read\n"),
            (["rank", "--number", "11", TOKYO, KYOTO],
             "quillora-odds: --number 11: 2 races match: [10] 東京 5回1日 11ﾚｰｽ (2026/11/ 7), "
             "[22] 京都 5回1日 11ﾚｰｽ (2026/11/ 7); say more of the race (--date, --number, "
             "--meeting, --day) or take one by --race N\n"),
            (["history", "--date", "2026-11-14", *SNAPSHOTS], "--date 2026-11-14: 12 races match"),
            (["show", "--course", "大井", TOKYO], "--course: '大井' is not a course: give its name "
                                                 "(京都, 阪神, 中京, 小倉, 東京, 中山, 福島, 新潟, "
                                                 "札幌, 函館) or its code, 0 to 9"),
            (["show", "--date", "2026-13-01", TOKYO], "--date: '2026-13-01' is not a date"),
            (["show", "--race", "1", "--number", "2", TOKYO], "give the index or the race's key"),
        ]
        for args, message in cases:
            with self.subTest(args=args[:3]):
                code, out, err = run(*args)
                self.assertEqual(code, 2, err)
                self.assertEqual(out, b"")
                self.assertIn(message, err.decode())


class Loops(unittest.TestCase):
    """--since and --latest: what a loop run after each snapshot asks."""

    def test_alert_looks_at_the_moves_it_is_asked_about(self):
        # Horse 16 of 中山 race 11 falls by 62 % into 09:15, nothing after.
        for extra, code_ in (([], 3), (["--latest"], 0), (["--since", "09:15"], 3),
                             (["--since", "9:30"], 0), (["--since", "10:00"], 0)):
            with self.subTest(extra=extra):
                code, _, err = run("history", "--alert", "-r", "10", "-k", "win", *extra,
                                   *SNAPSHOTS)
                self.assertEqual(code, code_, err)

    def test_the_window_of_snapshots(self):
        def times(*extra):
            _, out, _ = run("history", "-r", "10", "-k", "win", "-f", "json", *extra, *SNAPSHOTS)
            return [s["announced"] for s in json.loads(out)["races"][0]["snapshots"]]
        self.assertEqual(times("--latest"), ["09:30", "09:45"])
        self.assertEqual(times("--since", "09:15"), ["09:00", "09:15", "09:30", "09:45"])
        self.assertEqual(times("--since", "11:00"), ["09:45"])

    def test_diff_since(self):
        def races(*extra):
            _, out, _ = run("diff", "-f", "json", *extra, SNAPSHOTS[0], SNAPSHOTS[-1])
            return len(json.loads(out)["races"])
        self.assertEqual(races(), 12)
        self.assertEqual(races("--since", "09:45"), 12)
        self.assertEqual(races("--since", "09:46"), 0)


class LessNoise(unittest.TestCase):
    def test_text_leaves_out_rows_of_no_runner_unless_asked(self):
        # 東京 race 8 has 9 horses: nine win rows of no runner.
        _, out, _ = run("rank", "-r", "7", TOKYO)
        self.assertNotIn(b"no such runner or pair", out)
        _, out, _ = run("rank", "-r", "7", "--all-rows", TOKYO)
        self.assertEqual(out.count(b"no such runner or pair"), 9)
        _, out, _ = run("history", "-r", "10", "-k", "win", *SNAPSHOTS)
        self.assertNotIn(b"***", out)
        _, out, _ = run("history", "-r", "10", "-k", "win", "--all-rows", *SNAPSHOTS)
        self.assertIn(b"   18    ***     ***", out)
        # The data stay whole.
        _, out, _ = run("rank", "-r", "7", "-f", "json", TOKYO)
        self.assertEqual(len(json.loads(out)["races"][0]["win"]["unranked"]), 9)
        _, out, _ = run("history", "-r", "10", "-k", "win", "-f", "json", *SNAPSHOTS)
        self.assertEqual(len(json.loads(out)["races"][0]["win"]), 18)

    def test_diff_changed_and_falls(self):
        def moves(*extra):
            _, out, _ = run("diff", "-k", "win", "-f", "json", *extra, SNAPSHOTS[0],
                            SNAPSHOTS[-1])
            return [m for r in json.loads(out)["races"] for m in r["win"]]
        every, changed, falls = moves(), moves("--changed"), moves("--falls")
        self.assertEqual(changed, [m for m in every if m["state_change"] or
                                   (m["change_pct"] is not None and m["change_pct"] != 0)])
        self.assertEqual(falls, [m for m in every if m["fell"]])
        self.assertTrue(falls and len(falls) < len(changed) < len(every))
        _, out, _ = run("diff", "-k", "win", "--falls", SNAPSHOTS[0], SNAPSHOTS[-1])
        rows = [l for l in out.decode().splitlines() if l[:5].strip().isdigit()]
        self.assertEqual(len(rows), len(falls))
        self.assertTrue(all(l.endswith("fell") for l in rows), rows)


class OneVocabulary(unittest.TestCase):
    def test_history_csv_names_its_columns_as_list_does(self):
        _, out, _ = run("history", "--race", "10", "--kind", "win", "--format", "csv", *SNAPSHOTS)
        rows = list(csv.DictReader(io.StringIO(out.decode())))
        _, listed, _ = run("list", "--format", "csv", SNAPSHOTS[0])
        race = list(csv.DictReader(io.StringIO(listed.decode())))[10]
        first = rows[0]
        for column in ("index", "course", "course_name", "meeting", "day", "race", "date",
                       "label", "odds_kind", "announced", "entered", "scratched", "created"):
            self.assertEqual(first[column], race[column], column)
        self.assertNotIn("race_index", first)

    def test_a_horse_or_pair_has_the_same_names_in_json_and_csv(self):
        """Every row of a horse or pair, in every command's JSON and CSV, is
        table, first and second (null or empty for a horse), so that the two
        formats join on the same names."""
        def objects(node):
            if isinstance(node, dict):
                yield node
                node = list(node.values())
            if isinstance(node, list):
                for v in node:
                    yield from objects(v)

        commands = [("show", "-r", "10", SNAPSHOTS[0]), ("rank", "-r", "10", "-k", "all",
                                                         SNAPSHOTS[0]),
                    ("compare", "-r", "10", SNAPSHOTS[0]), ("diff", SNAPSHOTS[0], SNAPSHOTS[-1]),
                    ("history", "-r", "10", "-k", "all", *SNAPSHOTS),
                    ("movers", *SNAPSHOTS)]
        for args in commands:
            with self.subTest(command=args[0]):
                _, out, err = run(*args, "--format", "json")
                rows = [o for o in objects(json.loads(out)) if "first" in o]
                self.assertTrue(rows, err)
                for o in objects(json.loads(out)):
                    self.assertFalse({"horse", "pair", "kind", "view"} & set(o), o)
                for o in rows:
                    self.assertIsInstance(o["first"], int, o)
                    self.assertTrue(o["second"] is None or o["second"] >= o["first"], o)
                _, out, _ = run(*args, "--format", "csv")
                header = out.decode().split("\r\n")[0].split(",")
                self.assertIn("table", header)
                self.assertEqual(header[header.index("table") + 1:header.index("table") + 3],
                                 ["first", "second"])
                # The same rows, by the same names.
                in_csv = {(r["first"], r["second"])
                          for r in csv.DictReader(io.StringIO(out.decode()))}
                in_json = {(str(o["first"]), "" if o["second"] is None else str(o["second"]))
                           for o in rows}
                self.assertEqual(in_csv, in_json)

    def test_times_of_data_are_hh_mm(self):
        _, out, _ = run("diff", "-k", "win", SNAPSHOTS[0], SNAPSHOTS[-1])
        self.assertIn("(2026/11/14)   08:30 -> 09:45\n", out.decode())
        # list's and show's text give the time as the data and history do.
        _, out, _ = run("list", SNAPSHOTS[0])
        self.assertIn("   08:30  ", out.decode())
        _, out, _ = run("show", "-r", "0", "-k", "win", SNAPSHOTS[0])
        self.assertIn("announced 08:30 ", out.decode())

    def test_a_fall_to_nothing_is_no_change_in_percent(self):
        race = races_of(SNAPSHOTS[0])[10]
        with tempfile.TemporaryDirectory() as d:
            before, after = bytearray(race), bytearray(race)
            before[21:25], after[21:25] = b"0900", b"0905"
            before[win_at(1):win_at(1) + 5], after[win_at(1):win_at(1) + 5] = b"00100", b"00000"
            files = [write_races(os.path.join(d, "a.odds"), [before]),
                     write_races(os.path.join(d, "b.odds"), [after])]
            _, out, _ = run("history", "--kind", "win", "--format", "json", *files)
            self.assertEqual(json.loads(out)["races"][0]["win"][0]["change_pct"], [None, None])
            _, out, _ = run("diff", "-k", "win", "-f", "json", *files)
            self.assertIsNone(json.loads(out)["races"][0]["win"][0]["change_pct"])


def three_runners(announced, win, quinella):
    """A race of three horses with odds (the others void) at HHMM announced:
    win maps horse to its field's five bytes, quinella (i, j) to six."""
    race = races_of(TOKYO)[0]
    race[21:25] = announced
    for h in range(1, 19):
        race[win_at(h):win_at(h) + 5] = win.get(h, b"/////")
    at = 299
    for i in range(1, 18):
        for j in range(i + 1, 19):
            race[at:at + 6] = quinella.get((i, j), b"//////")
            at += 6
    return race


class QuinellaAgainstWinOverTime(unittest.TestCase):
    def test_history_gives_each_pairs_ratio_to_the_win_market(self):
        # Win 2.0, 4.0, 4.0: probabilities 1/2, 1/4, 1/4, and by Harville
        # 1-2 and 1-3 5/12 each, 2-3 1/6. Quinella 2.0, 4.0, 3.0: 1/odds
        # 6/13, 3/13, 4/13 once normalised. Ratios 72/65, 36/65, 24/13.
        # At 09:05 horse 3 is scratched: 1-2 alone is priced, at 1.00.
        win = {1: b"00020", 2: b"00040", 3: b"00040"}
        q = {(1, 2): b"000020", (1, 3): b"000040", (2, 3): b"000030"}
        later = dict(win)
        later[3] = b"-----"
        with tempfile.TemporaryDirectory() as d:
            files = [write_races(os.path.join(d, "a.odds"), [three_runners(b"0900", win, q)]),
                     write_races(os.path.join(d, "b.odds"),
                                 [three_runners(b"0905", later, q)])]
            _, out, err = run("history", "-k", "quinella", "-f", "json", *files)
            lines = {(l["first"], l["second"]): l for l in json.loads(out)["races"][0]["quinella"]}
            self.assertEqual(lines[1, 2]["win_market_ratio"], [1.11, 1.0], err)
            self.assertEqual(lines[1, 3]["win_market_ratio"], [0.55, None])
            self.assertEqual(lines[2, 3]["win_market_ratio"], [1.85, None])
            self.assertEqual(lines[1, 4]["win_market_ratio"], [None, None])
            self.assertEqual(len(lines), 153)
            # The win and bracket lines have no such list.
            _, out, _ = run("history", "-f", "json", *files)
            race = json.loads(out)["races"][0]
            self.assertNotIn("win_market_ratio", race["win"][0])
            self.assertIn("win_market_ratio", race["quinella"][0])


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


class Modules(unittest.TestCase):
    """The program alone, without the modules it loads on demand: what needs
    none works, what needs one says which and fails; and the libraries of
    those modules are not loaded by a call that needs none."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.tool = shutil.copy(TOOL, self.tmp.name)

    def tearDown(self):
        self.tmp.cleanup()

    def test_without_its_modules_the_tool_reads_plain_files_and_names_what_is_missing(self):
        gz = os.path.join(self.tmp.name, "tokyo.odds.gz")
        with open(TOKYO, "rb") as f, gzip.open(gz, "wb") as g:
            g.write(f.read())
        out = os.path.join(self.tmp.name, "x.png")
        db = os.path.join(self.tmp.name, "x.sqlite")
        cases = [
            (["list", TOKYO], 0, None),
            (["history", "--kind", "win", *SNAPSHOTS], 0, None),
            (["list", gz], 1, "cannot load the unpacking module"),
            (["png", "-o", out, TOKYO], 1, "cannot load the drawing module"),
            (["history", "--race", "0", "-o", out, *SNAPSHOTS], 1,
             "cannot load the drawing module"),
            (["store", "--db", db, TOKYO], 1, "cannot load the database module"),
            (["history", "--db", db], 1, "cannot load the database module"),
        ]
        for args, code, message in cases:
            with self.subTest(args=args[:2]):
                p = subprocess.run([self.tool, *args], capture_output=True, timeout=60)
                self.assertEqual(p.returncode, code, p.stderr)
                if message:
                    self.assertIn(message.encode(), p.stderr)
                    self.assertIn(b"quillora-odds-", p.stderr)
        self.assertFalse(os.path.exists(out))
        self.assertFalse(os.path.exists(db))

    def test_a_call_that_needs_no_module_loads_no_toolkit_nor_database(self):
        p = subprocess.run([TOOL, "list", TOKYO], capture_output=True, timeout=60,
                           env={**os.environ, "LD_DEBUG": "files"})
        self.assertEqual(p.returncode, 0, p.stderr)
        loaded = set(re.findall(rb"file=(\S+) \[0\];  needed by", p.stderr))
        self.assertTrue(loaded, p.stderr[:2000])
        for library in (b"libQt6", b"libarchive", b"libsqlite3", b"libpq"):
            self.assertFalse([f for f in loaded if library in f], (library, loaded))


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


class RankAndDiff(ScratchCase):
    """Markers, empty fields and duplicate races, on records changed by hand."""

    def diff(self, old, new, *args):
        code, out, err = run("diff", "--kind", "win", "--format", "json", *args, old, new)
        self.assertEqual(code, 0, err)
        return json.loads(out)

    def test_a_marker_or_an_empty_field_is_a_change_of_state(self):
        old, new = races_of(TOKYO)[:1], races_of(TOKYO)[:1]
        # Race 1, horses 1 to 7: (old field, new field, change_pct, state_change)
        cases = [
            (b"00134", b"00000", None, "no_odds"),    # to an empty field: no fall of 100 %
            (b"00134", b"     ", None, "no_odds"),
            (b"00021", b"-----", None, "scratched"),  # newly scratched
            (b"-----", b"00030", None, "odds"),       # sold again
            (b"00050", b"*0000", None, "capped"),
            (b"-----", b"-----", None, None),         # no change: no note
            (b"00100", b"00080", -20.0, None),
        ]
        for h, (a, b, _, _) in enumerate(cases, start=1):
            old[0][win_at(h):win_at(h) + 5] = a
            new[0][win_at(h):win_at(h) + 5] = b
        o = write_races(os.path.join(self.dir, "old.odds"), old)
        n = write_races(os.path.join(self.dir, "new.odds"), new)
        race = next(r for r in self.diff(o, n)["races"] if r["new"]["index"] == 0)
        rows = {r["first"]: r for r in race["win"]}
        for h, (a, b, change, state) in enumerate(cases, start=1):
            with self.subTest(old=a, new=b):
                self.assertEqual(rows[h]["change_pct"], change)
                self.assertEqual(rows[h]["state_change"], state)
                self.assertEqual(rows[h]["fell"], change == -20.0)
        code, text, _ = run("diff", "--kind", "win", o, n)
        lines = {l.split()[0]: l for l in text.decode().splitlines() if l[:5].strip().isdigit()}
        self.assertTrue(lines["1"].endswith("13.4     0.0  now without odds"), lines["1"])
        self.assertTrue(lines["3"].endswith("now scratched"), lines["3"])
        self.assertTrue(lines["4"].endswith("now has odds"), lines["4"])
        self.assertTrue(lines["5"].endswith("now capped"), lines["5"])
        self.assertTrue(lines["6"].endswith("---     ---"), lines["6"])
        self.assertTrue(lines["7"].endswith("-20.0%  fell"), lines["7"])
        self.assertNotIn("-100.0%", text.decode())
        # rank sees the same cells without odds.
        _, out, _ = run("rank", "--race", "0", "--format", "json", n)
        unranked = {c["first"]: c["meaning"]
                    for c in json.loads(out)["races"][0]["win"]["unranked"]}
        self.assertEqual(unranked, {1: "no odds above 0", 2: "no odds above 0", 3: "scratched",
                                    5: "capped: longer than the field holds", 6: "scratched"})

    def test_rank_and_diff_agree_on_the_cells_with_odds(self):
        # A file against itself: measured exactly where rank ranks.
        races = races_of(TOKYO)
        races[4][win_at(2):win_at(2) + 5] = b"00000"
        races[4][win_at(3):win_at(3) + 5] = b"  -12"
        path = write_races(os.path.join(self.dir, "t.odds"), races)
        code, out, err = run("diff", "--format", "json", path, path)
        self.assertEqual(code, 0, err)
        _, ranked, _ = run("rank", "--kind", "all", "--format", "json", path)
        ranks = {r["index"]: r for r in json.loads(ranked)["races"]}
        for race in json.loads(out)["races"]:
            for table in ("win", "bracket_quinella", "quinella"):
                measured = {(r["first"], r["second"]) for r in race[table]
                            if r["change_pct"] is not None}
                ranked = {(c["first"], c["second"])
                          for c in ranks[race["new"]["index"]][table]["ranked"]}
                self.assertEqual(measured, ranked, (race["label"], table))
                for r in race[table]:
                    self.assertIn(r["change_pct"], (0.0, None))
                    self.assertFalse(r["fell"])
                    self.assertIsNone(r["state_change"])

    def test_a_cell_of_zero_is_not_ranked(self):
        races = races_of(TOKYO)
        races[4][win_at(1):win_at(1) + 5] = b"00000"
        path = write_races(os.path.join(self.dir, "zero.odds"), races)
        code, out, err = run("rank", "--race", "4", path)
        self.assertEqual(code, 0, err)
        text = out.decode()
        self.assertNotIn("nan", text)
        lines = text.splitlines()
        self.assertEqual(lines[2].split()[0], "rank")
        self.assertNotIn(" 1    0.0", lines[3])
        self.assertIn("           1     0.0  no odds above 0", lines)
        _, js, _ = run("rank", "--race", "4", "--format", "json", path)
        table = json.loads(js)["races"][0]["win"]
        self.assertNotIn(1, [c["first"] for c in table["ranked"]])
        self.assertAlmostEqual(sum(c["share_pct"] for c in table["ranked"]), 100.0, places=2)
        self.assertEqual(table["unranked"][0]["first"], 1)

    def test_a_file_against_itself_changes_by_nothing(self):
        code, out, err = run("diff", "--kind", "win", TOKYO, TOKYO)
        self.assertEqual(code, 0, err)
        rows = [l for l in out.decode().splitlines() if l[:5].strip().isdigit()]
        self.assertEqual(len(rows), 12 * 18)
        for l in rows:
            # An unchanged cell reads 0.0%, without a sign; a marker has none.
            self.assertTrue(l.endswith("    0.0%") or l.endswith("---") or l.endswith("***"), l)
        self.assertNotIn("+0.0%", out.decode())
        self.assertNotIn("fell\n", out.decode().split("\n\nfell:")[0])

    def test_a_race_held_twice_compares_the_copy_read_last(self):
        first, second = races_of(TOKYO)[:2], races_of(TOKYO)[:2]
        again = [bytearray(r) for r in first]
        for r in again:
            r[win_at(1):win_at(1) + 5] = b"00200"
        first[0][win_at(1):win_at(1) + 5] = b"00100"
        second[0][win_at(1):win_at(1) + 5] = b"00150"
        third = [bytearray(r) for r in second]
        third[0][win_at(1):win_at(1) + 5] = b"00180"
        # OLD: race 1 twice (10.0 then 20.0) and race 2 twice; NEW: race 1
        # once (15.0); then NEW twice (15.0 then 18.0).
        old = write_races(os.path.join(self.dir, "old.odds"), first + again)
        new_once = write_races(os.path.join(self.dir, "new1.odds"), second[:1])
        new_twice = write_races(os.path.join(self.dir, "new2.odds"), second[:1] + third[:1])
        doc = self.diff(old, new_once)
        self.assertEqual([(r["index"], r["label"]) for r in doc["only_in_old"]],
                         [(3, doc["races"][0]["label"].replace(" 1ﾚｰｽ", " 2ﾚｰｽ"))])
        self.assertEqual(len(doc["races"]), 1)
        race = doc["races"][0]
        self.assertEqual((race["old"]["index"], race["new"]["index"]), (2, 0))
        self.assertEqual(race["win"][0]["old_value"], 20.0)
        self.assertEqual(race["win"][0]["change_pct"], -25.0)
        self.assertEqual([(d["index"], d["compared_index"]) for d in doc["duplicates_in_old"]],
                         [(0, 2), (1, 3)])
        self.assertEqual(doc["duplicates_in_new"], [])
        doc = self.diff(old, new_twice)
        race = doc["races"][0]
        self.assertEqual(len(doc["races"]), 1)
        self.assertEqual((race["old"]["index"], race["new"]["index"]), (2, 1))
        self.assertEqual(race["win"][0]["change_pct"], -10.0)
        self.assertEqual([(d["index"], d["compared_index"]) for d in doc["duplicates_in_new"]],
                         [(0, 1)])
        code, text, _ = run("diff", "--kind", "win", old, new_twice)
        self.assertIn("OLD holds this race more than once: 東京 5回1日  1ﾚｰｽ (2026/11/ 7); [2], "
                      "read last, is compared, [0] not\n", text.decode())
        self.assertIn("NEW holds this race more than once: 東京 5回1日  1ﾚｰｽ (2026/11/ 7); [1], "
                      "read last, is compared, [0] not\n", text.decode())
        self.assertNotIn("only in OLD: [2]", text.decode())
        _, csvout, _ = run("diff", "--kind", "win", "--format", "csv", old, new_twice)
        rows = list(csv.DictReader(io.StringIO(csvout.decode(), newline="")))
        sides = [(r["status"], r["old_index"], r["new_index"]) for r in rows]
        self.assertIn(("duplicate_old", "0", ""), sides)
        self.assertIn(("duplicate_new", "", "0"), sides)


class PngToStandardOutput(unittest.TestCase):
    def test_dash_writes_standard_output(self):
        with tempfile.TemporaryDirectory() as d:
            env = {"QT_QPA_PLATFORM": "offscreen"}
            code, out, err = run("png", "-o", "-", TOKYO, env=env, cwd=d)
            self.assertEqual(code, 0, err)
            self.assertEqual(os.listdir(d), [])
            self.assertTrue(out.startswith(b"\x89PNG\r\n\x1a\n"))
            self.assertEqual(run("png", "-o", "file.png", TOKYO, env=env, cwd=d)[0], 0)
            with open(os.path.join(d, "file.png"), "rb") as f:
                self.assertEqual(f.read(), out)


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


class Japanese(unittest.TestCase):
    """The tool under a ja_JP.UTF-8 locale generated for the test."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        p = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                            os.path.join(cls.tmp.name, "ja_JP.UTF-8")], capture_output=True)
        if p.returncode not in (0, 1):  # 1: warnings only
            raise unittest.SkipTest("localedef cannot make ja_JP.UTF-8 (Debian package "
                                    f"locales): {p.stderr.decode()}")
        cls.env = {"LOCPATH": cls.tmp.name, "LANG": "ja_JP.UTF-8", "LC_ALL": "", "LANGUAGE": "",
                   "LC_MESSAGES": ""}

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def ja(self, *args):
        return run(*args, env=self.env)

    def test_the_locale_is_real(self):
        p = subprocess.run(["locale"], capture_output=True, env=dict(os.environ, **self.env))
        self.assertEqual(p.stderr, b"")
        self.assertIn(b'LC_CTYPE="ja_JP.UTF-8"', p.stdout)

    def test_help_and_messages_are_japanese(self):
        code, general, err = self.ja("--help")
        self.assertEqual((code, err), (0, b""))
        text = general.decode()
        self.assertTrue(text.startswith("使い方: quillora-odds COMMAND"), text)
        self.assertTrue(all(columns(l) <= 80 for l in text.splitlines()), text)
        for cmd in ("list", "show", "rank", "diff", "png"):
            with self.subTest(cmd):
                code, out, err = self.ja(cmd, "--help")
                self.assertEqual((code, err), (0, b""))
                lines = out.decode().splitlines()
                self.assertTrue(lines[0].startswith("使い方: "), lines[0])
                self.assertTrue(all(columns(l) <= 80 for l in lines), out.decode())
                self.assertIn(f"  {cmd:<8}{lines[1]}\n", text)
                self.assertIn("オプション:", lines)
        cases = [
            (["list", "--kind", "win", TOKYO],
             "quillora-odds: --kind: list にはないオプションです\n"
             "詳しくは 'quillora-odds list --help' を見てください。\n"),
            (["show", "--race", "12", TOKYO],
             "quillora-odds: --race 12: そのレースはありません: 読み込んだのは 12 レース、"
             "番号 0 から 11 です\n"),
            (["list", "/nonexistent/x.odds"],
             "quillora-odds: /nonexistent/x.odds: No such file or directory\n"),
            (["list", DAMAGED], f"quillora-odds: {DAMAGED}: レコード 7 が CR LF で終わっていません。"
                                "それ以降は読みません\n"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertEqual(self.ja(*args)[2].decode(), message)

    def test_text_headings_are_japanese_and_data_keys_stay(self):
        _, out, _ = self.ja("show", "--race", "0", "--kind", "win", TOKYO)
        self.assertIn("オッズ種別 前売りｵｯｽﾞ   発表 09:47   出走 18頭", out.decode())
        _, out, _ = self.ja("rank", "--race", "0", TOKYO)
        self.assertIn(" 人気   馬番  オッズ  支持率     理論\n", out.decode())
        _, out, _ = self.ja("list", TOKYO)
        self.assertTrue(out.decode().startswith(" 番号  レース"), out.decode())
        for args in (["show", "--format", "json", TOKYO], ["rank", "--format", "csv", TOKYO],
                     ["diff", "--format", "json", TOKYO, KYOTO], ["list", "--format", "csv",
                                                                   TOKYO]):
            with self.subTest(args=args):
                self.assertEqual(self.ja(*args)[1], run(*args, env={"LANG": "C"})[1])

    def test_history_speaks_japanese(self):
        _, out, err = self.ja("history", "-r", "10", *SNAPSHOTS)
        text = out.decode()
        self.assertEqual(err, b"")
        self.assertTrue(text.startswith("[10] 中山 5回3日 11ﾚｰｽ (2026/11/14)   スナップショット 6 件、"
                                        "08:30 から 09:45\n単勝\n 馬番   08:30"), text[:200])
        self.assertIn("  初回比\n", text)
        self.assertIn("\n枠連\n", text)
        self.assertIn("\n馬連\n", text)
        self.assertIn("v: 前回から 20.0% 以上の下落 (急落)。取消: 前回から取消\n", text)
        for english in ("snapshot", "horse", "pair", "from first", " win", "down by"):
            self.assertNotIn(english, text)
        # The pictures: their axes and legends are drawn in Japanese.
        for kind in ("win", "quinella"):
            with self.subTest(kind=kind):
                ja = self.ja("history", "-r", "10", "-k", kind, "-o", "-", *SNAPSHOTS)[1]
                en = run("history", "-r", "10", "-k", kind, "-o", "-", *SNAPSHOTS,
                         env={"LANG": "C", "LC_ALL": "", "LANGUAGE": ""})[1]
                self.assertTrue(ja.startswith(b"\x89PNG") and en.startswith(b"\x89PNG"))
                self.assertNotEqual(ja, en)

    def test_english_elsewhere(self):
        for lang in ("C", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"):
            with self.subTest(lang=lang):
                out = run("--help", env={"LANG": lang, "LC_ALL": "", "LANGUAGE": ""})[1]
                self.assertTrue(out.startswith(b"Usage: quillora-odds"), out)

    def test_every_text_is_translated(self):
        import xml.etree.ElementTree as ET
        ts = os.path.join(SRC, "cli", "l10n", "translations", "quillora-odds_ja.ts")
        messages = list(ET.parse(ts).getroot().iter("message"))
        self.assertGreater(len(messages), 50)
        for m in messages:
            t = m.find("translation")
            self.assertNotIn(t.get("type"), ("unfinished", "vanished", "obsolete"),
                             m.find("source").text)
            self.assertTrue(t.text, m.find("source").text)
        # What lupdate finds in the sources today is all in the file.
        lupdate = os.environ.get("QUILLORA_LUPDATE")
        if not lupdate:
            self.skipTest("QUILLORA_LUPDATE not given")
        with tempfile.TemporaryDirectory() as d:
            fresh = os.path.join(d, "fresh.ts")
            sources = sorted(os.path.join(d_, f) for d_, _, fs in os.walk(
                os.path.join(SRC, "cli")) for f in fs if f.endswith((".cpp", ".h")))
            p = subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "none",
                                "-tr-function-alias", "Q_DECLARE_TR_FUNCTIONS+=QODDS_TR_FUNCTIONS",
                                *sources, "-ts", fresh], capture_output=True)
            self.assertEqual(p.returncode, 0, p.stderr)
            found = {m.find("source").text for m in ET.parse(fresh).getroot().iter("message")}
        have = {m.find("source").text for m in messages}
        self.assertEqual(found - have, set(), "run the quillora-odds_lupdate target")
        self.assertEqual(have - found, set(), "texts no longer in the sources")

    def test_japanese_manual_page(self):
        page = os.path.join(SRC, "doc", "man", "ja", "quillora-odds.1")
        env = dict(os.environ, MANWIDTH="80", **self.env)
        p = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, env=env)
        self.assertEqual((p.returncode, p.stderr), (0, b""))
        import re
        text = re.sub(rb".\x08", b"", p.stdout).decode()
        self.assertIn("名前", text)
        self.assertIn("終了ステータス", text)


class OtherCharacterSets(unittest.TestCase):
    """The tool under locales whose terminals do not show UTF-8, generated for
    the test: ja_JP.eucJP, and en_US.ISO-8859-1 asked for Japanese."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        for source, charset, name in (("ja_JP", "EUC-JP", "ja_JP.eucJP"),
                                      ("en_US", "ISO-8859-1", "en_US.ISO-8859-1")):
            p = subprocess.run(["localedef", "-i", source, "-f", charset,
                                os.path.join(cls.tmp.name, name)], capture_output=True)
            if p.returncode not in (0, 1):  # 1: warnings only
                raise unittest.SkipTest(f"localedef cannot make {name} (Debian package "
                                        f"locales): {p.stderr.decode()}")
        cls.euc = {"LOCPATH": cls.tmp.name, "LANG": "ja_JP.eucJP", "LC_ALL": "",
                   "LANGUAGE": "", "LC_MESSAGES": "", "LC_CTYPE": ""}
        cls.latin1 = dict(cls.euc, LANG="en_US.ISO-8859-1", LANGUAGE="ja")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_messages_are_in_the_locales_character_set(self):
        cases = [(["show", "--race", "999", TOKYO], 2, "そのレースはありません"),
                 (["list", "--kind", "win", TOKYO], 2, "list にはないオプションです"),
                 (["history", "--threshold", "0.2", *SNAPSHOTS], 0, "0.2 %")]
        for args, status, words in cases:
            with self.subTest(args[0]):
                code, _, err = run(*args, env=self.euc)
                self.assertEqual(code, status, err)
                self.assertIn(words, err.decode("euc_jp"))
                with self.assertRaises(UnicodeDecodeError):
                    err.decode("utf-8")

    def test_text_on_a_terminal_is_in_the_locales_character_set(self):
        for args, words in ((["list", TOKYO], "前売りｵｯｽﾞ"), (["--help"], "使い方: "),
                            (["history", "-r", "10", "-k", "win", *SNAPSHOTS], "単勝")):
            with self.subTest(args[0]):
                out = run_on_terminal(*args, env=self.euc)
                self.assertIn(words, out.decode("euc_jp"))
        # Off a terminal text is for programs: UTF-8, as before.
        _, out, _ = run("list", TOKYO, env=self.euc)
        self.assertIn("前売りｵｯｽﾞ", out.decode("utf-8"))

    def test_data_stays_utf8_on_a_terminal(self):
        for fmt in ("json", "csv"):
            with self.subTest(fmt):
                out = run_on_terminal("list", "-f", fmt, TOKYO, env=self.euc)
                self.assertEqual(out, run_on_terminal("list", "-f", fmt, TOKYO,
                                                      env={"LANG": "C.UTF-8", "LC_ALL": None}))
                self.assertIn("前売りｵｯｽﾞ", out.decode("utf-8"))

    def test_a_language_the_character_set_cannot_show_is_english(self):
        code, _, err = run("show", "--race", "999", TOKYO, env=self.latin1)
        self.assertEqual(code, 2)
        self.assertIn(b"--race 999: no such race", err)
        self.assertNotIn(b"?", err)


class LanguageChoice(unittest.TestCase):
    """The language the tool speaks, from the environment alone: the locale
    need not be installed, and no file beside the tool is read."""

    @staticmethod
    def speaks(env, tool=TOOL):
        full = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": ""}
        full.update(env)
        p = subprocess.run([tool, "--help"], capture_output=True, timeout=60,
                           env=dict(os.environ, **full))
        if p.stdout.startswith("使い方: ".encode()):
            return "ja"
        return "en" if p.stdout.startswith(b"Usage: ") else p.stdout[:40]

    def test_the_variables_in_their_order(self):
        cases = [
            ({"LANG": "ja_JP.UTF-8", "LC_MESSAGES": "C"}, "en"),
            ({"LANG": "C", "LC_MESSAGES": "ja_JP.UTF-8"}, "ja"),
            ({"LANG": "C", "LC_ALL": "ja_JP.UTF-8"}, "ja"),
            ({"LANG": "ja_JP.UTF-8", "LC_ALL": "en_US.UTF-8"}, "en"),
            ({"LANG": "en_US.UTF-8", "LANGUAGE": "de:ja"}, "ja"),
            ({"LANG": "ja_JP.UTF-8", "LANGUAGE": "de"}, "en"),
            # Scripts set LC_ALL=C for the program's own texts.
            ({"LANG": "ja_JP.UTF-8", "LANGUAGE": "ja", "LC_ALL": "C"}, "en"),
        ]
        for env, language in cases:
            with self.subTest(env=env):
                self.assertEqual(self.speaks(env), language)

    def test_the_translation_is_in_the_tool(self):
        with tempfile.TemporaryDirectory() as d:
            tool = shutil.copy(TOOL, d)
            self.assertEqual(self.speaks({"LANG": "ja_JP.UTF-8"}, tool), "ja")

    def test_a_module_speaks_the_tools_language(self):
        with tempfile.TemporaryDirectory() as d:
            db = os.path.join(d, "s.sqlite")
            env = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "ja_JP.UTF-8"}
            code, out, err = run("store", "--db", db, TOKYO, env=env)
            self.assertEqual(code, 0, err)
            self.assertIn("スナップショット 12 件を読み、新規 12 件", (out + err).decode())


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
    try:
        unittest.main(argv=[sys.argv[0], "-v", *sys.argv[5:]])
    finally:
        shutil.rmtree(RUNTIME_DIR, ignore_errors=True)
