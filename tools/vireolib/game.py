"""The refereed game: a third program (Debian's stockfish, which knows
nothing of either player) lists the legal moves of every position reached
and tells whether the side to move is in check, and the game ends as the
rules end it (mate, stalemate, a threefold repetition, the fifty-move rule,
too little material to mate) or at a cap on its length. The clocks are kept
here from wall time, from writing "go" to reading "bestmove", so that the
pipes and the process switches count against the player as they do under a
real controller."""

import re

from .engine import TIMEOUT, Engine, Referee
from .pgn import san

NODES = re.compile(r"^info .*\bnodes (\d+)")
SCORE = re.compile(r"^info .*\bdepth (\d+) .*\bscore (cp|mate) (-?\d+)")
PLY_CAP = 400


def insufficient_material(fen):
    """Whether neither side has the men to mate: bare kings, or a single
    knight or bishop beside them."""
    men = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not men or (len(men) == 1 and men[0] in "NBnb")


def opponent_of(side):
    return "b" if side == "w" else "w"


class Game:
    """The moves played from a start (a position command, which may carry
    moves of its own) and what the referee said of each position reached:
    `history` holds (FEN, legal moves, in check) of each, the start's
    first."""

    def __init__(self, start="position startpos", ply_cap=None):
        self.start = start
        self.ply_cap = ply_cap
        self.moves = []
        self.history = []
        self.seen = {}

    def position(self):
        if not self.moves:
            return self.start
        joiner = " " if " moves " in self.start else " moves "
        return self.start + joiner + " ".join(self.moves)

    def examine(self, referee):
        """(legal moves, in check, FEN) of the position now, as the referee
        judges it."""
        legal, in_check, fen = referee.examine(self.position())
        self.history.append((fen, legal, in_check))
        return legal, in_check, fen

    def ending(self):
        """(winner, reason) when the position last examined ends the game,
        else None: the winner "w", "b" or "draw", the reason "checkmate",
        "stalemate", "repetition", "fifty moves", "insufficient material" or
        "move cap"."""
        fen, legal, in_check = self.history[-1]
        key = " ".join(fen.split()[:4])
        self.seen[key] = self.seen.get(key, 0) + 1
        if not legal:
            return (opponent_of(fen.split()[1]), "checkmate") if in_check else ("draw", "stalemate")
        if self.seen[key] >= 3:
            return "draw", "repetition"
        if int(fen.split()[4]) >= 100:
            return "draw", "fifty moves"
        if insufficient_material(fen):
            return "draw", "insufficient material"
        if self.ply_cap is not None and len(self.moves) >= self.ply_cap:
            return "draw", "move cap"
        return None

    def san(self):
        """The moves in standard algebraic notation, each whose position
        reached has been examined."""
        return [san(before[0], move, before[1], after[2], after[2] and not after[1])
                for move, before, after in zip(self.moves, self.history, self.history[1:])]

    def play(self, referee, choose):
        """Plays the game to its end and returns the ending, (winner,
        reason). `choose(legal, fen)` gives the move of each position that
        does not end the game, or an ending of its own (a forfeit)."""
        while True:
            legal, _, fen = self.examine(referee)
            ending = self.ending()
            if ending is not None:
                return ending
            move = choose(legal, fen)
            if isinstance(move, tuple):
                return move
            self.moves.append(move)


class Clock:
    """Both sides' clocks: BASE seconds each and INC more after each move."""

    def __init__(self, base, inc):
        self.left = {"w": base, "b": base}
        self.inc = inc

    def go(self, limits=""):
        """The go command with the clocks, and `limits` besides them."""
        clocks = "wtime %d btime %d winc %d binc %d" % (
            max(self.left["w"], 0.001) * 1000, max(self.left["b"], 0.001) * 1000,
            self.inc * 1000, self.inc * 1000)
        return " ".join(w for w in ("go", limits, clocks) if w)

    def spend(self, side, elapsed):
        self.left[side] += self.inc - elapsed


def think(engine, position, go, timeout):
    """Sends the position and the go command; returns the lines read through
    the bestmove line and the seconds from go to it."""
    engine.send(position)
    start = engine.send(go)
    _, lines, stamp = engine.expect(r"bestmove ", timeout=timeout)
    return lines, stamp - start


