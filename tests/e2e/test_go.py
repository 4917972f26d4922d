"""The go command as a controller uses it: limits, the reply and its
timing, the commands served during a search, MultiPV, threads and the
opening book."""

import os
import re
import struct
import time
import unittest

from vireolib.engine import (BOOK, Engine, EngineTestCase, SANITIZE, processors, require_book,
                             score_key, SLOW, TIMEOUT, UCI_MOVE)
from test_bench import deliverables

# Time limits are checked with this much slack on top of the limit: the
# engine tests its clock every 10 000 nodes and the machine is shared.
MARGIN = 1.5 * SLOW
DEPTH = 4 if SANITIZE else 6

START_MOVES = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3", "g2g3", "h2h3", "a2a4",
               "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4", "b1a3", "b1c3",
               "g1f3", "g1h3"}
MIDDLEGAME = ("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R "
              "w KQkq - 4 4")
MATED = "position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"
STALEMATE = "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
ONE_MOVE = "position fen 4k3/4Q3/8/8/8/8/8/4K3 b - - 0 1"       # only Kxe7
TWO_MOVES = "position fen 7k/8/8/8/8/5N2/6PP/6rK w - - 0 1"    # Nxg1 or Kxg1
BARE_KINGS = "position fen 7k/8/6K1/8/8/8/8/8 b - - 0 1"       # searched out at once
PROMOTIONS = "position fen 1R3r2/PPPPPPPP/1N5n/kpp5/3bp3/2n2p2/1Kpq4/7N w - - 0 1"

START_KEY = 0x463B96181691FC9C          # book key of the start position
AFTER_E4_KEY = 0x823C9B50FD114196       # ... and after 1.e4

INFO_FORMS = [re.compile(p) for p in (
    r"info depth \d+$",
    r"info depth \d+ seldepth \d+ time \d+ nodes \d+ nps \d+$",
    r"info multipv \d+ depth \d+ seldepth \d+ score (cp|mate) -?\d+( lowerbound| upperbound)?"
    r" time \d+ nodes \d+ pv %s( %s)*$" % (UCI_MOVE, UCI_MOVE),
    r"info currmove %s currmovenumber \d+$" % UCI_MOVE,
    r"info time \d+ nodes \d+ nps \d+ cpuload \d+$",
    r"info hashfull \d+$",
)]


class GoTestCase(EngineTestCase):
    """One engine per test, without a book unless the test asks for one."""

    options = (("OwnBook", "false"), ("Hash", "32"))
    needs_referee = "optional"

    def assert_legal(self, position, move, ponder=None):
        """The move (and the ponder move after it) is legal, by stockfish;
        without the referee the test cannot tell and ends as require() says."""
        self.assertRegex(move, "^%s$" % UCI_MOVE)
        referee = self.require_referee()
        words = position.split()
        base = position if "moves" in words else position + " moves"
        self.assertIn(move, referee.legal_moves(position), position)
        if ponder is not None:
            self.assertIn(ponder, referee.legal_moves(base + " " + move),
                          "ponder move after %s in %s" % (move, position))

    def assert_reply_follows_pv(self, search):
        """bestmove is the first move of the last reported line, and the
        ponder move its second when the line has one."""
        pv = search.multipv()[-1]["pv"]
        self.assertEqual(search.bestmove, pv[0])
        self.assertEqual(search.ponder, pv[1] if len(pv) > 1 else None)

    def assert_one_reply(self, lines):
        self.assertEqual(sum(1 for l in lines if l.startswith("bestmove")), 1, lines)

    def assert_no_reply(self, lines):
        self.assertFalse([l for l in lines if l.startswith("bestmove")], lines)


