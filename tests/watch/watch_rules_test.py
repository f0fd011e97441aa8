#!/usr/bin/env python3
"""quillora-odds alert rules at their boundaries, watch, diff and history
asked the same and answering the same; movers and --at.

Usage: watch_rules_test.py TOOL SOURCE_DIR GENERATOR"""

import csv
import json
import os
import sys
import tempfile
import unittest

from watch_harness import Tmp, events, morning, put, record, run


class Rules(Tmp):
    """Each rule at its boundary: two snapshots ten minutes apart, horse 3
    moving from its odds before to its odds now, the rest standing; watch,
    diff and history asked the same and answering the same."""

    def alerts(self, before, now, *options, minutes=10):
        d = tempfile.mkdtemp(dir=self.tmp.name)
        win_a = [50 + 10 * h for h in range(18)]
        win_b = list(win_a)
        win_a[2], win_b[2] = before, now
        a, b = os.path.join(d, "a.odds"), os.path.join(d, "b.odds")
        put(a, [record(race=1, announced=900, win=win_a)])
        put(b, [record(race=1, announced=900 + minutes, win=win_b)])
        code, out, err = run("watch", "--db", os.path.join(d, "db.sqlite"), "--once",
                             "--alert-existing", *options, d)
        self.assertEqual(err, "")
        evs = [e for e in events(out) if e["event"] == "alert"]
        self.assertEqual(code, 3 if evs else 0)
        watched = [e["rules"] for e in evs if e["first"] == 3]
        # Only --threshold: the plain outputs, their falls the threshold's.
        plain = not any(o in options for o in ("--share-points", "--per-minute", "--rank-jump",
                                                "--skip-favourites", "--max-odds"))
        code, out, err = run("diff", "--format", "json", "--alert", *options, a, b)
        self.assertEqual(err, "")
        doc = json.loads(out)
        self.assertEqual("alert_rules" in doc, not plain)
        cells = [c for r in doc["races"] for t in ("win", "bracket_quinella", "quinella")
                 for c in r.get(t, [])]
        if plain:
            flagged = [["threshold"] for c in cells if c["fell"]]
        else:
            flagged = [c["rules"] for c in cells if c["rules"]]
            for c in cells:
                self.assertEqual(c["rule"], c["rules"][0] if c["rules"] else None)
        self.assertEqual(code, 3 if flagged else 0, "diff")
        diffed = [c["rules"] if not plain else ["threshold"] for c in cells
                  if c.get("first") == 3 and c.get("second") is None and (c["fell"] if plain else c["rules"])]
        code, out, err = run("history", "--format", "json", "--alert", *options, a, b)
        self.assertEqual(err, "")
        doc = json.loads(out)
        lines = [l for r in doc["races"] for t in ("win", "bracket_quinella", "quinella")
                 for l in r.get(t, [])]
        if plain:
            self.assertNotIn("alerts", lines[0])
            flagged = [["threshold"] for l in lines for _ in l["sharp_falls"]]
            told = [["threshold"] for l in lines if l.get("first") == 3 and l.get("second") is None for _ in l["sharp_falls"]]
        else:
            flagged = [x["rules"] for l in lines for x in l["alerts"]]
            told = [x["rules"] for l in lines if l.get("first") == 3 and l.get("second") is None for x in l["alerts"]]
            for l in lines:
                for x in l["alerts"]:
                    self.assertEqual((x["snapshot"], x["rule"]), (1, x["rules"][0]))
        self.assertEqual(code, 3 if flagged else 0, "history")
        self.assertEqual(diffed, watched, "diff against watch")
        self.assertEqual(told, watched, "history against watch")
        return watched

    def share(self, tenths, horse_odds):
        others = [50 + 10 * h for h in range(18)]
        others[2] = horse_odds
        total = sum(1 / o for o in others)
        return 100 / horse_odds / total

    def test_boundaries(self):
        a = self.share(0, 200)
        b = self.share(0, 160)
        pts = b - a
        cases = [
            # before, now, options, rules met
            (200, 160, ["--threshold", "20"], [["threshold"]]),
            (200, 161, ["--threshold", "20"], []),
            (200, 200, ["--threshold", "0"], []),
            (200, 199, ["--threshold", "0"], [["threshold"]]),
            (200, 160, ["--threshold", "100", "--share-points", "%.6f" % (pts - 1e-6)],
             [["share_points"]]),
            (200, 160, ["--threshold", "100", "--share-points", "%.6f" % (pts + 1e-3)], []),
            # 20 % in ten minutes: 2 % a minute.
            (200, 160, ["--threshold", "100", "--per-minute", "2"], [["per_minute"]]),
            (200, 160, ["--threshold", "100", "--per-minute", "2.1"], []),
            (200, 160, ["--threshold", "100", "--per-minute", "1"], []),  # no time between
            # From 16th (20.0 among 5.0 .. 22.0) to 12th (16.0) is four places.
            (200, 160, ["--threshold", "100", "--rank-jump", "4"], [["rank_jump"]]),
            (200, 160, ["--threshold", "100", "--rank-jump", "5"], []),
            (200, 160, ["--share-points", "0.1", "--rank-jump", "1"],
             [["threshold", "share_points", "rank_jump"]]),
            # Filters: the favourites, odds above a limit, the kind.
            (200, 40, ["--skip-favourites", "1"], []),
            (200, 40, ["--skip-favourites", "0"], [["threshold"]]),
            (200, 160, ["--max-odds", "16"], [["threshold"]]),
            (200, 160, ["--max-odds", "15.9"], []),
            (200, 160, ["--kind", "quinella"], []),
        ]
        for before, now, options, rules in cases:
            with self.subTest(before=before, now=now, options=options):
                minutes = 0 if options[-1] == "1" and "--per-minute" in options else 10
                self.assertEqual(self.alerts(before, now, *options, minutes=minutes), rules)

    def pair_alerts(self, before, now, ratio):
        """The rules that pair (17, 18) meets in watch, diff and history as
        its quinella odds go from before to now (tenths), --pair-anomaly
        RATIO; the win market standing."""
        d = tempfile.mkdtemp(dir=self.tmp.name)
        win = [50 + 10 * h for h in range(18)]
        q_a = [1000 + k for k in range(153)]
        q_b = list(q_a)
        q_a[152], q_b[152] = before, now
        a, b = os.path.join(d, "a.odds"), os.path.join(d, "b.odds")
        put(a, [record(race=1, announced=900, win=win, quinella=q_a)])
        put(b, [record(race=1, announced=910, win=win, quinella=q_b)])
        rules = ["--kind", "quinella", "--threshold", "100", "--pair-anomaly", ratio]
        code, out, err = run("watch", "--db", os.path.join(d, "db.sqlite"), "--once",
                             "--alert-existing", *rules, d)
        self.assertEqual(err, "")
        evs = [e for e in events(out) if e["event"] == "alert"]
        self.assertEqual(code, 3 if evs else 0)
        watched = [([e["first"], e["second"]], e["rules"], e["ratio_before"], e["ratio_now"])
                   for e in evs]
        code, out, err = run("diff", "--format", "json", *rules, a, b)
        cells = [c for r in json.loads(out)["races"] for c in r["quinella"] if c["rules"]]
        diffed = [([c["first"], c["second"]], c["rules"], c["ratio_before"], c["ratio_now"])
                  for c in cells]
        code, out, err = run("history", "--format", "json", *rules, a, b)
        told = [([l["first"], l["second"]], x["rules"], x["ratio_before"], x["ratio_now"])
                for r in json.loads(out)["races"] for l in r["quinella"] for x in l["alerts"]]
        self.assertEqual(diffed, watched, "diff against watch")
        self.assertEqual(told, watched, "history against watch")
        return watched

    def test_pair_anomaly_boundaries(self):
        win = [50 + 10 * h for h in range(18)]

        def ratio(quinella):
            # By hand: Harville from the normalised win probabilities, both
            # sides normalised over the pairs.
            p = [1 / w / sum(1 / v for v in win) for w in win]
            pairs = [(i, j) for i in range(18) for j in range(i + 1, 18)]
            market = [1 / q for q in quinella]
            harville = [p[i] * p[j] / (1 - p[i]) + p[j] * p[i] / (1 - p[j]) for i, j in pairs]
            return (market[-1] / sum(market)) / (harville[-1] / sum(harville))

        q = [1000 + k for k in range(153)]
        was = ratio(q)  # 3.53
        q[152] = 600
        now = ratio(q)  # 6.74
        crossed = [([17, 18], ["pair_anomaly"], round(was, 2), round(now, 2))]
        cases = [
            # before, now (tenths), RATIO, alerts
            (1152, 600, "%.6f" % (now - 1e-3), crossed),
            (1152, 600, repr(now), crossed),  # at the ratio itself
            (1152, 600, "%.6f" % (now + 1e-3), []),
            (1152, 600, "%.6f" % (was - 1e-3), []),  # above it before: no crossing
            (600, 600, "%.6f" % (now - 1e-3), []),  # above it in both
            (600, 1152, "%.6f" % (was - 1e-3), []),  # falling back is no alert
        ]
        for before, now_tenths, r, alerts in cases:
            with self.subTest(before=before, now=now_tenths, ratio=r):
                self.assertEqual(self.pair_alerts(before, now_tenths, r), alerts)
        code, out, err = run("diff", "--pair-anomaly", "1", self.dir, self.dir)
        self.assertEqual((code, err.splitlines()[0]),
                         (2, "quillora-odds: --pair-anomaly: '1' is not a ratio above 1"))

    def test_texts_and_csv_name_the_rule(self):
        d = self.dir
        win_a = [50 + 10 * h for h in range(18)]
        win_b = list(win_a)
        win_b[2] = 40  # 7.0 to 4.0: a fall, and the share up
        a, b = os.path.join(d, "a.odds"), os.path.join(d, "b.odds")
        put(a, [record(race=1, announced=900, win=win_a)])
        put(b, [record(race=1, announced=910, win=win_b)])
        rules = ["--kind", "win", "--share-points", "5"]
        code, out, err = run("diff", *rules, a, b)
        (line,) = [l for l in out.splitlines() if l.startswith("    3 ")]
        self.assertTrue(line.endswith("  fell, backed"), line)
        self.assertIn("backed: implied share up by 5.00 points or more", out)
        code, out, err = run("diff", "--format", "csv", *rules, a, b)
        rows = out.splitlines()
        self.assertTrue(rows[0].endswith(",state_change,rules"))
        self.assertEqual([r.rsplit(",", 1)[1] for r in rows[1:] if r.split(",")[-1]],
                         ["threshold;share_points"])
        code, out, err = run("history", "--format", "csv", *rules, a, b)
        rows = list(csv.DictReader(out.splitlines()))
        self.assertEqual([(r["first"], r["snapshot"], r["rules"]) for r in rows if r["rules"]],
                         [("3", "1", "threshold;share_points")])
        code, out, err = run("history", *rules, a, b)
        self.assertIn("v: an alert since the snapshot before, by the rules below", out)
        self.assertIn("backed: implied share up by 5.00 points or more", out)

    def test_the_alert_names_the_move(self):
        d = self.dir
        m = morning(races=1, snapshots=2)
        put(os.path.join(d, "a.odds"), m[0])
        put(os.path.join(d, "b.odds"), m[1])
        code, out, err = run("watch", "--db", self.db, "--once", "--alert-existing", d)
        (alert,) = [e for e in events(out) if e["event"] == "alert"]
        self.assertEqual({k: alert[k] for k in ("table", "first", "second", "odds_before", "odds_now",
                                                "change_pct", "minutes", "rule",
                                                "announced_before", "announced")},
                         {"table": "win", "first": 3, "second": None, "odds_before": 20.0, "odds_now": 12.0,
                          "change_pct": -40.0, "minutes": 10, "rule": "threshold",
                          "announced_before": "09:00", "announced": "09:10"})
        self.assertGreater(alert["share_points"], 0)


