"""Tablebase helpers for the end-to-end tests and tools/syzygy_games.py: the
test tables beside the checkout, Debian's stockfish as an independent
prober of them, and games from tablebase positions against stockfish
playing without tables, every move refereed."""

import os

from .engine import SHARED_DATA, STOCKFISH, Engine, Referee, engine_path, require

TABLES = os.path.join(SHARED_DATA, "syzygy") if SHARED_DATA else ""

# Outcomes for the side to move, best first.
OUTCOMES = ("win", "cursed win", "draw", "blessed loss", "loss")
# What the prober prints for the side to move, and what that leaves the
# side that moved into the position.
PROBED = {"Win": "win", "Cursed win": "cursed win", "Draw": "draw",
          "Blessed loss": "blessed loss", "Loss": "loss"}
MOVER = {"loss": "win", "blessed loss": "cursed win", "draw": "draw",
         "cursed win": "blessed loss", "win": "loss"}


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
        self.engine = Engine(STOCKFISH, name="prober")
        self.engine.send("uci")
        self.engine.expect(r"uciok$")
        self.engine.setoption("SyzygyPath", TABLES)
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


def insufficient_material(fen):
    men = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not men or (len(men) == 1 and men[0] in "NBnb")


def play_from(fen, engine, opponent, referee, movetime_ms, opponent_ms):
    """Plays from the position with the engine to move until the game ends;
    returns (result, plies, moves): result is "mate", "mated", "stalemate",
    "threefold", "fifty-move rule", "insufficient material" or a fault."""
    start = "position fen " + fen
    moves, seen = [], {}
    engine_side = fen.split()[1]
    while True:
        position = start + ("" if not moves else " moves " + " ".join(moves))
        legal, in_check, now = referee.examine(position)
        side = now.split()[1]
        if not legal:
            if not in_check:
                return "stalemate", len(moves), moves
            return ("mated" if side == engine_side else "mate"), len(moves), moves
        key = " ".join(now.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        if seen[key] >= 3:
            return "threefold", len(moves), moves
        if int(now.split()[4]) >= 100:
            return "fifty-move rule", len(moves), moves
        if insufficient_material(now):
            return "insufficient material", len(moves), moves
        player, ms = (engine, movetime_ms) if side == engine_side else (opponent, opponent_ms)
        player.send(position, "go movetime %d" % ms)
        move = player.expect(r"^bestmove ", timeout=30.0 + ms / 1000.0)[1][-1].split()[1]
        if move not in legal:
            return "illegal move %s after %s" % (move, position), len(moves), moves
        moves.append(move)


def start_players(engine_path=None, tables=True):
    """The engine (with the tables) and stockfish without them, and a
    referee."""
    engine = Engine(engine_path, skip_banner=engine_path is None)
    for name, value in (("Hash", "16"), ("OwnBook", "false")):
        engine.setoption(name, value)
    if tables:
        engine.setoption("SyzygyPath", TABLES)
    engine.isready()
    opponent = Engine(STOCKFISH, name="stockfish")
    opponent.send("uci")
    opponent.expect(r"uciok$")
    for name, value in (("Hash", "16"), ("Threads", "1")):
        opponent.setoption(name, value)
    opponent.isready()
    return engine, opponent, Referee()
