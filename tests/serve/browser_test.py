"""The race-day page in a real browser: Debian's chromium, headless, driven by
chromium-driver through selenium. The page loads from a stored day with its
races, a chart and the movers; a snapshot stored while it is open appears
without a reload, its alert with it; the keyboard moves through the races.
The README's picture of the page is taken here and compared with the
committed one (`make pictures` takes it again).

usage: browser_test.py TOOL SOURCE_DIR SHOTS_DIR
"""
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

TOOL, SRC, SHOTS = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]
NAKAYAMA = sorted(glob.glob(os.path.join(SRC, "samples", "nakayama-20261114-*.odds")))
PICTURE = os.path.join(SRC, "doc", "images", "quillora-odds-serve.png")
PATIENCE = 60


def why_no_browser():
    try:
        import selenium  # noqa: F401
    except ImportError:
        # Debian's package, for a python3 of its own (a virtual environment,
        # pyenv) that does not look there.
        sys.path.append("/usr/lib/python3/dist-packages")
        try:
            import selenium  # noqa: F401,F811
        except ImportError:
            return "no selenium for Python (Debian package python3-selenium)"
    for program, package in (("chromium", "chromium"), ("chromedriver", "chromium-driver")):
        if not shutil.which(program):
            return "no %s (Debian package %s)" % (program, package)
    return None


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        why = why_no_browser()
        if why:
            raise unittest.SkipTest(why)
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        cls.tmp = tempfile.TemporaryDirectory()
        # The files by their names alone, as the picture shows them.
        for f in NAKAYAMA:
            shutil.copy(f, cls.tmp.name)
        cls.db = os.path.join(cls.tmp.name, "day.sqlite")
        # The day comes through the watch of serve itself, which gives the
        # alerts as `watch` gives them.
        cls.folder = os.path.join(cls.tmp.name, "in")
        os.mkdir(cls.folder)
        for f in NAKAYAMA[:3]:
            shutil.copy(f, cls.folder)
        cls.serve = subprocess.Popen([TOOL, "serve", "--db", cls.db, "--watch", "in"],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     cwd=cls.tmp.name, env=dict(os.environ, LANG="C.UTF-8"))
        cls.url = cls.serve.stdout.readline().decode().strip()
        if not cls.url.startswith("http://127.0.0.1:"):
            cls.serve.kill()
            raise AssertionError("serve printed %r" % cls.url)
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1440,1000",
                  "--force-device-scale-factor=1", "--hide-scrollbars",
                  "--force-prefers-reduced-motion", "--font-render-hinting=none",
                  "--disable-dev-shm-usage", "--lang=ja"):
            options.add_argument(a)
        options.add_experimental_option("prefs", {"intl.accept_languages": "ja"})
        try:
            cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")),
                                          options=options)
        except Exception as e:  # a browser that cannot start here
            cls.serve.kill()
            cls.serve.wait()
            raise unittest.SkipTest("chromium does not start here: %s" % str(e).splitlines()[0])
        cls.driver.set_page_load_timeout(PATIENCE)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.serve.send_signal(signal.SIGTERM)
        cls.serve.wait(timeout=PATIENCE)
        cls.serve.stdout.close()
        cls.serve.stderr.close()
        cls.tmp.cleanup()

    def wait(self, what, condition):
        from selenium.common.exceptions import StaleElementReferenceException
        from selenium.webdriver.support.ui import WebDriverWait
        # The page redraws its lists as events come: an element read may go.
        return WebDriverWait(self.driver, PATIENCE, poll_frequency=0.05,
                             ignored_exceptions=[StaleElementReferenceException,
                                                 IndexError]).until(lambda d: condition(), what)

    def css(self, selector):
        from selenium.webdriver.common.by import By
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def test_the_day_live_and_by_the_keyboard(self):
        d = self.driver
        d.get(self.url)
        self.assertEqual(d.find_element("tag name", "html").get_attribute("lang"), "ja")
        # The races by course, the first race's chart, the movers.
        self.wait("12 races", lambda: len(self.css(".race")) == 12)
        self.wait("a chart", lambda: self.css("#chart svg title"))
        self.assertRegex(self.css("#chart svg title")[0].get_attribute("textContent"),
                         r"中山 5回3日  1ﾚｰｽ")
        self.assertTrue(self.css("#chart svg desc")[0].get_attribute("textContent"))
        self.wait("the movers", lambda: self.css("#steamers li:not(.none)"))
        self.assertTrue(self.css("#drifters li:not(.none)"))
        self.wait("the live stream", lambda: "on" in self.css("#live")[0].get_attribute("class"))
        self.assertEqual(self.css("#alerts li.none")[0].text, "まだありません")

        # The keyboard: down the list to race 11, and the tabs by arrows.
        from selenium.webdriver.common.keys import Keys
        first = self.css(".race")[0]
        first.send_keys(Keys.ARROW_DOWN)
        for _ in range(9):
            d.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
        self.wait("race 11 chosen", lambda: "11ﾚｰｽ" in self.css("#race-heading")[0].text)
        self.assertEqual(d.switch_to.active_element.get_attribute("aria-current"), "true")
        self.wait("race 11's chart",
                  lambda: "11ﾚｰｽ" in self.css("#chart svg title")[0].get_attribute("textContent"))

        # A snapshot stored while the page is open: no reload, and the alert
        # of horse 16's fall at 09:15 comes with it.
        d.execute_script("window.notReloaded = true")
        landing = os.path.join(self.folder, ".landing")
        shutil.copy(NAKAYAMA[3], landing)
        os.rename(landing, os.path.join(self.folder, os.path.basename(NAKAYAMA[3])))
        self.wait("the alert", lambda: any("16番" in li.text and "09:15" in li.text
                                           for li in self.css("#alerts li")))
        self.wait("the race list at 09:15",
                  lambda: all(w.text == "09:15" for w in self.css(".race .when")))
        self.wait("race 11 marked", lambda: self.css('.race[data-index="10"] .mark'))
        self.wait("the chart at 09:15",
                  lambda: "09:15" in self.css("#chart svg desc")[0].get_attribute("textContent"))
        self.assertTrue(d.execute_script("return window.notReloaded === true"))

        tab = self.css("#tab-win")[0]
        tab.click()
        tab.send_keys(Keys.ARROW_RIGHT)
        self.wait("the bracket quinella tab", lambda: self.css("#tab-bracket_quinella")[0]
                  .get_attribute("aria-selected") == "true")
        self.wait("its heat map",
                  lambda: "枠連" in self.css("#chart svg title")[0].get_attribute("textContent"))
        # Beside it, the table as the viewer lays it out: brackets 1 to 8,
        # the triangle with its diagonal, odds in their colour classes.
        self.wait("the bracket table", lambda: self.css("#odds-table table.bracket_quinella"))
        self.assertEqual(len(self.css("#odds-table tbody tr")), 8)
        coloured = self.css("#odds-table td[class^=c-]")
        self.assertEqual(len(coloured), 36)
        self.assertTrue(self.css("#odds-table td.c-maroon, #odds-table td.c-blue, "
                                 "#odds-table td.c-green, #odds-table td.c-red"))
        self.assertEqual(coloured[0].value_of_css_property("color") != "", True)
        tab = self.css("#tab-bracket_quinella")[0]
        tab.send_keys(Keys.ARROW_RIGHT)
        self.wait("the quinella table", lambda: self.css("#odds-table table.quinella"))
        import json
        import urllib.request
        show = json.load(urllib.request.urlopen(self.url + "api/show?race=10", timeout=PATIENCE))
        pairs = {(c["first"], c["second"]): c for c in show["races"][0]["quinella"]}
        self.wait("every pair",
                  lambda: len(self.css("#odds-table tbody td:not(.empty)")) == len(pairs))
        # Each in its place of the triangle: the first member across, the
        # second down.
        cell = self.css("#odds-table td[title='4-9']")[0]
        self.assertEqual(cell.text, pairs[(4, 9)]["text"].strip())
        self.assertIn("c-" + pairs[(4, 9)]["colour"], cell.get_attribute("class"))
        tab = self.css("#tab-quinella")[0]
        tab.send_keys(Keys.ARROW_LEFT)
        self.wait("the bracket table again", lambda: self.css("#odds-table table.bracket_quinella"))
        tab = self.css("#tab-bracket_quinella")[0]
        tab.send_keys(Keys.ARROW_LEFT)
        self.wait("the win chart again",
                  lambda: "単勝" in self.css("#chart svg title")[0].get_attribute("textContent"))
        self.assertTrue(self.css("#odds-table")[0].get_attribute("hidden"))
        # The race day: the latest, which the picker names.
        self.assertIn("2026-11-14", self.css("#day option")[0].text)
        self.picture()

    def picture(self):
        d = self.driver
        # Nothing moving and no focus ring in the picture.
        d.execute_script("document.activeElement.blur()")
        d.execute_script("return document.fonts.ready")
        os.makedirs(SHOTS, exist_ok=True)
        taken = os.path.join(SHOTS, "quillora-odds-serve.png")
        d.save_screenshot(taken)
        if os.environ.get("QUILLORA_REFRESH_PICTURES"):
            subprocess.run(["convert", "png:" + taken, "-strip", "png:" + PICTURE], check=True)
            print("took", PICTURE)
            return
        self.assertTrue(os.path.exists(PICTURE), "no %s: take it with `make pictures`" % PICTURE)
        p = subprocess.run(["compare", "-metric", "AE", PICTURE, taken, "null:"],
                           capture_output=True)
        differ = p.stderr.decode().strip()
        self.assertEqual(differ, "0",
                         "doc/images/quillora-odds-serve.png differs from the page now in %s "
                         "pixels (%s): refresh the README's pictures with `make pictures`"
                         % (differ, taken))


if __name__ == "__main__":
    unittest.main()
