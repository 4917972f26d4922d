"""Play at a chosen strength (UCI_LimitStrength, UCI_Elo, Strength Seed) as a
GUI uses it: the budget and the clock bound a limited search, it keeps
serving the commands that arrive meanwhile, its moves differ from full
strength's yet stay legal, never miss a mate in one or walk into one, and
the same level, position and seed give the same move."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from vireolib.engine import (Engine, EngineTestCase, SLOW, TIMEOUT, UCI_MOVE, engine_path,
                             require_stockfish)

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")

LEVELS = (1350, 1700, 2100, 2500)
START = "position startpos"
MIDDLEGAME = ("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R "
              "w KQkq - 4 4")
# Quiet positions of several kinds: a full-strength search plays one move in
# each, a weak level strays from it in some.
POSITIONS = [
    START,
    MIDDLEGAME,
    "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
    "position startpos moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7",
    "position startpos moves e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5",
    "position fen r2q1rk1/pp2bppp/2n1pn2/3p4/3P4/2NBPN2/PP3PPP/R2Q1RK1 w - - 0 10",
    "position fen 2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1P2QPPP/2R2RK1 w - - 0 14",
    "position fen 8/5pk1/6p1/3R4/5P2/r5P1/5K2/8 w - - 0 40",
    "position fen r1b2rk1/ppq1bppp/2n1pn2/8/3N4/2N1B3/PPP1BPPP/R2Q1RK1 w - - 0 11",
    "position fen 3r1rk1/pp3ppp/2p1bn2/8/4P3/2N1B3/PPP2PPP/3R1RK1 w - - 0 15",
]
# The side to move mates at once: a1a8 and a8a1.
MATES_IN_ONE = [
    ("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8"),
    ("position fen r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1"),
]
# Ten of the 28 moves of each let the opponent's queen mate at once (on g2,
# on g7).
MATE_THREATS = [
    "position fen 6k1/1q3ppp/8/8/8/7b/PP3QPP/5R1K w - - 0 1",
    "position fen 5r1k/pp3qpp/7B/8/8/8/1Q3PPP/6K1 b - - 0 1",
]


class StrengthTestCase(EngineTestCase):
    options = (("OwnBook", "false"), ("Hash", "16"))
    needs_referee = "optional"

    def limit(self, engine, elo, seed=0):
        engine.setoption("UCI_LimitStrength", "true")
        engine.setoption("UCI_Elo", str(elo))
        engine.setoption("Strength Seed", str(seed))

    def move_at(self, elo, position, seed=0, go="wtime 60000 btime 60000", overhead="0"):
        """The move of a fresh engine at a level."""
        with Engine() as e:
            e.setoption("OwnBook", "false")
            e.setoption("Move Overhead", overhead)
            self.limit(e, elo, seed)
            search = e.go(go, position)
            e.send("quit")
            e.wait()
            return search

    def mates_in_one(self, position):
        """The moves that mate at once in a position, by the referee."""
        referee = self.require_referee()
        base = position if " moves " in position else position + " moves"
        mates = []
        for move in referee.legal_moves(position):
            legal, in_check, _ = referee.examine(base + " " + move)
            if in_check and not legal:
                mates.append(move)
        return mates


class OptionTest(StrengthTestCase):

    def test_options_listed_after_the_others_with_their_ranges(self):
        lines = [l for l in self.engine.uci() if l.startswith("option name")]
        names = [l.split(" type ")[0][len("option name "):] for l in lines]
        # After them only the odds of UCI_ShowWDL.
        self.assertEqual(names[-5:], ["SyzygyProbeLimit", "UCI_LimitStrength", "UCI_Elo",
                                      "Strength Seed", "UCI_ShowWDL"])
        self.assertEqual(lines[-4:-1], [
            "option name UCI_LimitStrength type check default false",
            "option name UCI_Elo type spin default 1350 min 1350 max 2500",
            "option name Strength Seed type spin default 0 min 0 max 2147483647",
        ])

    def test_elo_outside_the_range_plays_at_its_end(self):
        # A value past either end plays as that end: the same work and the
        # same move from the same seed.
        for outside, end in ((100, 1350), (1349, 1350), (2501, 2500), (99999, 2500)):
            beyond, at_end = self.move_at(outside, MIDDLEGAME), self.move_at(end, MIDDLEGAME)
            self.assertEqual(beyond.final_nodes(), at_end.final_nodes(), outside)
            self.assertEqual(beyond.bestmove, at_end.bestmove, outside)

    def test_limit_off_again_is_full_strength(self):
        e = self.engine
        full = e.go("depth 6", MIDDLEGAME)
        self.limit(e, 1350)
        e.setoption("UCI_LimitStrength", "false")
        e.send("ucinewgame")
        again = e.go("depth 6", MIDDLEGAME)
        self.assertEqual(full.final_nodes(), again.final_nodes())
        self.assertEqual(full.bestmove, again.bestmove)


class BudgetTest(StrengthTestCase):

    def test_budget_grows_with_the_level_and_binds_any_clock(self):
        # The budget is the level: a long clock does not add to it.
        nodes = []
        for elo in LEVELS:
            short = self.move_at(elo, MIDDLEGAME, go="wtime 60000 btime 60000")
            long = self.move_at(elo, MIDDLEGAME, go="wtime 3600000 btime 3600000")
            self.assertEqual(short.final_nodes(), long.final_nodes(), elo)
            self.assertEqual(short.bestmove, long.bestmove, elo)
            self.assertLess(short.elapsed, 5.0 * SLOW, elo)
            # The lines it searched: their nodes per line rise with the level.
            lines = max(i["multipv"] for i in short.multipv())
            nodes.append(short.final_nodes() / lines)
        self.assertEqual(nodes, sorted(nodes))
        self.assertGreater(nodes[-1], 50 * nodes[0])

    def test_infinite_search_keeps_to_the_budget_and_answers_stop(self):
        e = self.engine
        self.limit(e, 1700)
        budgeted = e.go("wtime 60000 btime 60000", MIDDLEGAME)
        e.send("ucinewgame")
        e.send(MIDDLEGAME, "go infinite")
        time.sleep(1.0)
        e.send("isready")
        lines = e.expect(r"readyok$", timeout=1.0 * SLOW)[1]
        self.assertFalse([l for l in lines if l.startswith("bestmove")])
        start = e.send("stop")
        search = e.finish(start, timeout=1.0 * SLOW)
        self.assertEqual(search.final_nodes(), budgeted.final_nodes())
        self.assertEqual(search.bestmove, budgeted.bestmove)

    def test_fast_clock_caps_the_top_level(self):
        e = self.engine
        self.limit(e, 2500)
        for clock in (20, 100, 400):
            search = e.go("wtime %d btime %d winc 0 binc 0" % (clock, clock), MIDDLEGAME)
            self.assertLess(search.elapsed, clock / 1000.0 + 0.1 * SLOW, clock)
            self.assertRegex(search.bestmove, "^%s$" % UCI_MOVE)

    def test_a_level_allows_for_latency_on_a_short_clock(self):
        # With 100 ms left a level keeps at least 50 ms back for the
        # controller's latency: it searches no more than with nothing left
        # (its least depth), whatever Move Overhead says.
        for overhead in ("0", "20"):
            go = "wtime %d btime %d"
            nothing = self.move_at(2500, MIDDLEGAME, go=go % (1, 1), overhead=overhead)
            short = self.move_at(2500, MIDDLEGAME, go=go % (100, 100), overhead=overhead)
            self.assertEqual(short.final_nodes(), nothing.final_nodes(), overhead)
        # More Move Overhead than that is kept as it is set.
        roomy = self.move_at(2500, MIDDLEGAME, go="wtime 1000 btime 1000")
        burdened = self.move_at(2500, MIDDLEGAME, go="wtime 1000 btime 1000", overhead="990")
        self.assertLess(burdened.final_nodes(), roomy.final_nodes())

    def test_stop_and_isready_served_while_a_level_searches(self):
        e = self.engine
        self.limit(e, 2500)
        e.send(MIDDLEGAME, "go ponder wtime 600000 btime 600000")
        e.send("isready")
        e.expect(r"readyok$", timeout=1.0 * SLOW)
        start = e.send("ponderhit")
        e.finish(start, timeout=2.0 * SLOW)
        e.send(MIDDLEGAME, "go infinite")
        start = e.send("stop")
        e.finish(start, timeout=1.0 * SLOW)

    def test_multipv_gives_way_to_the_level_s_lines(self):
        e = self.engine
        e.setoption("MultiPV", "7")
        self.limit(e, 1350)
        search = e.go("wtime 60000 btime 60000", MIDDLEGAME)
        self.assertEqual(max(i["multipv"] for i in search.multipv()), 4)
        self.assertEqual(search.final_nodes(), self.move_at(1350, MIDDLEGAME).final_nodes())

    def test_one_thread_whatever_threads_asks(self):
        e = self.engine
        e.setoption("Threads", "4")
        self.limit(e, 2100)
        four = e.go("wtime 60000 btime 60000", MIDDLEGAME)
        self.assertEqual(four.final_nodes(), self.move_at(2100, MIDDLEGAME).final_nodes())


class ChoiceTest(StrengthTestCase):

    def test_low_level_strays_from_full_strength_and_stays_legal(self):
        e = self.engine
        full = [e.go("depth 10", p).bestmove for p in POSITIONS]
        weak = [self.move_at(1350, p, seed=7) for p in POSITIONS]
        for position, search in zip(POSITIONS, weak):
            if self.referee:
                self.assertIn(search.bestmove, self.referee.legal_moves(position), position)
            # The reply's line is the one it plays: a last line of its own,
            # or else the first of the last lines shown.
            lines = [i for i in search.infos if "pv" in i]
            shown = lines[-1] if "multipv" not in lines[-1] else search.last_block()[0]
            self.assertEqual(shown["pv"][0], search.bestmove, position)
        differ = sum(1 for f, w in zip(full, weak) if f != w.bestmove)
        self.assertGreaterEqual(differ, 3, (full, [w.bestmove for w in weak]))

    def test_mate_in_one_taken_at_every_level(self):
        for position, mate in MATES_IN_ONE:
            for elo in LEVELS:
                for seed in (0, 1, 2):
                    self.assertEqual(self.move_at(elo, position, seed).bestmove, mate,
                                     (position, elo, seed))

    def test_no_level_walks_into_a_mate_in_one(self):
        for position in MATE_THREATS:
            base = position + " moves"
            chosen = {self.move_at(elo, position, seed).bestmove
                      for elo in LEVELS for seed in range(4)}
            for move in chosen:
                self.assertEqual(self.mates_in_one(base + " " + move), [], (position, move))

    def test_same_level_position_and_seed_give_the_same_move(self):
        for elo in (1350, 2100):
            for seed in (0, 12345):
                first = self.move_at(elo, MIDDLEGAME, seed)
                second = self.move_at(elo, MIDDLEGAME, seed)
                self.assertEqual(first.bestmove, second.bestmove, (elo, seed))
                self.assertEqual(first.final_nodes(), second.final_nodes(), (elo, seed))

    def test_seeds_vary_the_choice_of_a_low_level(self):
        moves = {self.move_at(1350, p, seed).bestmove for p in POSITIONS[:3] for seed in range(6)}
        self.assertGreater(len(moves), 3)


class CalibrationToolsTest(unittest.TestCase):
    """The calibration's tools for a moment: a gauntlet between a level and
    a player on a node budget at the fast control writes refereed games
    with each side's nodes a move, and calibrate.py rates them."""

    def test_a_short_gauntlet_is_played_and_rated(self):
        require_stockfish()
        with tempfile.TemporaryDirectory() as folder:
            pgn = os.path.join(folder, "games.pgn")
            subprocess.run([sys.executable, os.path.join(TOOLS, "gauntlet.py"),
                            "--engine", engine_path(), "--tc", "2+0.02", "--games", "2",
                            "--concurrency", "2", "--pgn", pgn, "--candidate", "vireo:1400",
                            "--opponent", "sf@50"],
                           check=True, capture_output=True, timeout=10 * TIMEOUT)
            with open(pgn) as f:
                games = f.read()
            self.assertEqual(games.count("[Event "), 2)
            self.assertNotIn("[Fault ", games)
            self.assertIn('"Stockfish nodes 50"', games)
            # Each side's nodes a move, which show whether a clock cut a budget.
            self.assertEqual(len(re.findall(r'\[WhiteNodes "\d+"\]', games)), 2)
            self.assertEqual(len(re.findall(r'\[BlackNodes "\d+"\]', games)), 2)
            rated = subprocess.run([sys.executable, os.path.join(TOOLS, "calibrate.py"),
                                    "--anchors", "none", "--anchor", "Stockfish nodes 50=1537",
                                    "--tc", "2+0.02", pgn],
                                   check=True, capture_output=True, text=True, timeout=60)
            self.assertIn("2 games at 2+0.02", rated.stdout)
            self.assertRegex(rated.stdout, r"\nVireo 1400 +2 ")
            self.assertIn("faults: 0", rated.stdout)


if __name__ == "__main__":
    unittest.main()
