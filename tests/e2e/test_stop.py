"""stop, ponderhit and quit are obeyed at once in every state: in the first
iteration of a search that an option has made explosive, with one thread or
many, and after every spin option has been set to values far outside its
advised range. The engine's own limits (time, nodes) still let the first
iteration finish, so that their reply is a searched move."""

import concurrent.futures
import os
import tempfile
import time
import unittest

from vireolib.engine import SLOW, Engine, EngineTestCase, Search, engine_path, processors, UCI_MOVE

from vireolib.scripts import list_options, make_script, parse_options, try_script

# What "at once" means here: within a second (longer under the sanitizers).
ONE_SECOND = 1.0 * SLOW

# With "Quiescence Check Plies" at 4096 the quiescence search's checks never
# end in these positions: the first iteration takes minutes. In the first,
# the first root move is searched within milliseconds; in the second (Bxf7+
# first) not even that.
PROMOTIONS = "position fen n1n5/1Pk5/8/8/8/8/5Kp1/5N1N b - - 0 1"
PROMOTIONS_MOVES = {
    "c7b6", "c7c6", "c7d6", "c7b7", "c7d7", "c7b8", "c7d8", "a8b6", "c8b6", "c8d6", "c8a7",
    "c8e7", "g2f1q", "g2f1n", "g2f1r", "g2f1b", "g2h1q", "g2h1n", "g2h1r", "g2h1b", "g2g1q",
    "g2g1n", "g2g1r", "g2g1b"}
BISHOP_CHECK = ("position fen r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR "
                "w KQkq - 0 1")
BISHOP_CHECK_MOVES = {
    "e1d1", "e1f1", "e1e2", "f3e2", "f3d1", "f3e3", "f3d3", "f3c3", "f3b3", "f3a3", "f3g3",
    "f3h3", "f3f4", "f3f5", "f3f6", "f3f7", "f3g4", "f3h5", "c4b3", "c4d3", "c4e2", "c4f1",
    "c4b5", "c4a6", "c4d5", "c4e6", "c4f7", "b1a3", "b1c3", "g1e2", "g1h3", "a2a3", "a2a4",
    "b2b3", "b2b4", "c2c3", "d2d3", "d2d4", "g2g3", "g2g4", "h2h3", "h2h4"}
EXPLOSIVE = ("Quiescence Check Plies", "4096")
MIDDLEGAME = ("position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R "
              "w KQkq - 4 4")


def spin_options(e):
    """{name: (least, most)} of every spin option the engine lists."""
    return {name: (least, most)
            for name, kind, least, most, _ in parse_options(e.uci())
            if kind == "spin"}


class StopTestCase(EngineTestCase):

    def release(self, e, command, earlier):
        """Sends the command that should bring the reply; the Search holds
        the lines read before it (`earlier`) too, its time is the reply's
        from the command."""
        search = e.finish(e.send(command))
        return Search(earlier + search.lines, search.elapsed)

    def assert_reply_shown(self, search, legal):
        """The reply is a legal move and the line shown last before it: the
        best known so far, its ponder move only from that line."""
        self.assertIn(search.bestmove, legal)
        lines = [i["pv"] for i in search.infos if "pv" in i]
        self.assertTrue(lines, search.lines)
        self.assertEqual(lines[-1][0], search.bestmove, search.lines[-5:])
        if search.ponder is not None:
            self.assertEqual(lines[-1][1:2], [search.ponder], search.lines[-5:])


# The wait covers a process that does not end at all: it then fails the
# test rather than hanging it.
TIMEOUT_AFTER_QUIT = 10.0 * SLOW


