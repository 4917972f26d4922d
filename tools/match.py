#!/usr/bin/env python3
"""Plays games between the engine and Debian's stockfish, several at once as
a tournament manager runs them, and prints the score, the time losses and
every fault seen.

    python3 tools/match.py ENGINE [--games N] [--concurrency C]
                           [--tc BASE+INC] [--skill LEVEL] [--option NAME=VALUE]

BASE and INC are seconds (1+0.01 is a second a game and 10 ms a move). The
clocks are kept here from wall time, from writing "go" to reading
"bestmove", so the pipes and the process switches count against the
player as they do under a real controller. A third program, a separate
stockfish, referees every position: the legal moves, check, the end of the
game. Each game starts from one of a few openings, played with both
colours.

The game itself (play_game) serves any two UCI programs with their options;
tools/gauntlet.py plays its rating gauntlets with it.
"""

import argparse
import multiprocessing
import re
import sys

from vireolib.engine import STOCKFISH, Engine, Referee

OPENINGS = [
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6",
    "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6",
    "c2c4 e7e5 b1c3 g8f6 g2g3 d7d5",
    "e2e4 e7e6 d2d4 d7d5 b1c3 f8b4",
    "g1f3 d7d5 g2g3 g8f6 f1g2 c7c6",
    "e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",
]
PLY_CAP = 400
NODES = re.compile(r"^info .*\bnodes (\d+)")
SCORE = re.compile(r"^info .*\bdepth (\d+) .*\bscore (cp|mate) (-?\d+)")
PIECE_LETTERS = "NBRQK"


def insufficient_material(fen):
    men = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not men or (len(men) == 1 and men[0] in "NBnb")


def board_of(fen):
    """The FEN's placement as a map from square names ("e4") to men."""
    board = {}
    for rank, row in zip("87654321", fen.split()[0].split("/")):
        file = 0
        for c in row:
            if c.isdigit():
                file += int(c)
            else:
                board["abcdefgh"[file] + rank] = c
                file += 1
    return board


def san(fen, move, legal, gives_check, mates):
    """The move in standard algebraic notation, for the PGN, from the
    position before it (FEN and legal moves) and what it gives."""
    board = board_of(fen)
    man = board.get(move[:2], "?").upper()
    suffix = "#" if mates else ("+" if gives_check else "")
    if man == "K" and move[:2] in ("e1", "e8") and move[2] in "gc" and move[3] == move[1]:
        return ("O-O" if move[2] == "g" else "O-O-O") + suffix
    capture = move[2:4] in board or (man == "P" and move[0] != move[2])
    if man == "P":
        text = (move[0] + "x" if capture else "") + move[2:4]
        return text + ("=" + move[4].upper() if len(move) > 4 else "") + suffix
    rivals = [m for m in legal if m != move and m[2:4] == move[2:4]
              and board.get(m[:2], "?").upper() == man]
    origin = ""
    if rivals:
        if all(m[0] != move[0] for m in rivals):
            origin = move[0]
        elif all(m[1] != move[1] for m in rivals):
            origin = move[1]
        else:
            origin = move[:2]
    return man + origin + ("x" if capture else "") + move[2:4] + suffix


