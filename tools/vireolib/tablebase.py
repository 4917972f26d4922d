"""Tablebase helpers for the end-to-end tests and the tools: the test tables
beside the checkout, Debian's stockfish as an independent prober of them,
positions of them to play from, and games from such positions against
stockfish playing without tables, every move refereed."""

import os

from .engine import SHARED_DATA, STOCKFISH, Engine, Referee, engine_path, require
from .game import Game, started, think

TABLES = os.path.join(SHARED_DATA, "syzygy") if SHARED_DATA else ""

# Outcomes for the side to move, best first.
OUTCOMES = ("win", "cursed win", "draw", "blessed loss", "loss")
# What the prober prints for the side to move, and what that leaves the
# side that moved into the position.
PROBED = {"Win": "win", "Cursed win": "cursed win", "Draw": "draw",
          "Blessed loss": "blessed loss", "Loss": "loss"}
MOVER = {"loss": "win", "blessed loss": "cursed win", "draw": "draw",
         "cursed win": "blessed loss", "win": "loss"}

# Won positions far from their first capture or pawn move (DTZ in plies).
WON = [
    ("KQvKR", 53, "6Q1/7K/8/8/3k4/5r2/8/8 w - - 0 1"),
    ("KQvKR", 49, "8/3k4/8/8/7Q/8/4r1K1/8 w - - 0 1"),
    ("KQvKR", 37, "8/2Q5/8/8/3r4/3k1K2/8/8 w - - 0 1"),
    ("KRBvKR", 57, "7k/8/8/3r2K1/8/3B4/4R3/8 w - - 0 1"),
    ("KRBvKR", 53, "8/5R2/8/2B5/2K5/8/6r1/k7 w - - 0 1"),
    ("KRBvKR", 51, "1R6/8/2B5/8/4K3/8/6k1/3r4 w - - 0 1"),
    ("KBBvKN", 81, "1k6/8/7K/8/1Bn5/8/6B1/8 w - - 0 1"),
    ("KBBvKN", 65, "8/K7/8/8/8/2B4n/k7/7B w - - 0 1"),
    ("KBBvKN", 63, "6k1/2n3B1/8/K7/4B3/8/8/8 w - - 0 1"),
    ("KRNvKR", 52, "8/8/8/K2N4/5R2/r7/8/k7 w - - 0 1"),
    ("KRNvKR", 50, "7k/R6N/2r5/8/5K2/8/8/8 w - - 0 1"),
    ("KRPvKR", 43, "8/8/5r1k/8/8/K3R3/3P4/8 w - - 0 1"),
    ("KRPvKR", 35, "r6K/k7/8/8/8/8/4P3/1R6 w - - 0 1"),
]
# Drawn positions in which the side to move has losing moves.
DRAWN = [
    ("KRvKR", 0, "8/8/4k3/8/8/2K5/3R4/6r1 w - - 0 1"),
    ("KRBvKR", 0, "8/5R2/8/2B5/2K5/8/6r1/k7 b - - 0 1"),
]


def tables_available():
    return bool(TABLES) and os.path.exists(os.path.join(TABLES, "KRPvKR.rtbz"))


def require_tables():
    require(tables_available(),
            "no tablebases: ../shared/data/syzygy is not beside the checkout")


def windows_engine():
    return engine_path().endswith(".exe")


def path_list(*folders):
    """A SyzygyPath of several folders, as the engine under test reads it."""
    return (";" if windows_engine() else ":").join(folders)


def file_in(folder, name):
    """A file's name as the engine under test writes it."""
    return folder + ("\\" if windows_engine() else "/") + name


def counted(outcome, rule50=True):
    """An outcome as Syzygy50MoveRule counts it: without the rule a cursed
    win is a win and a blessed loss a loss."""
    if rule50:
        return outcome
    return {"cursed win": "win", "blessed loss": "loss"}.get(outcome, outcome)


class Prober:
    """Debian's stockfish with the tables: its own prober, independent of
    the engine's library."""

    def __init__(self):
        self.engine = started(STOCKFISH, "prober", (("SyzygyPath", TABLES),))
        self.engine.isready()

    def close(self):
        self.engine.send("quit")
        self.engine.close()

    def probe(self, position):
        """(outcome for the side to move, |DTZ|, fifty-move counter), or None
        when the tables do not have the position."""
        self.engine.send(position, "d")
        _, lines, _ = self.engine.expect(r"^Tablebases DTZ:")
        fen = [l for l in lines if l.startswith("Fen: ")][-1].split()
        wdl = [l for l in lines if l.startswith("Tablebases WDL:")][-1]
        # "(Success)", or why it is known otherwise ("Best move zeroes DTZ").
        if "(Failed)" in wdl or "(Failed)" in lines[-1]:
            return None
        outcome = PROBED[wdl.split(":", 1)[1].rsplit("(", 1)[0].strip()]
        dtz = abs(int(lines[-1].split()[2]))
        return outcome, dtz, int(fen[-2])

    def outcome_after(self, position, move):
        """What playing the move gives the side that plays it, with the
        fifty-move counter of the position reached: a loss that the
        opponent cannot turn into a zeroing move in time is a win."""
        joiner = " " if " moves " in position else " moves "
        probed = self.probe(position + joiner + move)
        if probed is None:
            return None
        outcome, dtz, counter = probed
        if outcome in ("win", "loss") and dtz + counter > 100:
            outcome = {"win": "cursed win", "loss": "blessed loss"}[outcome]
        return MOVER[outcome]


# What a game from a tablebase position ends in, for the engine.
ENDINGS = {"stalemate": "stalemate", "repetition": "threefold", "fifty moves": "fifty-move rule",
           "insufficient material": "insufficient material"}


def play_from(fen, engine, opponent, referee, movetime_ms, opponent_ms):
    """Plays from the position with the engine to move until the game ends;
    returns (result, plies, moves): result is "mate", "mated", "stalemate",
    "threefold", "fifty-move rule", "insufficient material" or a fault."""
    game = Game("position fen " + fen)
    engine_side = fen.split()[1]

    def choose(legal, now):
        side = now.split()[1]
        player, ms = (engine, movetime_ms) if side == engine_side else (opponent, opponent_ms)
        lines, _ = think(player, game.position(), "go movetime %d" % ms, 30.0 + ms / 1000.0)
        move = lines[-1].split()[1]
        if move not in legal:
            return None, "illegal move %s after %s" % (move, game.position())
        return move

    winner, reason = game.play(referee, choose)
    if reason == "checkmate":
        reason = "mate" if winner == engine_side else "mated"
    return ENDINGS.get(reason, reason), len(game.moves), game.moves


def start_players(engine_path=None, tables=True):
    """The engine (with the tables) and stockfish without them, and a
    referee."""
    engine = Engine(engine_path, skip_banner=engine_path is None)
    for name, value in (("Hash", "16"), ("OwnBook", "false")):
        engine.setoption(name, value)
    if tables:
        engine.setoption("SyzygyPath", TABLES)
    engine.isready()
    opponent = started(STOCKFISH, "stockfish", (("Hash", "16"), ("Threads", "1")))
    opponent.isready()
    return engine, opponent, Referee()