class StopInTheFirstIterationTest(StopTestCase):

    def test_the_reported_hang(self):
        e = self.engine
        e.setoption(*EXPLOSIVE)
        self.assertEqual(e.isready(), ["info string Quiescence Check Plies 4096 is outside the "
                                       "advised range 0 to 2: it is used as it is"])
        e.send(PROMOTIONS, "go infinite")
        lines = e.read_for(1.0)
        self.assertNotIn("info depth 2", lines)     # still in the first iteration
        search = self.release(e, "stop", lines)
        self.assertLessEqual(search.elapsed, ONE_SECOND)
        self.assert_reply_shown(search, PROMOTIONS_MOVES)
        self.assertEqual(e.read_for(1.0), [])
        sent = e.send("quit")
        self.assertEqual(e.wait(timeout=TIMEOUT_AFTER_QUIT), 0)
        self.assertLessEqual(time.monotonic() - sent, ONE_SECOND)

    @processors(8)
    def test_nothing_searched_yet_gives_the_first_root_move(self):
        # Stopped inside its first root move, the search knows no line: the
        # reply is that move, shown with what was searched, without a score
        # or a ponder move.
        for threads in (1, 8):
            with self.subTest(threads=threads):
                e = self.engine
                e.setoption("Threads", threads)
                e.setoption(*EXPLOSIVE)
                e.send(BISHOP_CHECK, "go infinite")
                search = self.release(e, "stop", e.read_for(0.5))
                self.assertLessEqual(search.elapsed, ONE_SECOND)
                self.assert_reply_shown(search, BISHOP_CHECK_MOVES)
                last = search.infos[-1]
                self.assertEqual(last["pv"], [search.bestmove], search.lines[-3:])
                self.assertNotIn("score", last)
                self.assertEqual(last["depth"], 1)
                self.assertGreater(last["nodes"], 0)
                self.assertIsNone(search.ponder)
                self.assertEqual(e.isready(), [])

    def test_a_level_of_play_is_stopped_too(self):
        # A level's node budget is one of the engine's own limits: it waits
        # for the level's least depth, the controller's stop does not.
        e = self.engine
        e.setoption("UCI_LimitStrength", "true")
        e.setoption("UCI_Elo", "1350")
        e.setoption(*EXPLOSIVE)
        e.isready()
        cases = ((PROMOTIONS, PROMOTIONS_MOVES), (BISHOP_CHECK, BISHOP_CHECK_MOVES))
        for position, legal in cases:
            with self.subTest(position=position):
                e.send(position, "go infinite")
                search = self.release(e, "stop", e.read_for(0.5))
                self.assertLessEqual(search.elapsed, ONE_SECOND)
                self.assert_reply_shown(search, legal)

    def test_ponderhit_after_the_time_is_up_answers_at_once(self):
        e = self.engine
        e.setoption(*EXPLOSIVE)
        e.isready()
        # The time of 0.1 s on the clock is spent while pondering.
        e.send(PROMOTIONS, "go ponder wtime 100 btime 100")
        lines = e.read_for(0.5)
        self.assertEqual([l for l in lines if l.startswith("bestmove")], [])
        search = self.release(e, "ponderhit", lines)
        self.assertLessEqual(search.elapsed, ONE_SECOND)
        self.assert_reply_shown(search, PROMOTIONS_MOVES)

    def test_ponderhit_with_time_left_searches_on(self):
        e = self.engine
        e.setoption(*EXPLOSIVE)
        e.isready()
        e.send(BISHOP_CHECK, "go ponder wtime 600000 btime 600000")
        time.sleep(0.2)
        e.send("ponderhit")
        lines = e.read_for(0.5)
        self.assertEqual([l for l in lines if l.startswith("bestmove")], [])
        search = self.release(e, "stop", lines)
        self.assertLessEqual(search.elapsed, ONE_SECOND)
        self.assert_reply_shown(search, BISHOP_CHECK_MOVES)

    def test_own_limits_end_the_first_iteration(self):
        # The first iteration never ends here, and in the second position
        # not even its first root move: the engine's own limits end it all
        # the same and answer as a stop does, with the best root move
        # searched so far or the first in the root's order.
        e = self.engine
        e.setoption(*EXPLOSIVE)
        e.isready()
        cases = ((PROMOTIONS, PROMOTIONS_MOVES), (BISHOP_CHECK, BISHOP_CHECK_MOVES))
        for position, legal in cases:
            for limit in ("movetime 100", "nodes 50000", "wtime 300 btime 300"):
                with self.subTest(position=position, limit=limit):
                    search = e.go(limit, position)
                    self.assertLessEqual(search.elapsed, ONE_SECOND)
                    self.assert_reply_shown(search, legal)
                    self.assertNotIn("info depth 2", search.lines)
                    if limit.startswith("nodes"):
                        self.assertLessEqual(search.final_nodes(), 51000)


class QuitTest(StopTestCase):

    def quit_in_the_first_iteration(self, threads):
        cases = [("right after go", "infinite", b"quit\n", 0.0),
                 ("after a second", "infinite", b"quit\n", 1.0),
                 ("while pondering", "ponder wtime 100 btime 100", b"quit\n", 0.5),
                 ("after a stop not yet answered", "infinite", b"stop\nquit\n", 0.5)]
        for name, go, lines, wait in cases:
            with self.subTest(when=name):
                with Engine() as e:
                    e.setoption("Threads", threads)
                    e.setoption(*EXPLOSIVE)
                    e.isready()
                    e.send(BISHOP_CHECK, "go " + go)
                    time.sleep(wait)
                    sent = e.write(lines)
                    self.assertEqual(e.wait(timeout=TIMEOUT_AFTER_QUIT), 0)
                    self.assertLessEqual(time.monotonic() - sent, ONE_SECOND)
                    self.assertEqual(e.stderr(), "")

    def test_one_thread(self):
        self.quit_in_the_first_iteration(1)

    @processors(8)
    def test_eight_threads(self):
        self.quit_in_the_first_iteration(8)


