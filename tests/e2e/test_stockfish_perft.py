"""The engine's perft divide against Stockfish's, move by move.

Random legal games (fixed seed) are played from the start position and from
positions of perft.epd; at a few hundred of the positions reached, the
output of `vireo_perft --divide FEN N` is compared with Stockfish's
`go perft N` for the same FEN. Stockfish also supplies the legal moves and
the FEN of each next position, so the games do not depend on the engine
under test. The same is done for Chess960 from random start positions and
positions of perft960.epd, with Stockfish set to Chess960 and castling
played whenever a coin says so.
"""

import os
import pathlib
import random
import re
import subprocess
import threading
import unittest

from vireolib.engine import STOCKFISH, require, require_stockfish

HERE = pathlib.Path(__file__).resolve().parent
EPD = HERE.parent / "data" / "perft.epd"
EPD960 = HERE.parent / "data" / "perft960.epd"
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
DIVIDE_LINE = re.compile(r"^([a-h][1-8][a-h][1-8][nbrq]?): (\d+)$")
SEED = 20240611


class Stockfish:
    """One long-lived Stockfish process spoken to over UCI."""

    def __init__(self, path, chess960=False):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name UCI_Chess960 value %s" % ("true" if chess960 else "false"))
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


def suite_fens(epd=EPD):
    return [line.split(";")[0].strip() for line in epd.read_text().splitlines() if line.strip()]


def chess960_start(rng):
    """A random Chess960 start position, its rights in Shredder-FEN."""
    row = [None] * 8
    row[rng.choice([0, 2, 4, 6])] = "B"
    row[rng.choice([1, 3, 5, 7])] = "B"
    for piece in "QNN":
        row[rng.choice([i for i in range(8) if row[i] is None])] = piece
    rest = [i for i in range(8) if row[i] is None]
    for i, piece in zip(rest, "RKR"):
        row[i] = piece
    files = "".join("abcdefgh"[i] for i in (rest[2], rest[0]))
    rank = "".join(row)
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s%s - 0 1" % (rank.lower(), rank, files.upper(),
                                                              files)


def castling_moves(fen, moves):
    """The moves of the list in which the king takes its own rook."""
    placement, side = fen.split()[:2]
    rank = placement.split("/")[7 if side == "w" else 0]
    row = "".join("." * int(c) if c.isdigit() else c for c in rank)
    king, rook = ("K", "R") if side == "w" else ("k", "r")
    digit = "1" if side == "w" else "8"
    return [m for m in moves if m[1] == digit and m[3] == digit
            and row["abcdefgh".index(m[0])] == king and row["abcdefgh".index(m[2])] == rook]


class StockfishPerftTest(unittest.TestCase):
    def setUp(self):
        require_stockfish()
        self.perft = os.environ.get("VIREO_PERFT", "")
        require(self.perft, "VIREO_PERFT is not set (path of the built vireo_perft)")

    def start_stockfish(self, chess960):
        stockfish = Stockfish(STOCKFISH, chess960)
        self.addCleanup(stockfish.close)
        # A stuck pipe must not hang the whole run.
        watchdog = threading.Timer(600, stockfish.process.kill)
        watchdog.daemon = True
        watchdog.start()
        self.addCleanup(watchdog.cancel)
        return stockfish

    def play_and_compare(self, stockfish, rng, starts, castle_odds=0.0):
        """Plays a random game from each start and compares the divides at
        some of its positions; returns (compared, problems)."""
        problems = []
        compared = 0
        for fen in starts:
            for ply in range(36):
                sample = ply % 4 == 0 or ply % 7 == 3
                depth = 3 if sample and compared % 6 == 5 else 2
                theirs = stockfish.divide(fen, depth if sample else 1)
                if sample:
                    compared += 1
                    problem = compare(fen, depth, engine_divide(self.perft, fen, depth), theirs)
                    if problem:
                        problems.append(problem)
                legal = sorted(theirs[0])
                if not legal:
                    break
                castles = castling_moves(fen, legal)
                if castle_odds and castles and rng.random() < castle_odds:
                    legal = castles
                move = rng.choice(legal)
                fen = stockfish.fen_after(fen, move)
        return compared, problems

    def test_divide_matches_on_random_games(self):
        rng = random.Random(SEED)
        starts = [START_FEN] * 12 + rng.sample(suite_fens(), 45)
        compared, problems = self.play_and_compare(self.start_stockfish(False), rng, starts)
        self.assertGreaterEqual(compared, 300)
        self.assertEqual(problems, [], "\n".join(problems[:20]))

    def test_chess960_divide_matches_on_random_games(self):
        rng = random.Random(SEED + 960)
        starts = [chess960_start(rng) for _ in range(15)] + rng.sample(suite_fens(EPD960), 25)
        compared, problems = self.play_and_compare(self.start_stockfish(True), rng, starts,
                                                   castle_odds=0.5)
        self.assertGreaterEqual(compared, 200)
        self.assertEqual(problems, [], "\n".join(problems[:20]))


if __name__ == "__main__":
    unittest.main()