def started(path, name, options=(), timeout=TIMEOUT):
    """A UCI program after its handshake, set up with its options."""
    engine = Engine(path, name=name, skip_banner=False)
    engine.send("uci")
    engine.expect(r"uciok$", timeout=timeout)
    for option, value in options:
        engine.setoption(option, value)
    return engine


def searched_nodes(lines):
    """The nodes a search reports last before its bestmove (None if it
    reports none)."""
    for line in reversed(lines):
        m = NODES.match(line)
        if m:
            return int(m.group(1))
    return None


def searched_score(lines):
    """The score a search reports last before its bestmove, from the mover's
    side, as a PGN comment writes it ("+0.35/12", "-M4/20"; None if it
    reports none)."""
    for line in reversed(lines):
        m = SCORE.match(line)
        if m:
            depth, kind, value = int(m.group(1)), m.group(2), int(m.group(3))
            if kind == "mate":
                return "%sM%d/%d" % ("+" if value > 0 else "-", abs(value), depth)
            return "%+.2f/%d" % (value / 100.0, depth)
    return None


class Player:
    """A running UCI program set up with its options; `limits` are words
    that every "go" carries besides the clocks ("nodes 1000": a fixed budget
    of work a move, which the clock can only cut)."""

    def __init__(self, path, name, options, limits=""):
        self.name = name
        self.limits = limits
        self.engine = started(path, name, options, timeout=30.0)
        self.engine.send("ucinewgame")
        self.engine.isready(timeout=30.0)

    def close(self):
        try:
            self.engine.send("quit")
            self.engine.wait(timeout=5)
        except Exception:  # the process may already be gone
            pass
        self.engine.close()


def play_game(white, black, opening, base, inc, ply_cap=PLY_CAP):
    """One game between two (path, name, options[, limits]) players from the
    opening (UCI moves from the start position), clocks BASE+INC seconds.
    Returns a record: the result ("1-0", "0-1", "1/2-1/2", or "*" when a
    program failed), why, the SAN moves, each side's clock left, longest
    move and nodes of each move searched, each move's score (searched_score,
    None for the opening's and where none was reported), and the fault of the side that
    caused a forfeit (time, illegal move, crash or hang) as ("w" or "b",
    text)."""
    players, referee = {}, None
    clock = Clock(base, inc)
    longest = {"w": 0.0, "b": 0.0}
    nodes = {"w": [], "b": []}
    scores = []  # of each move, None for the opening's
    book = opening.split()
    game = Game("position startpos", ply_cap)
    fault, side = None, "w"

    def choose(legal, fen):
        nonlocal fault, side
        side = fen.split()[1]
        if len(game.moves) < len(book):  # the opening is replayed, not played
            move = book[len(game.moves)]
            if move not in legal:
                raise RuntimeError("opening move %s is not legal" % move)
            scores.append(None)
            return move
        position = game.position()
        lines, elapsed = think(players[side].engine, position, clock.go(players[side].limits),
                               clock.left[side] + 30.0)
        longest[side] = max(longest[side], elapsed)
        searched = searched_nodes(lines)
        if searched is not None:
            nodes[side].append(searched)
        move = lines[-1].split()[1]
        if elapsed > clock.left[side]:
            own = [l for l in lines if l.startswith("info time ")]
            fault = (side, "lost on time: %.3f s with %.3f s left (its own count: %s)" % (
                elapsed, clock.left[side], own[-1].split()[2] + " ms" if own else "none"))
            return opponent_of(side), "time forfeit"
        if move not in legal:
            fault = (side, "illegal move %s after %s" % (move, position))
            return opponent_of(side), "illegal move"
        clock.spend(side, elapsed)
        scores.append(searched_score(lines))
        return move

    try:
        players = {"w": Player(*white), "b": Player(*black)}
        referee = Referee()
        winner, reason = game.play(referee, choose)
    except Exception as error:  # a crash or hang of either program ends the game
        winner, reason = None, "error"
        fault = (side, "%s: %s" % (type(error).__name__, (str(error).splitlines() or [""])[0]))
    finally:
        for p in players.values():
            p.close()
        if referee is not None:
            referee.close()
    result = {"w": "1-0", "b": "0-1", "draw": "1/2-1/2", None: "*"}[winner]
    return {"result": result, "reason": reason, "fault": fault, "opening": opening,
            "moves": game.moves, "san": game.san(), "plies": len(game.moves),
            "clock": clock.left, "longest": longest, "nodes": nodes, "scores": scores}
