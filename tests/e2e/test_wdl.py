"""UCI_ShowWDL: with the option on, every info line with a score carries
"wdl W D L" (permille, summing to 1000), the win odds rising with the score,
certain results certain; with it off (the default) no line changes.
python-chess reads the odds as info["wdl"]."""

import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

from vireolib.engine import SLOW, EngineTestCase, engine_command, engine_path

TOP = pathlib.Path(__file__).resolve().parents[2]
FIT = TOP / "tools" / "wdl_fit.py"
MODEL = TOP / "search" / "wdl.cpp"

try:
    import chess
    import chess.engine
except ImportError:   # Debian packages it as python3-chess (from Debian 13 on)
    chess = None

MIDDLEGAME = "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"
# Moves of very different worth: a queen to take, one to lose, quiet ones.
UNEVEN = "position fen 4k3/8/8/3q4/8/2N5/5PPP/3QK3 w - - 0 1"


def scored(search):
    return [i for i in search.infos if "score" in i]


class ShowWdlTest(EngineTestCase):

    def test_off_by_default(self):
        e = self.engine
        lines = e.uci()
        options = [l for l in lines if l.startswith("option name ")]
        self.assertEqual(options[-1], "option name UCI_ShowWDL type check default false")
        self.assertEqual(options[-2],
                         "option name Strength Seed type spin default 0 min 0 max 2147483647")
        search = e.go("depth 8", MIDDLEGAME)
        self.assertTrue(scored(search))
        self.assertFalse([l for l in search.lines if " wdl " in l])

    def test_every_scored_line_carries_the_odds(self):
        e = self.engine
        e.setoption("UCI_ShowWDL", "true")
        e.setoption("MultiPV", "3")
        for position, args in ((MIDDLEGAME, "depth 10"), (UNEVEN, "depth 6")):
            with self.subTest(position=position):
                search = e.go(args, position)
                lines = scored(search)
                self.assertTrue(lines)
                for info in lines:
                    self.assertIn("wdl", info, info)
                    self.assertEqual(sum(info["wdl"]), 1000, info)
                    self.assertTrue(all(0 <= w <= 1000 for w in info["wdl"]), info)
                # Within one report the lines come best first: the win odds
                # fall with the score, the loss odds rise.
                block = search.last_block()
                for better, worse in zip(block, block[1:]):
                    self.assertGreaterEqual(better["score"][1], worse["score"][1])
                    self.assertGreaterEqual(better["wdl"][0], worse["wdl"][0])
                    self.assertLessEqual(better["wdl"][2], worse["wdl"][2])

    def test_odds_rise_with_the_score(self):
        # The same material, White a little better, much better, winning.
        e = self.engine
        e.setoption("UCI_ShowWDL", "true")
        odds = []
        for fen in ("4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1",
                    "4k3/ppp5/8/8/8/8/PPPP4/4K3 w - - 0 1",
                    "4k3/p7/8/8/8/8/PPPP4/4K3 w - - 0 1"):
            info = scored(e.go("depth 6", "position fen " + fen))[-1]
            odds.append((info["score"], info["wdl"]))
        for (score, wdl), (higher, more) in zip(odds, odds[1:]):
            self.assertLess(score[1], higher[1], odds)
            self.assertLessEqual(wdl[0], more[0], odds)
        self.assertGreater(odds[-1][1][0], odds[0][1][0], odds)

    def test_certain_results(self):
        e = self.engine
        e.setoption("UCI_ShowWDL", "true")
        cases = [
            # (position, the last scored line's score kind, its odds)
            ("position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "mate", (1000, 0, 0)),
            ("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "cp", (0, 1000, 0)),     # stalemate
            ("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "mate", (0, 0, 1000)),   # mated
        ]
        for position, kind, wdl in cases:
            with self.subTest(position=position):
                search = e.go("depth 6", position)
                last = scored(search)[-1]
                self.assertEqual(last["score"][0], kind)
                self.assertEqual(last["wdl"], wdl)

    def test_setting_it_off_again_restores_the_lines(self):
        # The same search node for node, with and without the odds.
        e = self.engine
        runs = []
        for value in ("true", "false"):
            e.setoption("UCI_ShowWDL", value)
            e.send("ucinewgame")
            runs.append(scored(e.go("depth 7", MIDDLEGAME)))
        with_odds, without = runs
        self.assertTrue(all("wdl" in i for i in with_odds))
        self.assertFalse([i for i in without if "wdl" in i])
        for info in with_odds + without:
            info.pop("wdl", None)
            del info["time"]
        self.assertEqual(without, with_odds)


def fit_python():
    """A Python with numpy and matplotlib (Debian's python3-numpy and
    python3-matplotlib), which the fit needs; None if there is none."""
    for python in dict.fromkeys((sys.executable, "/usr/bin/python3")):
        if os.access(python, os.X_OK) and subprocess.run(
                [python, "-c", "import numpy, matplotlib"], capture_output=True).returncode == 0:
            return python
    return None


class FitTest(unittest.TestCase):
    """The model's fit and plot, reproduced by one command."""

    def test_fit_gives_the_engines_constants(self):
        python = fit_python()
        if python is None:
            self.skipTest("no Python with numpy and matplotlib "
                          "(apt-get install python3-numpy python3-matplotlib)")
        if engine_command(engine_path()) != [engine_path()]:
            self.skipTest("the fit replays the games through a program of this machine")
        with tempfile.TemporaryDirectory() as folder:
            png = os.path.join(folder, "fit.png")
            result = subprocess.run([python, str(FIT), "--engine", engine_path(), "--png", png],
                                    capture_output=True, text=True, timeout=300 * SLOW)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(png, "rb") as image:
                self.assertEqual(image.read(8), b"\x89PNG\r\n\x1a\n")
        constants = [l for l in result.stdout.splitlines() if l.startswith("constexpr double")]
        self.assertEqual(len(constants), 2, result.stdout)
        source = MODEL.read_text()
        for line in constants:
            self.assertIn(line, source)
        self.assertIn("400 games", result.stdout)


@unittest.skipIf(chess is None, "python-chess is not installed (Debian 13: python3-chess)")
class PythonChessTest(unittest.TestCase):
    """python-chess's engine.analyse reads the odds (info["wdl"])."""

    def test_analyse_reads_wdl(self):
        engine = chess.engine.SimpleEngine.popen_uci(engine_command(engine_path()))
        try:
            engine.configure({"UCI_ShowWDL": True, "OwnBook": False, "Hash": 16})
            board = chess.Board("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4")
            info = engine.analyse(board, chess.engine.Limit(depth=8))
            wdl = info["wdl"]
            self.assertEqual(wdl.total(), 1000)
            self.assertEqual(wdl.white().wins, wdl.relative.wins)
            info = engine.analyse(chess.Board("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"),
                                  chess.engine.Limit(depth=4))
            self.assertEqual(info["score"].relative, chess.engine.Mate(1))
            self.assertEqual(info["wdl"].relative.wins, 1000)
        finally:
            engine.quit()


if __name__ == "__main__":
    unittest.main()
