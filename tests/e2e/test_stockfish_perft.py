"""The engine's perft divide against Stockfish's, move by move.

Random legal games (fixed seed) are played from the start position and from
positions of perft.epd; at a few hundred of the positions reached, the
output of `vireo_perft --divide FEN N` is compared with Stockfish's
`go perft N` for the same FEN. Stockfish also supplies the legal moves and
the FEN of each next position, so the games do not depend on the engine
under test.
"""

import os
import pathlib
import random
import re
import subprocess
import threading
import unittest

from engine import STOCKFISH, require, require_stockfish

HERE = pathlib.Path(__file__).resolve().parent
EPD = HERE.parent / "data" / "perft.epd"
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
DIVIDE_LINE = re.compile(r"^([a-h][1-8][a-h][1-8][nbrq]?): (\d+)$")
SEED = 20240611


class Stockfish:
    """One long-lived Stockfish process spoken to over UCI."""

    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name Threads value 1")
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read_line(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("stockfish ended its output")
        return line.strip()

    def wait_for(self, prefix):
        while True:
            line = self.read_line()
            if line.startswith(prefix):
                return line

    def divide(self, fen, depth):
        """({move: count}, total) from `go perft`."""
        self.send(f"position fen {fen}")
        self.send(f"go perft {depth}")
        moves = {}
        while True:
            line = self.read_line()
            match = DIVIDE_LINE.match(line)
            if match:
                moves[match.group(1)] = int(match.group(2))
            elif line.startswith("Nodes searched:"):
                return moves, int(line.split(":")[1])

    def fen_after(self, fen, move):
        self.send(f"position fen {fen} moves {move}")
        self.send("d")
        result = self.wait_for("Fen:")[len("Fen:"):].strip()
        self.wait_for("Checkers:")
        return result

    def close(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
                self.process.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except OSError:
                pass


def engine_divide(perft, fen, depth):
    result = subprocess.run([perft, "--divide", fen, str(depth)], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise RuntimeError(f"{perft} failed on {fen}: {result.stderr.strip()}")
    lines = result.stdout.split("\n")
    moves = {}
    for line in lines:
        match = DIVIDE_LINE.match(line.strip())
        if match:
            if match.group(1) in moves:
                raise RuntimeError(f"{fen}: {match.group(1)} listed twice")
            moves[match.group(1)] = int(match.group(2))
    total = int([line for line in lines if line.strip()][-1])
    return moves, total


def compare(fen, depth, ours, theirs):
    """A description of the differences, or None."""
    (our_moves, our_total), (their_moves, their_total) = ours, theirs
    problems = []
    missing = sorted(set(their_moves) - set(our_moves))
    extra = sorted(set(our_moves) - set(their_moves))
    if missing:
        problems.append(f"missing {missing}")
    if extra:
        problems.append(f"extra {extra}")
    counts = [f"{move} {our_moves[move]} vs {their_moves[move]}"
              for move in sorted(set(our_moves) & set(their_moves))
              if our_moves[move] != their_moves[move]]
    if counts:
        problems.append("counts " + ", ".join(counts))
    if our_total != their_total:
        problems.append(f"total {our_total} vs {their_total}")
    if not problems:
        return None
    return f"{fen} depth {depth}: " + "; ".join(problems)


def suite_fens():
    return [line.split(";")[0].strip() for line in EPD.read_text().splitlines() if line.strip()]


class StockfishPerftTest(unittest.TestCase):
    def setUp(self):
        require_stockfish()
        self.perft = os.environ.get("VIREO_PERFT", "")
        require(self.perft, "VIREO_PERFT is not set (path of the built vireo_perft)")
        self.stockfish = Stockfish(STOCKFISH)
        self.addCleanup(self.stockfish.close)
        # A stuck pipe must not hang the whole run.
        watchdog = threading.Timer(600, self.stockfish.process.kill)
        watchdog.daemon = True
        watchdog.start()
        self.addCleanup(watchdog.cancel)

    def test_divide_matches_on_random_games(self):
        rng = random.Random(SEED)
        suite = suite_fens()
        starts = [START_FEN] * 12 + rng.sample(suite, 45)
        problems = []
        compared = 0
        for game, fen in enumerate(starts):
            for ply in range(36):
                sample = ply % 4 == 0 or ply % 7 == 3
                depth = 3 if sample and compared % 6 == 5 else 2
                theirs = self.stockfish.divide(fen, depth if sample else 1)
                if sample:
                    compared += 1
                    problem = compare(fen, depth, engine_divide(self.perft, fen, depth), theirs)
                    if problem:
                        problems.append(problem)
                legal = sorted(theirs[0])
                if not legal:
                    break
                fen = self.stockfish.fen_after(fen, rng.choice(legal))
        self.assertGreaterEqual(compared, 300)
        self.assertEqual(problems, [], "\n".join(problems[:20]))


if __name__ == "__main__":
    unittest.main()