class LimitTest(GoTestCase):

    def test_depth_limits(self):
        cases = [
            # (go arguments, Search Depth option, last iteration)
            ("depth 1", "0", 1),
            ("depth %d" % DEPTH, "0", DEPTH),
            ("depth 0", "0", 1),                 # the first iteration only
            ("mate 2", "0", 3),                  # 2 x mate - 1
            ("mate 3", "0", 5),
            ("depth 2 mate 5", "0", 2),          # depth before mate
            ("depth -1 mate 2", "0", 3),         # a negative depth counts as absent
            ("depth 6", "2", 2),                 # the option wins
            ("wtime 600000 btime 600000", "2", 2),
            ("depth 3 nodes 123456789012345", "0", 3),   # the first limit reached
            ("depth 3 nodes 0", "0", 3),         # no node limit
            ("depth 3 searchmoves a2a3 h2h3", "0", 3),
        ]
        e = self.engine
        for args, option, last in cases:
            with self.subTest(args=args, search_depth=option):
                e.setoption("Search Depth", option)
                search = e.go(args, "position startpos")
                self.assertEqual(search.depths(), list(range(1, last + 1)))
                summary = [i for i in search.infos if set(i) == {"depth", "seldepth", "time",
                                                                  "nodes", "nps"}]
                self.assertEqual(summary[-1]["depth"], last)
                self.assertIn(search.bestmove, START_MOVES)
                self.assert_reply_follows_pv(search)

    def test_output_lines_are_well_formed(self):
        search = self.engine.go("depth %d" % (DEPTH + 2), MIDDLEGAME, timeout=TIMEOUT * 3)
        for line in search.lines[:-1]:
            self.assertTrue(any(f.match(line) for f in INFO_FORMS), line)
        # The reply closes with the statistics, the hashfull figure and bestmove.
        self.assertRegex(search.lines[-3], INFO_FORMS[4])
        self.assertRegex(search.lines[-2], INFO_FORMS[5])
        # Every periodic "info time" line is followed by its hashfull line.
        for i, line in enumerate(search.lines[:-1]):
            if INFO_FORMS[4].match(line):
                self.assertRegex(search.lines[i + 1], INFO_FORMS[5])
        # Reported lines never run ahead of the iteration they belong to, and
        # their node counts never go back.
        iteration, nodes = 0, 0
        for info in search.infos:
            if set(info) == {"depth"}:
                self.assertEqual(info["depth"], iteration + 1)
                iteration = info["depth"]
            if "multipv" in info:
                self.assertEqual(info["multipv"], 1)
                self.assertEqual(info["depth"], iteration)
                self.assertGreaterEqual(info["nodes"], nodes)
                nodes = info["nodes"]
        self.assert_reply_follows_pv(search)
        self.assert_legal(MIDDLEGAME, search.bestmove, search.ponder)

    def test_what_sets_no_limit_changes_nothing(self):
        # A single-threaded search to a fixed depth is reproducible from a
        # fresh process: node counts must be equal to the node. A node
        # count of 0 or less is no limit, and a searchmoves list of which
        # nothing is legal leaves every move to search.
        results = set()
        for args in ("depth %d" % DEPTH, "depth %d nodes 0" % DEPTH,
                     "nodes -100 depth %d" % DEPTH,
                     "depth %d searchmoves e2e4 e9e9 a1a1 x" % DEPTH,
                     "searchmoves depth %d" % DEPTH):
            with Engine() as e:
                e.setoption("OwnBook", "false")
                search = e.go(args, "position startpos moves e2e4 e7e5")
                results.add((search.final_nodes(), search.bestmove, search.max_depth()))
        self.assertEqual(len(results), 1, results)

    def test_mate_searches(self):
        cases = [
            # (position, go arguments, mate distance reported, best move)
            ("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "mate 1", 1, "a1a8"),
            ("position fen r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "mate 1", 1, "a8a1"),
            ("position fen r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1",
             "mate 2", 2, "d5d8"),
            ("position fen 6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
             "mate 2", 2, "g2g1"),
            ("position fen r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1",
             "depth %d" % DEPTH, 2, "d5d8"),
            # mated after the only move: the score is negative
            ("position fen k7/8/1K6/8/8/8/8/7R b - - 0 1", "mate 1", -1, "a8b8"),
        ]
        e = self.engine
        for position, args, mate, move in cases:
            with self.subTest(position=position, args=args):
                search = e.go(args, position)
                self.assertEqual(search.multipv()[-1]["score"], ("mate", mate))
                self.assertEqual(search.bestmove, move)
                self.assert_reply_follows_pv(search)
                if mate == 1:
                    self.assertIsNone(search.ponder)    # the line ends in mate

    def test_promotion_in_the_reply(self):
        cases = [("position fen 1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "a7b8q"),
                 ("position fen k7/8/8/8/8/8/p7/1R5K b - - 0 1", "a2b1q")]
        for position, move in cases:
            with self.subTest(position=position):
                search = self.engine.go("depth 4", position)
                self.assertEqual(search.bestmove, move)

    def test_one_legal_move_stops_after_depth_4(self):
        e = self.engine
        for args in ("depth 20", "movetime 100000", "wtime 600000 btime 600000",
                     "btime 600000 movestogo 1"):
            with self.subTest(args=args):
                search = e.go(args, ONE_MOVE, timeout=TIMEOUT * 2)
                self.assertEqual(search.max_depth(), 4)
                self.assertEqual(search.bestmove, "e8e7")
        # An infinite search is not limited: it goes on until stop.
        e.send(ONE_MOVE, "go infinite")
        e.expect(r"info depth 5$")
        start = e.send("stop")
        self.assertEqual(e.finish(start).bestmove, "e8e7")

    def test_no_legal_move_answers_none(self):
        e = self.engine
        e.setoption("MultiPV", "3")
        e.go("depth 3", "position startpos")        # leaves moves in every line
        e.setoption("MultiPV", "1")
        for position, score in ((MATED, "score mate 0"), (STALEMATE, "score cp 0")):
            for args in ("depth 5", "depth 0", "mate 1", "movetime 300", "nodes 5000",
                         "wtime 1000 btime 1000", "wtime 60000 btime 60000 movestogo 1",
                         "depth 3 searchmoves e2e4"):
                with self.subTest(position=position, args=args):
                    search = e.go(args, position)
                    self.assertEqual(search.lines[-2:], ["info depth 0 " + score,
                                                         "bestmove (none)"])
                    self.assertEqual([i for i in search.infos if "pv" in i], [])
        e.setoption("MultiPV", "3")
        self.assertEqual(e.go("depth 3", MATED).lines[-1], "bestmove (none)")
        # The engine is none the worse for it.
        self.assertIn(e.go("depth 2", "position startpos").bestmove, START_MOVES)


class NodeLimitTest(GoTestCase):
    """go nodes N: the nodes of all threads together, checked often enough
    that a search ends within 1 % of N or 1000 nodes past it."""

    def node_search(self, engine, n, position="position startpos", args=""):
        search = engine.go(("nodes %d %s" % (n, args)).strip(), position)
        return search, search.final_nodes()

    def test_one_thread_stops_at_the_limit(self):
        cases = [
            # (limit, overshoot allowed)
            (20000, 1000),
            (5000, 1000),
            (300000, 3000),
            (2000000, 20000),
        ]
        e = self.engine
        for n, slack in cases:
            with self.subTest(nodes=n):
                e.send("ucinewgame")
                search, nodes = self.node_search(e, n, MIDDLEGAME)
                self.assertGreaterEqual(nodes, n)
                self.assertLessEqual(nodes, n + slack)
                self.assertGreater(search.max_depth(), 1)
                self.assert_legal(MIDDLEGAME, search.bestmove, search.ponder)
                self.assert_reply_follows_pv(search)

    def test_a_limit_below_the_first_check_ends_after_it(self):
        # The first check comes after 1000 nodes: the first iteration of the
        # start position, shorter than that, is complete by then.
        for n in (1, 10):
            with self.subTest(nodes=n):
                search, nodes = self.node_search(self.engine, n)
                self.assertEqual(search.depths(), [1])
                self.assertGreater(nodes, n)        # depth 1 costs more than that
                self.assertIn(search.bestmove, START_MOVES)

    def test_the_limits_hold_inside_the_first_iteration(self):
        # The first iteration of this position takes millions of nodes.
        e = self.engine
        search, nodes = self.node_search(e, 1000000, PROMOTIONS)
        self.assertEqual(search.depths(), [1])
        self.assertTrue(1000000 <= nodes <= 1010000, nodes)
        self.assert_legal(PROMOTIONS, search.bestmove, search.ponder)
        self.assert_reply_follows_pv(search)
        search = e.go("movetime 100", PROMOTIONS)
        self.assertLess(search.elapsed, 0.1 + MARGIN)
        self.assert_legal(PROMOTIONS, search.bestmove, search.ponder)

    def test_same_move_and_count_on_every_run_and_build(self):
        results = set()
        for path in deliverables():
            for _ in range(2):
                with Engine(path, skip_banner=True) as e:
                    e.setoption("OwnBook", "false")
                    start = time.monotonic()
                    search, nodes = self.node_search(e, 20000)
                    self.assertLess(time.monotonic() - start, 1.0 * SLOW)
                    self.assertTrue(20000 <= nodes <= 21000, nodes)
                    results.add((search.bestmove, nodes))
                    e.send("quit")
                    e.wait()
        self.assertEqual(len(results), 1, results)

    def test_the_first_limit_reached_ends_the_search(self):
        e = self.engine
        search, nodes = self.node_search(e, 10 ** 9, MIDDLEGAME, "depth 4")
        self.assertEqual(search.max_depth(), 4)
        self.assertLess(nodes, 10 ** 9)
        search, nodes = self.node_search(e, 30000, MIDDLEGAME, "depth 30")
        self.assertLessEqual(nodes, 31000)
        search, nodes = self.node_search(e, 10 ** 12, MIDDLEGAME, "movetime 300")
        self.assertLess(search.elapsed, 0.3 + MARGIN)
        # MultiPV lines count like any other
        e.setoption("MultiPV", "3")
        search, nodes = self.node_search(e, 40000, MIDDLEGAME)
        self.assertTrue(40000 <= nodes <= 41000, nodes)

    # Each thread stops at the limit by its own count of all threads' nodes,
    # so the bound holds even when thread 0 waits for a processor; the test
    # still runs alone so that its four threads do not slow the others.
    @processors(16)
    def test_several_threads_count_together(self):
        e = self.engine
        e.setoption("Threads", "4")
        for n in (20000, 200000):
            with self.subTest(nodes=n):
                search, nodes = self.node_search(e, n, MIDDLEGAME)
                self.assertGreaterEqual(nodes, n)
                # thread 0 stops within the slack, each worker at its next
                # check after that
                self.assertLessEqual(nodes, n + 2 * max(n // 100, 1000))
                self.assert_legal(MIDDLEGAME, search.bestmove, search.ponder)


class SearchMovesTest(GoTestCase):
    """go searchmoves: only the listed legal moves are searched at the root."""

    def test_root_restricted_to_the_listed_moves(self):
        cases = [
            # (position, go arguments, the moves the reply may be)
            ("position startpos", "depth 8 searchmoves a2a3 h2h3", {"a2a3", "h2h3"}),
            ("position startpos", "depth 6 searchmoves a2a3 e9e9", {"a2a3"}),
            ("position startpos", "searchmoves g1h3 e2e5 g1h3 depth 5", {"g1h3"}),
            ("position startpos", "searchmoves b1a3 wtime 500 btime 500", {"b1a3"}),
            # the list ends at the next keyword; a move after it is not listed
            ("position startpos", "searchmoves f2f3 depth 4 g1f3", {"f2f3"}),
            ("position fen 1r5k/P7/8/8/8/8/8/K7 w - - 0 1", "depth 5 searchmoves a7a8n a7b8r",
             {"a7a8n", "a7b8r"}),
            # a capture that wins the queen is left out
            (MIDDLEGAME, "depth 6 searchmoves e1g1 d2d3", {"e1g1", "d2d3"}),
        ]
        e = self.engine
        for position, args, allowed in cases:
            with self.subTest(position=position, args=args):
                search = e.go(args, position)
                self.assertIn(search.bestmove, allowed)
                for info in search.infos:
                    if "pv" in info:
                        self.assertIn(info["pv"][0], allowed, info)
                self.assert_legal(position, search.bestmove, search.ponder)

    def test_multipv_shows_no_more_lines_than_root_moves(self):
        e = self.engine
        e.setoption("MultiPV", "4")
        search = e.go("depth 5 searchmoves e2e4 d2d4", "position startpos")
        last = search.last_block()
        self.assertEqual([l["multipv"] for l in last], [1, 2])
        self.assertEqual({l["pv"][0] for l in last}, {"e2e4", "d2d4"})

    def test_one_listed_move_stops_after_depth_4(self):
        search = self.engine.go("depth 20 searchmoves c2c4", "position startpos")
        self.assertEqual(search.max_depth(), 4)
        self.assertEqual(search.bestmove, "c2c4")


class FinalLineTest(GoTestCase):
    """The last line shown before bestmove begins with the move played, also
    when a deeper worker thread's line is the reply."""

    def last_pv(self, search):
        lines = [i for i in search.infos if "pv" in i]
        return lines[-1]["pv"] if lines else None

    def test_reply_agrees_with_the_last_line(self):
        e = self.engine
        for threads in ("4", "1"):
            e.setoption("Threads", threads)
            for position, args in ((MIDDLEGAME, "depth 9"), ("position startpos", "depth 10"),
                                   (MIDDLEGAME, "movetime 300"), (MIDDLEGAME, "nodes 100000"),
                                   ("position startpos moves e2e4 e7e5 g1f3", "depth 8")):
                with self.subTest(threads=threads, position=position, args=args):
                    e.send("ucinewgame")
                    search = e.go(args, position, timeout=TIMEOUT * 2)
                    pv = self.last_pv(search)
                    self.assertEqual(pv[0], search.bestmove, search.lines[-6:])
                    if search.ponder is not None:
                        self.assertEqual(pv[1], search.ponder)
                    final = [l for l in search.lines if l.startswith("info depth ")
                             and " pv " in l and "multipv" not in l]
                    if threads == "1":
                        # one thread reports its own line: nothing to add
                        self.assertEqual(final, [])
                    for line in final:
                        self.assertRegex(line, r"^info depth \d+ score (cp|mate) -?\d+"
                                         r"( lowerbound| upperbound)? time \d+ nodes \d+ pv ")
                        self.assertEqual(line, search.lines[-2])   # just before bestmove


    def test_first_iteration_lines_are_bounds_until_it_ends(self):
        # Until every root move is searched, the first iteration's best so
        # far is only a lower bound of the root: in the first position the
        # first root move searched is mated, in the second the first move
        # shown is soon beaten. The iteration's last line is exact.
        e = self.engine
        for position in (PROMOTIONS, "position startpos"):
            with self.subTest(position=position):
                search = e.go("depth 1", position)
                lines = [i for i in search.multipv() if i["depth"] == 1]
                self.assertGreater(len(lines), 1, search.lines)
                for line in lines[:-1]:
                    self.assertEqual(line.get("bound"), "lowerbound", line)
                self.assertNotIn("bound", lines[-1])
                self.assertEqual(lines[-1]["pv"][0], search.bestmove)
        # Such a bound is the root's, not the move's: the move's own line
        # was searched whole and is shown whole (the mate that refutes it).
        first = self.engine.go("depth 1", PROMOTIONS).multipv()[0]
        self.assertEqual(first.get("bound"), "lowerbound", first)
        self.assertGreater(len(first["pv"]), 1, first)


class TimeTest(GoTestCase):

    def test_movetime(self):
        for ms in (300, 1000):
            with self.subTest(movetime=ms):
                search = self.engine.go("movetime %d" % ms, MIDDLEGAME)
                self.assertGreaterEqual(search.elapsed, ms / 1000 * 0.95)
                self.assertLessEqual(search.elapsed, ms / 1000 + MARGIN)
                self.assert_legal(MIDDLEGAME, search.bestmove, search.ponder)

    def test_clock_ends_within_the_hard_limit(self):
        cases = [
            # (position, go arguments, soft and hard limits in seconds)
            # below ten seconds a tenth of the clock is kept back, not a second
            ("position startpos", "wtime 3000 btime 3000", 0.085, 1.275),
            ("position startpos moves e2e4", "wtime 100 btime 6000", 0.17, 2.55),
            ("position startpos", "wtime 4000 winc 500 btime 4000 binc 500 movestogo 4",
             1.225, 2.45),
            ("position startpos", "wtime 4000 btime 4000 movestogo 40", 0.113, 1.7),  # as 30
            ("position startpos", "wtime 4000 btime 4000 movestogo 0", 0.113, 1.7),
            (MIDDLEGAME, "wtime 1000 btime 1000 winc 10 binc 10", 0.038, 0.57),
            ("position startpos", "wtime 60000", 1.867, 28.0),
            ("position startpos", "wtime 10000", 0.283, 4.25),
        ]
        for position, args, soft, hard in cases:
            with self.subTest(position=position, args=args):
                search = self.engine.go(args, position, timeout=hard + TIMEOUT)
                # No stop rule acts before a fifth of the soft limit.
                self.assertGreaterEqual(search.elapsed, 0.2 * soft * 0.95)
                self.assertLessEqual(search.elapsed, hard + MARGIN)
                self.assertGreater(search.max_depth(), 1)
                self.assert_legal(position, search.bestmove, search.ponder)

    def test_short_clock_is_spent(self):
        # One second and 10 ms a move: neither a depth-1 answer nor a
        # large part of the clock.
        for _ in range(3):
            search = self.engine.go("wtime 1000 btime 1000 winc 10 binc 10", MIDDLEGAME)
            self.assertGreater(search.elapsed, 0.02)
            self.assertLess(search.elapsed, 0.6)
            self.assertGreater(search.max_depth(), 3)

    def test_clock_without_time_to_spare_searches_one_iteration(self):
        # Below about 50 ms nothing is left to spend beyond what the pipes
        # may cost: both limits are 0 and the search stops after its first
        # iteration. Only the side to move's clock counts, and an increment
        # does not help.
        cases = [
            ("position startpos", "wtime 50 btime 60000"),
            ("position startpos moves e2e4", "wtime 60000 btime 50"),
            ("position startpos", "wtime 50 winc 5000 btime 50 binc 5000"),
            ("position startpos", "wtime 20 btime 20 movestogo 1"),
            ("position startpos", "movetime 0"),
            ("position startpos", "movetime 0 wtime 60000 btime 60000"),
            # A clock already run past zero is no time at all, not an
            # unlimited search.
            ("position startpos", "wtime -250 btime 60000"),
            ("position startpos", "movetime -5"),
        ]
        for position, args in cases:
            with self.subTest(position=position, args=args):
                search = self.engine.go(args, position)
                self.assertEqual(search.depths(), [1])
                self.assert_legal(position, search.bestmove)

    def test_search_time_option_overrides_the_clock(self):
        e = self.engine
        e.setoption("Search Time", "1")
        for args in ("wtime 600000 btime 600000", "wtime 1000 btime 1000", "depth 40"):
            with self.subTest(args=args):
                search = e.go(args, MIDDLEGAME)
                self.assertGreaterEqual(search.elapsed, 0.95)
                self.assertLessEqual(search.elapsed, 1 + MARGIN)


class InteractionTest(GoTestCase):

    def test_infinite_then_stop(self):
        e = self.engine
        e.send(MIDDLEGAME, "go infinite")
        lines = e.read_for(1.5 if not SANITIZE else 3.0)
        # From one second on: the periodic report and the root moves. A root
        # move is announced when its search starts, and on a slow (emulated)
        # machine the one under way at the first second can take a while.
        if not any(INFO_FORMS[3].match(l) for l in lines):
            lines += e.expect(INFO_FORMS[3].pattern)[1]
        self.assert_no_reply(lines)
        for line in lines:
            self.assertTrue(any(f.match(line) for f in INFO_FORMS), line)
        self.assertTrue(any(INFO_FORMS[4].match(l) for l in lines), lines[-10:])
        start = e.send("stop")
        search = e.finish(start)
        self.assertLessEqual(search.elapsed, MARGIN)
        self.assert_legal(MIDDLEGAME, search.bestmove, search.ponder)
        self.assertEqual(e.read_for(0.5), [])
        e.send("stop")                           # nothing left to stop
        self.assertEqual(e.isready(), [])

    def test_finished_infinite_search_waits_for_its_release(self):
        cases = [("infinite", "stop"), ("infinite", "ponderhit"),
                 ("ponder wtime 60000 btime 60000", "ponderhit"),
                 ("ponder wtime 1000 btime 1000", "stop")]
        for args, release in cases:
            with self.subTest(args=args, release=release):
                e = self.engine
                e.send(BARE_KINGS, "go " + args)
                e.expect(r"info depth 63 seldepth")
                self.assert_no_reply(e.read_for(0.5))
                # While the reply is withheld, isready and uci are served and
                # a new go, position or setoption is ignored.
                e.send("go depth 1", "position startpos", "setoption name MultiPV value 3")
                lines = e.isready()
                self.assert_no_reply(lines)
                self.assertIn("option name MultiPV type spin default 1 min 1 max 10", e.uci())
                start = e.send(release)
                search = e.finish(start)
                self.assertLessEqual(search.elapsed, MARGIN)
                self.assertIn(search.bestmove, ("h8g8", "h8h7"))
                self.assertEqual(e.read_for(0.3), [])
                # The position is still the bare kings and MultiPV still 1.
                again = e.go("depth 2")
                self.assertIn(again.bestmove, ("h8g8", "h8h7"))
                self.assertEqual({i["multipv"] for i in again.multipv()}, {1})

    def test_ponder_then_ponderhit(self):
        e = self.engine
        # The hard limit of 0.45 s passes while pondering: the reply still
        # waits, and comes at once after ponderhit.
        e.send("position startpos moves e2e4", "go ponder wtime 2000 btime 2000")
        self.assert_no_reply(e.read_for(1.5))
        start = e.send("ponderhit")
        search = e.finish(start)
        self.assertLessEqual(search.elapsed, MARGIN)
        self.assert_legal("position startpos moves e2e4", search.bestmove, search.ponder)
        # ponderhit before the limits: the search then keeps to the limits
        # set at go (hard limit 4.25 s after it).
        go = e.send("position startpos", "go ponder wtime 10000 btime 10000")
        time.sleep(0.2)
        e.send("ponderhit")
        search = e.finish(go)
        self.assertLessEqual(search.elapsed, 4.25 + MARGIN)
        self.assertIn(search.bestmove, START_MOVES)
        self.assertEqual(e.read_for(0.3), [])
        e.send("stop")                           # after the reply: nothing
        self.assertEqual(e.isready(), [])

    def test_ponder_then_stop(self):
        e = self.engine
        e.send("position startpos", "go ponder wtime 2000 btime 2000 winc 100 binc 100")
        self.assert_no_reply(e.read_for(1.0))
        start = e.send("stop")
        self.assertIn(e.finish(start).bestmove, START_MOVES)
        self.assertEqual(e.read_for(0.5), [])

    def test_isready_during_a_search(self):
        e = self.engine
        e.send("position startpos", "go infinite")
        e.expect(r"info depth 3$")
        sent = e.send("isready")
        _, lines, stamp = e.expect(r"readyok$")
        self.assertLessEqual(stamp - sent, MARGIN)
        self.assert_no_reply(lines)
        self.assert_no_reply(e.read_for(0.5))    # the search goes on
        start = e.send("stop")
        self.assertIn(e.finish(start).bestmove, START_MOVES)

    def test_second_go_during_a_search_is_ignored(self):
        e = self.engine
        e.send("position startpos", "go infinite")
        e.expect(r"info depth 2$")
        e.send("go depth 1", "go infinite", "go movetime 10", MATED, "ucinewgame")
        self.assert_no_reply(e.read_for(1.0))
        start = e.send("stop")
        lines = e.finish(start).lines + e.read_for(0.5)
        self.assert_one_reply(lines)
        self.assertIn(lines[-1].split()[1], START_MOVES)
        # The position command was ignored too.
        self.assertIn(e.go("depth 1").bestmove, START_MOVES)

    def test_quit_during_a_search(self):
        for threads in ("1", "4"):
            with self.subTest(threads=threads), Engine() as e:
                e.setoption("OwnBook", "false")
                e.setoption("Number of Threads", threads)
                e.send("position startpos", "go infinite")
                e.expect(r"info depth 2$")
                e.send("quit")
                self.assertEqual(e.wait(), 0)
                self.assert_no_reply(e.drain())
                self.assertEqual(e.stderr(), "")

    def test_quit_while_the_reply_is_withheld(self):
        e = self.engine
        e.send(BARE_KINGS, "go infinite")
        e.expect(r"info depth 63 seldepth")
        e.send("quit")
        self.assertEqual(e.wait(), 0)
        self.assert_no_reply(e.drain())

    def test_end_of_input_during_a_search(self):
        e = self.engine
        e.send("position startpos", "go infinite")
        e.expect(r"info depth 2$")
        e.close_stdin()
        self.assertEqual(e.wait(), 0)
        self.assert_no_reply(e.drain())
        self.assertEqual(e.stderr(), "")


class MultiPVTest(GoTestCase):

    def blocks(self, search, size, completed=True):
        """The multipv lines, checked to come in complete reports of `size`
        lines with distinct moves. In a report the lines already searched in
        the current iteration come first, then the previous iteration's
        lines of the other moves, each part sorted by score. The last report
        of a `completed` search is all of one iteration."""
        lines = search.multipv()
        self.assertTrue(lines)
        self.assertEqual([l["multipv"] for l in lines],
                         list(range(1, size + 1)) * (len(lines) // size))
        blocks = [lines[i:i + size] for i in range(0, len(lines), size)]
        for block in blocks:
            depths = [l["depth"] for l in block]
            self.assertEqual(depths, sorted(depths, reverse=True), block)
            self.assertLessEqual(depths[0] - depths[-1], 1, block)
            for depth in set(depths):
                scores = [score_key(l["score"]) for l in block if l["depth"] == depth]
                self.assertEqual(scores, sorted(scores, reverse=True), block)
            self.assertEqual(len({l["pv"][0] for l in block}), size, block)
        if completed:
            last = blocks[-1]
            self.assertEqual(len({l["depth"] for l in last}), 1, last)
        return blocks

    def test_multipv_3(self):
        e = self.engine
        e.setoption("MultiPV", "3")
        search = e.go("depth %d" % DEPTH, MIDDLEGAME)
        blocks = self.blocks(search, 3)
        self.assertEqual(blocks[-1][0]["pv"][0], search.bestmove)
        self.assertEqual({b[0]["depth"] for b in blocks if b[0]["depth"] == 1}, {1})
        self.assertEqual(search.max_depth(), DEPTH)

    @processors(4)
    def test_multipv_3_with_four_threads_for_five_seconds(self):
        # As a GUI's analysis runs: the batches of later depths, in which
        # the line in search meets the lines of the last iteration.
        e = self.engine
        e.setoption("MultiPV", "3")
        e.setoption("Threads", "4")
        search = e.go("movetime 5000", MIDDLEGAME, timeout=TIMEOUT * 2)
        blocks = self.blocks(search, 3, completed=False)
        self.assertTrue([b for b in blocks if len({l["depth"] for l in b}) == 2])

    def test_multipv_limits(self):
        cases = [
            # (MultiPV value, position, lines per report)
            ("5", TWO_MOVES, 2),          # no more lines than legal moves
            ("10", ONE_MOVE, 1),
            ("3abc", "position startpos", 3),
            ("0", "position startpos", 1),
            ("abc", "position startpos", 1),
            ("25", "position startpos", 10),
        ]
        e = self.engine
        for value, position, size in cases:
            with self.subTest(multipv=value, position=position):
                e.setoption("MultiPV", value)
                self.blocks(e.go("depth 3", position), size)


class ThreadsTest(GoTestCase):

    processors = 4

    def test_four_threads_then_one(self):
        e = self.engine
        for threads in ("4", "1", "4", "20", "2", "2", "0", "1"):
            with self.subTest(threads=threads):
                e.setoption("Number of Threads", threads)
                search = e.go("depth %d" % DEPTH, MIDDLEGAME, timeout=TIMEOUT * 2)
                self.assertEqual(search.max_depth(), DEPTH)
                self.assert_legal(MIDDLEGAME, search.bestmove, search.ponder)
                # Quick searches one after another: every worker is woken
                # and parked again each time.
                for _ in range(8):
                    self.assertIn(e.go("depth 2", "position startpos").bestmove, START_MOVES)
                e.send("go infinite")
                e.expect(r"info depth 2$")
                start = e.send("stop")
                self.assertIn(e.finish(start).bestmove, START_MOVES)
                e.go("wtime 2000 btime 2000")
        e.send("quit")
        self.assertEqual(e.wait(), 0)
        self.assertEqual(e.stderr(), "")

    def test_closing_report_counts_the_workers(self):
        # The once-a-second report and the closing one both add up what each
        # thread counted: stopped right after the first periodic report, the
        # closing report has at least its nodes, and the periodic one more
        # than thread 0 alone can count in its time (a quarter, a sixteenth
        # with sixteen threads, of what all of them count).
        e = self.engine
        for value in ("4", "20"):
            with self.subTest(threads=value):
                e.setoption("Number of Threads", value)
                e.send(MIDDLEGAME, "go infinite")
                match = e.expect(r"info time \d+ nodes (\d+) nps \d+ cpuload", timeout=5 * SLOW)[0]
                start = e.send("stop")
                search = e.finish(start)
                periodic = int(match.group(1))
                self.assertGreaterEqual(search.final_nodes(), periodic)
                self.assertGreater(periodic, 2 * search.final_nodes() // min(int(value), 16),
                                   (periodic, search.final_nodes()))

    def test_thread_count_in_any_letter_case(self):
        e = self.engine
        e.send("setoption name NUMBER OF THREADS value 3")
        search = e.go("depth %d" % DEPTH, MIDDLEGAME, timeout=TIMEOUT * 2)
        self.assert_legal(MIDDLEGAME, search.bestmove, search.ponder)
        e.send("uci")
        _, lines, _ = e.expect(r"uciok$")
        self.assertIn("option name Number of Threads type spin default 3 min 1 max 16", lines)


def book_moves(key):
    """{move text: weight} of the book's entries for a position key."""
    moves = {}
    with open(BOOK, "rb") as f:
        data = f.read()
    for off in range(0, len(data) - 15, 16):
        k, move, weight = struct.unpack(">QHH", data[off:off + 12])
        if k == key:
            text = "%s%s" % (square(move >> 6 & 63), square(move & 63))
            moves[text] = moves.get(text, 0) + weight
    return moves


def square(index):
    return "abcdefgh"[index % 8] + "12345678"[index // 8]


class BookTest(GoTestCase):

    BOOK_LINE = re.compile(r"info multipv 1 depth 1 seldepth 0 score cp 1 time (\d+) nodes 0 "
                           r"pv (%s)$" % UCI_MOVE)

    @classmethod
    def setUpClass(cls):
        require_book()
        super().setUpClass()

    def setUp(self):
        super().setUp()
        self.engine.setoption("BookFile", BOOK)
        self.engine.setoption("OwnBook", "true")

    def book_reply(self, search):
        """The reply must be the book's: one progress line, then the
        closing lines; returns the move and the time reported."""
        self.assertEqual(len(search.lines), 4, search.lines)
        match = self.BOOK_LINE.match(search.lines[0])
        self.assertTrue(match, search.lines[0])
        self.assertRegex(search.lines[1], r"info time \d+ nodes 0 nps 0 cpuload \d+$")
        self.assertRegex(search.lines[2], r"info hashfull \d+$")
        self.assertEqual(search.bestmove, match.group(2))
        self.assertIsNone(search.ponder)
        return search.bestmove, int(match.group(1))

    def test_start_position_answers_from_the_book(self):
        e = self.engine
        moves = book_moves(START_KEY)
        self.assertTrue(moves)
        search = e.go("wtime 60000 btime 60000", "position startpos")
        move, ms = self.book_reply(search)
        self.assertIn(move, moves)
        self.assertEqual(ms, 0)                 # no search before this one
        self.assertLessEqual(search.elapsed, MARGIN)
        search = e.go("depth 10", "position startpos moves e2e4")
        self.assertIn(self.book_reply(search)[0], book_moves(AFTER_E4_KEY))

    def test_book_moves_are_drawn_at_random(self):
        # Drawn by weight: with the start position's weights, the chance of
        # forty identical draws is negligible.
        moves = book_moves(START_KEY)
        total = sum(moves.values())
        draws = 40
        self.assertLess(sum((w / total) ** draws for w in moves.values()), 1e-6)
        seen = set()
        for _ in range(draws):
            seen.add(self.book_reply(self.engine.go("depth 5", "position startpos"))[0])
        self.assertLessEqual(seen, set(moves))
        self.assertGreater(len(seen), 1)

    def test_book_reply_reports_the_time_of_its_own_probe(self):
        # A book move reports the time it took, not what the timer kept
        # from the previous search.
        e = self.engine
        e.go("depth 2", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")
        time.sleep(1.0)
        _, ms = self.book_reply(e.go("depth 5", "position startpos"))
        self.assertLess(ms, 1000)

    def test_own_book_values(self):
        e = self.engine
        for value, uses_book in (("true", True), ("YES", True), ("1", True), ("TRUE", True),
                                 ("false", False), ("no", False), ("0", False),
                                 ("on", False)):
            with self.subTest(value=value):
                e.setoption("OwnBook", value)
                search = e.go("depth 3", "position startpos")
                if uses_book:
                    self.book_reply(search)
                else:
                    self.assertEqual(search.max_depth(), 3)

    def test_searches_when_the_book_has_nothing(self):
        e = self.engine
        search = e.go("depth 3", "position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")
        self.assertEqual(search.max_depth(), 3)
        e.setoption("BookFile", "/nonexistent/book.bin")
        self.assertEqual(e.isready(), [])
        search = e.go("depth 3", "position startpos")
        self.assertEqual(search.max_depth(), 3)
        self.assertEqual(e.stderr(), "")

    def test_infinite_and_ponder_never_take_a_book_move(self):
        e = self.engine
        for args in ("infinite", "ponder wtime 60000 btime 60000"):
            with self.subTest(args=args):
                e.send("position startpos", "go " + args)
                e.expect(r"info depth 2$")
                start = e.send("stop")
                search = e.finish(start)
                self.assertIn(search.bestmove, START_MOVES)
                self.assertTrue(search.multipv())


if __name__ == "__main__":
    unittest.main()