class Player:
    """A running UCI program set up with its options; `limits` are words
    that every "go" carries besides the clocks ("nodes 1000": a fixed budget
    of work a move, which the clock can only cut)."""

    def __init__(self, path, name, options, limits=""):
        self.name = name
        self.limits = limits
        self.engine = Engine(path, name=name, skip_banner=False)
        self.engine.send("uci")
        self.engine.expect(r"uciok$", timeout=30.0)
        for option, value in options:
            self.engine.setoption(option, value)
        self.engine.send("ucinewgame")
        self.engine.isready(timeout=30.0)

    def close(self):
        try:
            self.engine.send("quit")
            self.engine.wait(timeout=5)
        except Exception:  # the process may already be gone
            pass
        self.engine.close()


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
    clock = {"w": base, "b": base}
    longest = {"w": 0.0, "b": 0.0}
    nodes = {"w": [], "b": []}
    scores = []  # of each move, None for the opening's
    book, moves, sans, seen = opening.split(), [], [], {}
    winner, reason, fault = None, None, None
    side = "w"
    try:
        players = {"w": Player(*white), "b": Player(*black)}
        referee = Referee()
        last = None  # (fen, legal, move) of the move before the position now
        while True:
            position = "position startpos" + (" moves " + " ".join(moves) if moves else "")
            legal, in_check, fen = referee.examine(position)
            if last is not None:
                sans.append(san(last[0], last[2], last[1], in_check, in_check and not legal))
            side = fen.split()[1]
            other = "b" if side == "w" else "w"
            key = " ".join(fen.split()[:4])
            seen[key] = seen.get(key, 0) + 1
            if not legal:
                winner, reason = (other, "checkmate") if in_check else ("draw", "stalemate")
            elif seen[key] >= 3:
                winner, reason = "draw", "repetition"
            elif int(fen.split()[4]) >= 100:
                winner, reason = "draw", "fifty moves"
            elif insufficient_material(fen):
                winner, reason = "draw", "insufficient material"
            elif len(moves) >= ply_cap:
                winner, reason = "draw", "move cap"
            if winner is not None:
                break
            if len(moves) < len(book):  # the opening is replayed, not played
                if book[len(moves)] not in legal:
                    raise RuntimeError("opening move %s is not legal" % book[len(moves)])
                last = (fen, legal, book[len(moves)])
                moves.append(last[2])
                scores.append(None)
                continue
            engine = players[side].engine
            engine.send(position)
            clocks = "wtime %d btime %d winc %d binc %d" % (
                max(clock["w"], 0.001) * 1000, max(clock["b"], 0.001) * 1000,
                inc * 1000, inc * 1000)
            start = engine.send(" ".join(w for w in ("go", players[side].limits, clocks) if w))
            _, lines, stamp = engine.expect(r"bestmove ", timeout=clock[side] + 30.0)
            elapsed = stamp - start
            longest[side] = max(longest[side], elapsed)
            searched = searched_nodes(lines)
            if searched is not None:
                nodes[side].append(searched)
            move = lines[-1].split()[1]
            if elapsed > clock[side]:
                own = [l for l in lines if l.startswith("info time ")]
                winner, reason = other, "time forfeit"
                fault = (side, "lost on time: %.3f s with %.3f s left (its own count: %s)" % (
                    elapsed, clock[side], own[-1].split()[2] + " ms" if own else "none"))
                break
            if move not in legal:
                winner, reason = other, "illegal move"
                fault = (side, "illegal move %s after %s" % (move, position))
                break
            clock[side] += inc - elapsed
            last = (fen, legal, move)
            moves.append(move)
            scores.append(searched_score(lines))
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
            "moves": moves, "san": sans, "plies": len(moves), "clock": clock,
            "longest": longest, "nodes": nodes, "scores": scores}


def match_game(job):
    """One game of the match in a process of its own, so that the games'
    controllers do not wait for each other."""
    number, args = job
    opening = OPENINGS[(number // 2) % len(OPENINGS)]
    vireo = (args.engine, "vireo", [("Hash", "16"), ("OwnBook", "false")] + args.option)
    opponent = (STOCKFISH, "stockfish", [("Hash", "16"), ("Threads", "1"),
                                         ("Skill Level", str(args.skill))])
    vireo_white = number % 2 == 0
    game = play_game(vireo if vireo_white else opponent, opponent if vireo_white else vireo,
                     opening, args.base, args.inc)
    vireo_side = "w" if vireo_white else "b"
    score = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5, "*": 0.0}[game["result"]]
    score = score if vireo_white else 1.0 - score
    if game["result"] == "*":
        score = 0.0
    fault = game["fault"][1] if game["fault"] and game["fault"][0] == vireo_side else None
    if game["result"] == "*" and not fault:
        fault = "game broken off: " + game["fault"][1]
    sys.stderr.write("game %3d: vireo %s, %s (%s) after %d plies, vireo's clock %.3f s\n"
                     % (number + 1, "white" if vireo_white else "black",
                        {1.0: "won", 0.5: "drew", 0.0: "lost"}[score], game["reason"],
                        game["plies"], game["clock"][vireo_side]))
    return {"number": number, "score": score, "reason": game["reason"], "fault": fault,
            "plies": game["plies"], "vireo_left": game["clock"][vireo_side],
            "longest": game["longest"][vireo_side]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--games", type=int, default=20)
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("--tc", default="1+0.01")
    parser.add_argument("--skill", type=int, default=3)
    parser.add_argument("--option", action="append", default=[],
                        type=lambda text: tuple(text.split("=", 1)))
    args = parser.parse_args()
    args.base, args.inc = (float(x) for x in args.tc.split("+"))

    with multiprocessing.Pool(args.concurrency) as pool:
        results = pool.map(match_game, [(n, args) for n in range(args.games)], chunksize=1)

    points = sum(r["score"] for r in results)
    faults = [r for r in results if r["fault"]]
    time_losses = sum(1 for r in results if r["reason"] == "time forfeit" and r["score"] == 0.0)
    print("tc %s, %d games, %d at once, stockfish skill %d" % (
        args.tc, len(results), args.concurrency, args.skill))
    print("vireo: %+d =%d -%d, score %.1f %%" % (
        sum(1 for r in results if r["score"] == 1.0), sum(1 for r in results if r["score"] == 0.5),
        sum(1 for r in results if r["score"] == 0.0), 100.0 * points / max(len(results), 1)))
    print("vireo time losses: %d; lowest clock left %.3f s; longest move %.3f s" % (
        time_losses, min(r["vireo_left"] for r in results),
        max(r["longest"] for r in results)))
    print("opponent time losses: %d" % sum(
        1 for r in results if r["reason"] == "time forfeit" and r["score"] == 1.0))
    for r in faults:
        print("fault in game %d: %s" % (r["number"] + 1, r["fault"]))
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