class MoversAndAt(Tmp):
    def files(self):
        m = morning(races=2, snapshots=3, fall_at=2)
        paths = []
        for k, recs in enumerate(m):
            paths.append(os.path.join(self.dir, "%d.odds" % k))
            put(paths[-1], recs)
        return paths

    def test_at_between_and_on_snapshot_times(self):
        paths = self.files()
        for at, announced in (("09:10", "09:10"), ("09:15", "09:10"), ("09:20", "09:20"),
                              ("2026-11-07 09:05", "09:00"), ("09:00", "09:00")):
            with self.subTest(at=at):
                code, out, err = run("show", "--at", at, "--format", "json", "--kind", "win",
                                     *paths)
                self.assertEqual((code, err), (0, ""))
                races = json.loads(out)["races"]
                self.assertEqual([r["announced"] for r in races], [announced] * 2)
        code, out, err = run("show", "--at", "08:59", "--format", "json", *paths)
        self.assertEqual((code, json.loads(out)["races"]), (0, []))
        code, out, err = run("show", "--at", "2026-11-08 09:30", "--format", "json", *paths)
        self.assertEqual(json.loads(out)["races"], [])
        code, out, err = run("history", "--until", "09:10", "--format", "json", *paths)
        self.assertEqual([len(r["snapshots"]) for r in json.loads(out)["races"]], [2, 2])
        # From the database the same.
        self.assertEqual(run("store", "--db", self.db, *paths)[0], 0)
        code, out, err = run("rank", "--db", self.db, "--at", "09:15", "--format", "json")
        self.assertEqual([r["announced"] for r in json.loads(out)["races"]], ["09:10"] * 2)
        self.assertEqual(run("show", "--at", "9:75", *paths)[0], 2)

    def test_movers(self):
        paths = self.files()
        code, out, err = run("movers", "--format", "json", *paths)
        self.assertEqual((code, err), (0, ""))
        board = json.loads(out)
        top = board["steamers"][0]
        self.assertEqual((top["first"], top["odds_first"], top["odds_last"], top["rule"]),
                         (3, 20.0, 12.0, "threshold"))
        self.assertEqual({(s["race"], s["first"]) for s in board["steamers"]}, {(1, 3), (2, 3)})
        self.assertEqual(len(board["drifters"]), 2 * 17)
        self.assertTrue(all(d["share_points"] < 0 for d in board["drifters"]))
        # Before the fall nothing moved; --since after it, nothing either.
        code, out, err = run("movers", "--at", "09:15", "--format", "json", *paths)
        self.assertEqual(json.loads(out), {"steamers": [], "drifters": []})
        code, out, err = run("movers", "--since", "09:20", "--format", "json", *paths)
        self.assertEqual(json.loads(out), {"steamers": [], "drifters": []})
        code, out, err = run("movers", "--format", "csv", *paths)
        rows = out.splitlines()
        self.assertEqual(len(rows), 1 + 2 + 34)
        self.assertTrue(rows[1].startswith("steamer,4,"))
        code, out, err = run("movers", *paths)
        self.assertTrue(all(len(l) <= 100 for l in out.splitlines()), out)
        self.assertEqual(run("movers", "--db", self.db, *paths)[0], 1)  # no such database
        # The board: a PNG as wide as the other charts, a race a row.
        png = os.path.join(self.tmp.name, "board.png")
        self.assertEqual(run("movers", "-o", png, *paths)[:2], (0, ""))
        self.assertEqual(run("movers", "-o", png + "2", paths[0], paths[2])[:2], (0, ""))
        self.assertEqual(run("movers", "-o", png + "3", paths[0], paths[1])[:2], (0, ""))
        heads = []
        for name in (png, png + "2", png + "3"):
            with open(name, "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            heads.append((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")))
        self.assertEqual([w for w, _ in heads], [960] * 3)
        self.assertEqual(heads[0][1], heads[1][1])  # the same two races moved
        self.assertLess(heads[2][1], heads[0][1])  # nothing moved before the fall
        code, out, err = run("movers", "-o", os.path.join(self.tmp.name, "no", "b.png"), *paths)
        self.assertEqual((code, out), (1, ""))
        self.assertIn("b.png: ", err)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
