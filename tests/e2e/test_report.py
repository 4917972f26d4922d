"""What a GUI reads of a search and shows its user as the engine's: the nodes
and speed of all threads, the table's fill, and the moves of a line that
failed low or high (the order of the MultiPV lines: test_go.MultiPVTest)."""

import unittest

from vireolib.engine import SLOW, EngineTestCase

START = "position startpos"
MIDDLEGAME = "position fen r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16"


class FiguresTest(EngineTestCase):
    """Four threads, as a GUI's user sets them."""

    options = (("OwnBook", "false"), ("Hash", "16"), ("Threads", "4"))
    processors = 4

    def assert_figures(self, infos):
        """The nodes never go down from one line to the next, and a line's
        nps is its nodes over its time (its time is whole milliseconds),
        never 0 once some time has passed."""
        counted = [i for i in infos if "nodes" in i]
        self.assertTrue(counted)
        for before, after in zip(counted, counted[1:]):
            self.assertLessEqual(before["nodes"], after["nodes"], (before, after))
        for info in counted:
            if "nps" not in info or info["time"] == 0:
                continue
            self.assertGreater(info["nps"], 0, info)
            low = info["nodes"] / ((info["time"] + 0.5) / 1000.0)
            high = info["nodes"] / ((info["time"] - 0.5) / 1000.0) if info["time"] > 0.5 else 1e18
            self.assertGreaterEqual(info["nps"], 0.9 * low, info)
            self.assertLessEqual(info["nps"], 1.1 * high, info)

    def test_nodes_of_all_threads_and_their_speed(self):
        # A line that counted thread 0's nodes alone would fall below the
        # once-a-second line and the closing one before it, which count all.
        for position in (START, MIDDLEGAME):
            with self.subTest(position=position):
                search = self.engine.go("movetime 3000", position, timeout=60 * SLOW)
                self.assertTrue([i for i in search.infos if "cpuload" in i])
                self.assertTrue([i for i in search.infos if "multipv" in i])
                self.assert_figures(search.infos)

    def test_speed_in_the_first_second(self):
        search = self.engine.go("movetime 300", MIDDLEGAME)
        with_speed = [i for i in search.infos if "nps" in i and i["time"] > 0]
        self.assertTrue(with_speed, search.lines)
        self.assert_figures(search.infos)

    def test_hashfull_never_above_1000(self):
        # A table of 4 MB fills in a second; four threads that fill one entry
        # at the same moment both count it.
        e = self.engine
        e.setoption("Hash", "4")
        search = e.go("movetime 5000", MIDDLEGAME, timeout=60 * SLOW)
        fills = [i["hashfull"] for i in search.infos if "hashfull" in i]
        self.assertTrue(fills)
        self.assertLessEqual(max(fills), 1000, fills)


class BoundLinesTest(EngineTestCase):
    """One thread to a fixed depth: the same lines fail low every time."""

    def test_bound_line_shows_what_was_searched(self):
        # A move that failed low is shown with the reply that refuted it, one
        # that failed high alone: what the search kept beyond them are moves
        # of bounds compared, never searched as a line.
        bound_lines = []
        for position in (START, MIDDLEGAME):
            search = self.engine.go("depth 12", position, timeout=60 * SLOW)
            bound_lines += [i for i in search.infos if "bound" in i]
        self.assertTrue([i for i in bound_lines if i["bound"] == "upperbound"])
        for info in bound_lines:
            longest = 2 if info["bound"] == "upperbound" else 1
            self.assertTrue(1 <= len(info["pv"]) <= longest, info)


if __name__ == "__main__":
    unittest.main()
