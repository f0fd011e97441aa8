#!/usr/bin/env python3
"""quillora-odds on archives: zip, lzh and tar.gz give what their unpacked
files give, member names of any bytes are shown and cannot steer a terminal,
archives read by seeking, damage and the ceiling on what one decodes; and a
closed standard input or output.

Usage: cli_archives_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]
ARCHIVER is quillora-test-archive, which writes any archive libarchive writes."""

import csv
import io
import json
import os
import shutil
import subprocess
import unittest

from cli_harness import ARCHIVER, DAMAGED, KYOTO, TOKYO, main, run
from tool_runs import ScratchCase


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


def archive(out, fmt, filt, members, options=""):
    """An archive of (name, path) members by libarchive's writer."""
    subprocess.run([ARCHIVER, fmt, filt, options, out,
                    *[f"{os.fsdecode(n)}={p}" for n, p in members]], check=True)
    return out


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


if __name__ == "__main__":
    main()
