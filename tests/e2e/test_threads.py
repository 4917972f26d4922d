"""Several search threads as a controller uses them: woken for every search,
stopped in the middle, parked between searches, rebuilt when their number
changes. In the thread-sanitizer build every one of these must also leave
standard error free of race reports."""

import time
import unittest

from vireolib.engine import SANITIZE, SLOW, EngineTestCase

MIDDLEGAME = ("position fen r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16")


class ThreadedSearch(EngineTestCase):
    options = (("Hash", "16"), ("OwnBook", "false"), ("Number of Threads", "4"))
    processors = 4

    def setUp(self):
        super().setUp()
        self.engine.isready()

    def test_stop_in_the_middle(self):
        engine = self.engine
        for _ in range(3):
            engine.send(MIDDLEGAME)
            start = engine.send("go infinite")
            time.sleep(0.5 * SLOW)
            self.assertEqual([l for l in engine.read_for(0.1) if l.startswith("bestmove")], [])
            engine.send("stop")
            search = engine.finish(start)
            self.assertRegex(search.bestmove, r"^[a-h][1-8][a-h][1-8][qrbn]?$")
            # Exactly one reply: nothing more arrives after it.
            engine.send("isready")
            after = engine.expect(r"readyok$")[1]
            self.assertEqual([l for l in after if l.startswith("bestmove")], [])

    def test_searches_in_quick_succession(self):
        # A worker that signals the end of one search and is woken for the
        # next before it has parked must still take part: otherwise the
        # second search would wait for it for ever.
        engine = self.engine
        engine.send("position startpos moves e2e4 e7e5")
        for _ in range(25 if not SANITIZE else 8):
            search = engine.go("depth 3")
            self.assertRegex(search.bestmove, r"^[a-h][1-8][a-h][1-8]$")

    def test_thread_count_changes_between_searches(self):
        engine = self.engine
        for count in (2, 4, 1, 16, 4, 4):
            engine.setoption("Number of Threads", count)
            engine.send(MIDDLEGAME)
            search = engine.go("depth 5")
            self.assertRegex(search.bestmove, r"^[a-h][1-8][a-h][1-8]$")

    def test_quit_while_searching(self):
        engine = self.engine
        engine.send(MIDDLEGAME, "go infinite")
        time.sleep(0.3 * SLOW)
        engine.send("quit")
        self.assertEqual(engine.wait(), 0)
        self.assertEqual([l for l in engine.drain() if l.startswith("bestmove")], [])


if __name__ == "__main__":
    unittest.main()