class BookFileTest(StopTestCase):

    def test_a_name_that_is_not_a_regular_file_means_no_book(self):
        # A directory ended the engine at its first probe; a pipe without a
        # writer stopped it at the open, before the next command.
        with tempfile.TemporaryDirectory() as folder:
            names = {"directory": folder}
            if hasattr(os, "mkfifo"):
                names["pipe"] = os.path.join(folder, "book.bin")
                os.mkfifo(names["pipe"])
            for kind, name in names.items():
                with self.subTest(kind=kind):
                    e = self.engine
                    e.setoption("OwnBook", "true")
                    e.setoption("BookFile", name)
                    start = time.monotonic()
                    self.assertEqual(e.isready(), [])
                    self.assertLessEqual(time.monotonic() - start, ONE_SECOND)
                    self.assertRegex(e.go("depth 3", "position startpos").bestmove,
                                     "^%s$" % UCI_MOVE)


class ExtremeOptionsTest(StopTestCase):
    """Every spin option the engine lists, at values far outside its advised
    range, then a short search, stop, isready and at last quit; each
    option in a fresh engine."""

    FAR = ("99999999999", "-99999999999", "2147483647", "-2147483648")
    # The options a controller is most likely to push to their ends: also
    # at 0, at -1, at the advised maximum and a little past it.
    NAMED = ("Search Depth", "NullMove Reduction", "Verification Reduction",
             "Quiescence Check Plies", "Futility Margin", "Extended Futility Margin",
             "Delta Margin", "History Threshold", "MultiPV", "Hash", "Move Overhead",
             "Search Time", "Threads")

    def values(self, name, least, most):
        near = ("0", "-1", str(most), str(most + 1)) if name in self.NAMED else ()
        return near + self.FAR

    def search_and_stop(self, e, value, go):
        e.send(MIDDLEGAME, "go " + go)
        time.sleep(0.1)
        search = e.finish(e.send("stop"), timeout=ONE_SECOND)
        self.assertRegex(search.bestmove, "^%s$" % UCI_MOVE, value)
        start = time.monotonic()
        e.isready(timeout=ONE_SECOND)
        self.assertLessEqual(time.monotonic() - start, ONE_SECOND)

    def check_option(self, name, least, most):
        with Engine() as e:
            e.isready()
            for value in self.values(name, least, most):
                e.setoption(name, value)
                notes = e.isready()
                outside = not least <= max(-2**31 + 1, min(int(value), 2**31 - 1)) <= most
                self.assertEqual(len(notes), 1 if outside else 0, (name, value, notes))
                if outside:
                    self.assertTrue(notes[0].startswith("info string %s %s is outside the "
                                                        "advised range %d to %d: "
                                                        % (name, value, least, most)), notes)
                for go in ("infinite", "wtime 300 btime 300 winc 10 binc 10"):
                    self.search_and_stop(e, (name, value, go), go)
            sent = e.send("quit")
            self.assertEqual(e.wait(timeout=TIMEOUT_AFTER_QUIT), 0)
            self.assertLessEqual(time.monotonic() - sent, ONE_SECOND)
            self.assertEqual(e.stderr(), "")

    def check_options(self, named):
        options = spin_options(self.engine)
        chosen = [n for n in options if (n in self.NAMED) == named]
        self.assertTrue(chosen)
        for name in chosen:
            with self.subTest(option=name):
                self.check_option(name, *options[name])

    @processors(4)
    def test_search_and_controller_options(self):
        self.check_options(True)

    def test_every_other_spin_option(self):
        self.check_options(False)


class RandomScriptsTest(unittest.TestCase):
    """A few dozen of the random controller scripts of
    tools/random_scripts.py (the full run is thousands): every one ends
    by itself after its input ends, with status 0 or a fatal message."""

    SCRIPTS = 40
    JOBS = 4

    @processors(4)
    def test_every_script_ends_by_itself(self):
        engine = engine_path()
        options = list_options(engine)
        scripts = [make_script(23, n, options) for n in range(self.SCRIPTS)]
        with concurrent.futures.ThreadPoolExecutor(self.JOBS) as pool:
            results = list(pool.map(
                lambda script: try_script(engine, script, 10.0 * SLOW), scripts))
        for n, (outcome, _, errors) in enumerate(results):
            self.assertIn(outcome, ("exit 0", "fatal"), "script %d: %s" % (n, errors))


if __name__ == "__main__":
    unittest.main()
