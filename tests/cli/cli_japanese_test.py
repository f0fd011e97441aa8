#!/usr/bin/env python3
"""quillora-odds in Japanese: under a ja_JP.UTF-8 locale generated for the
test, under locales whose character sets are not UTF-8, the language chosen
from the environment alone, and a translation for every text.

Usage: cli_japanese_test.py TOOL ODDSGEN ARCHIVER SOURCE_DIR [TEST...]
Where QUILLORA_LUPDATE names lupdate, the translations are checked against
what it finds in the sources."""

import os
import shutil
import subprocess
import tempfile
import unittest

from cli_harness import (DAMAGED, KYOTO, SNAPSHOTS, SRC, TOKYO, TOOL, columns, main, run,
                        run_on_terminal)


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


if __name__ == "__main__":
    main()
