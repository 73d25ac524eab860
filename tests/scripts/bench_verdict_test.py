#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The bounds the search benches hold their figures against, on small tables
# of chains, and the rule that a loaded machine gives no verdict.
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "search"))
from bench_verdict import goal_line, month_bound, quiet_load, search_bound  # noqa: E402


class SearchBoundTest(unittest.TestCase):
    def test_cases(self):
        # (chains, work, workers, expected bound)
        cases = [
            # The repeats count: the work handed out is more than the chains.
            ({"a": 2.0, "b": 1.0, "c": 1.0}, {"a": 4.0, "b": 1.0, "c": 1.0}, 2, 3.0),
            # A chain longer than the shared work bounds the whole search.
            ({"a": 5.0, "b": 1.0}, {"a": 5.0, "b": 1.0}, 7, 5.0),
            # One worker: everything one after the other.
            ({"a": 1.0, "b": 2.0}, {"a": 1.5, "b": 2.0}, 1, 3.5),
        ]
        for chains, work, workers, expected in cases:
            with self.subTest(chains=chains, workers=workers):
                self.assertAlmostEqual(search_bound(chains, work, workers)[0], expected)

    def test_names_the_longest_chain_and_the_work(self):
        bound, longest, seconds, total = search_bound({"a": 1.0, "b": 3.0}, {"a": 2.0, "b": 3.0}, 7)
        self.assertEqual((longest, seconds, total), ("b", 3.0, 5.0))


class MonthBoundTest(unittest.TestCase):
    def test_cases(self):
        # (work per site, days, workers, per site, expected bound, at once)
        cases = [
            # Two sites, three each at a time: six under way.
            ({"x": 1.2, "y": 1.2}, 30, 7, 3, 12.0, 6),
            # Fewer workers than the caps allow.
            ({"x": 1.0, "y": 1.0}, 30, 4, 3, 15.0, 4),
            # A slow site waits on its own cap longer than the shared work.
            ({"x": 3.0, "y": 0.3}, 30, 7, 3, 30.0, 6),
        ]
        for work, days, workers, per_site, expected, at_once in cases:
            with self.subTest(work=work, workers=workers):
                self.assertEqual(month_bound(work, days, workers, per_site), (expected, at_once))


class VerdictTest(unittest.TestCase):
    def test_load_gate(self):
        self.assertTrue(quiet_load((0.4, 1, 1), (1.5, 1, 1)))
        self.assertFalse(quiet_load((1.6, 0, 0), (0.2, 0, 0)))
        self.assertFalse(quiet_load((0.2, 0, 0), (3.0, 0, 0)))
        self.assertFalse(quiet_load((0.2, 0, 0), None))

    def test_goal_lines(self):
        self.assertTrue(goal_line("g", "1.0 s", True, True).endswith("-> met"))
        self.assertTrue(goal_line("g", "2.0 s", False, True).endswith("-> NOT met"))
        self.assertTrue(goal_line("g", "2.0 s", False, False).endswith("-> no verdict (under load)"))
        self.assertTrue(goal_line("g", "-", None, True).endswith("-> not measured"))


if __name__ == "__main__":
    unittest.main()
