"""A mate score is a proof: the final score never claims a mate shorter
than the best one, and the mate prover and the mate-problem tool that
measure it tell true claims from false ones."""

import os
import subprocess
import sys
import tempfile
import unittest

from vireolib.engine import SLOW, EngineTestCase, emulated, engine_path, require

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools")

# (FEN, length of the best mate): positions where the final score at a
# million nodes once claimed a mate in 3, 4, 5, 4 and 8. A node whose
# searched moves all lost to mate left its other moves out (move-count and
# history pruning) and returned a mated score; the false mate then stood in
# the table and survived every later iteration.
FALSE_MATES = [
    ("qnb3kr/3p2P1/2pPp1B1/1pP2N2/pP1pPB2/1P3r2/7P/6K1 w - - 0 1", 16),
    ("2r3bq/5prk/5Pp1/3NN1P1/8/RP5K/2PPPPP1/8 w - - 0 1", 17),
    ("7k/5Pp1/6P1/8/8/RPr4K/2PPPPP1/8 w - - 0 1", 18),
    ("4R3/1pKB1ppr/8/2pk3p/2p1p3/b1P3N1/r4Pp1/3bn3 w - - 0 1", 7),
    ("6kB/6P1/1P1P1KP1/3r4/8/1R6/B7/8 w - - 0 1", 16),
]
# The false claims came after 20 000 to 900 000 nodes.
NODES = 1000000


def prover_path():
    """The mate prover of the engine's tree or, for a program that runs here
    only under Wine or QEMU, of the release tree; "" when neither is built."""
    trees = (os.path.dirname(engine_path()), os.path.join(HERE, "..", "..", "build", "release"))
    for tree in trees:
        path = os.path.join(tree, "tools", "vireo_mate_prove")
        if os.access(path, os.X_OK) and not emulated(path):
            return path
    return ""


class FinalMateClaimTest(EngineTestCase):

    def test_no_mate_shorter_than_the_best(self):
        e = self.engine
        for fen, best in FALSE_MATES:
            with self.subTest(fen=fen):
                e.send("ucinewgame")
                search = e.go("nodes %d" % NODES, "position fen " + fen)
                scores = [i["score"] for i in search.infos if "score" in i]
                self.assertTrue(scores, search.lines)
                kind, n = scores[-1]
                if kind == "mate":
                    self.assertGreaterEqual(n, best, search.lines[-4:])


class MateProverTest(unittest.TestCase):

    def prove(self, fen, moves, mated=False):
        prover = prover_path()
        require(prover, "no mate prover: vireo_mate_prove is built with the release tree")
        args = [prover, "--nodes", "2000000"] + (["--mated"] if mated else [])
        out = subprocess.run(args + [fen, str(moves)], capture_output=True, text=True,
                             timeout=60, check=True)
        return out.stdout.split()[0]

    def test_verdicts(self):
        cases = [
            # (FEN, moves, mated, verdict)
            ("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, False, "mate"),        # Ra8#
            ("6k1/5pp1/7p/8/8/8/8/R5K1 w - - 0 1", 1, False, "none"),       # luft
            ("6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1", 1, True, "none"),     # ...h6
            ("6k1/5ppp/8/8/8/8/5PPP/1r4K1 w - - 0 1", 1, True, "mate"),    # mated now
            ("7k/8/6K1/8/8/8/8/8 w - - 0 1", 3, False, "none"),            # bare kings
            ("k7/8/2K5/8/8/8/8/2Q5 w - - 0 1", 1, False, "none"),
            ("k7/8/2K5/8/8/8/8/2Q5 w - - 0 1", 2, False, "mate"),            # Kb6
            # the first position of FALSE_MATES has no mate in 3 or 4
            (FALSE_MATES[0][0], 4, False, "none"),
        ]
        for fen, moves, mated, verdict in cases:
            with self.subTest(fen=fen, moves=moves, mated=mated):
                self.assertEqual(self.prove(fen, moves, mated), verdict)


class MatesToolTest(unittest.TestCase):

    def test_counts_of_a_small_set(self):
        prover = prover_path()
        require(prover, "no mate prover: vireo_mate_prove is built with the release tree")
        with tempfile.NamedTemporaryFile("w", suffix=".epd", delete=False) as epd:
            epd.write("6k1/5ppp/8/8/8/8/8/R5K1 w - - bm #1;\n"
                      "k7/7Q/1K6/8/8/8/8/8 b - - bm #-1;\n"
                      "k7/8/2K5/8/8/8/8/2Q5 w - - bm #2;\n"
                      "7k/8/6K1/8/8/8/8/8 w - - bm #1;\n")             # a wrong label
        try:
            out = subprocess.run(
                [sys.executable, os.path.join(TOOLS, "mates.py"), engine_path(), epd.name,
                 "--nodes", "20000", "--jobs", "2", "--prover", prover],
                capture_output=True, text=True, timeout=120 * SLOW)
        finally:
            os.unlink(epd.name)
        self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
        self.assertIn(": 4 positions at 20000 nodes", out.stdout)
        self.assertIn("3 mates found, 3 best, 0 false", out.stdout)


if __name__ == "__main__":
    unittest.main()
