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
"""

import argparse
import multiprocessing
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from engine import STOCKFISH, Engine, Referee  # noqa: E402

OPENINGS = [
    "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "position startpos moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6",
    "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6",
    "position startpos moves d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6",
    "position startpos moves c2c4 e7e5 b1c3 g8f6 g2g3 d7d5",
    "position startpos moves e2e4 e7e6 d2d4 d7d5 b1c3 f8b4",
    "position startpos moves g1f3 d7d5 g2g3 g8f6 f1g2 c7c6",
    "position startpos moves e2e4 c7c6 d2d4 d7d5 e4e5 c8f5",
]
PLY_CAP = 400


def insufficient_material(fen):
    men = [c for c in fen.split()[0] if c.isalpha() and c not in "Kk"]
    return not men or (len(men) == 1 and men[0] in "NBnb")


class Player:
    def __init__(self, path, name, options):
        self.name = name
        self.engine = Engine(path, name=name, skip_banner=False)
        self.engine.send("uci")
        self.engine.expect(r"uciok$")
        for option, value in options:
            self.engine.setoption(option, value)
        self.engine.isready()

    def close(self):
        try:
            self.engine.send("quit")
            self.engine.wait(timeout=5)
        except Exception:  # the process may already be gone
            pass
        self.engine.close()


def play_game(job):
    """One game in a process of its own, so that the games' controllers do
    not wait for each other."""
    number, args = job
    opening = OPENINGS[(number // 2) % len(OPENINGS)]
    vireo_white = number % 2 == 0
    vireo = Player(args.engine, "vireo", [("Hash", "16"), ("OwnBook", "false")] + args.option)
    opponent = Player(STOCKFISH, "stockfish", [("Hash", "16"), ("Threads", "1"),
                                               ("Skill Level", str(args.skill))])
    referee = Referee()
    players = {"w": vireo if vireo_white else opponent, "b": opponent if vireo_white else vireo}
    clock = {"w": args.base, "b": args.base}
    moves, seen = [], {}
    result, reason, fault = None, None, None
    spent = {"vireo": [], "stockfish": []}
    try:
        while result is None:
            position = opening + "".join(" " + m for m in moves)
            legal, in_check, fen = referee.examine(position)
            side = fen.split()[1]
            other = "b" if side == "w" else "w"
            key = " ".join(fen.split()[:4])
            seen[key] = seen.get(key, 0) + 1
            if not legal:
                result, reason = (other if in_check else "draw"), (
                    "checkmate" if in_check else "stalemate")
            elif seen[key] >= 3 or int(fen.split()[4]) >= 100 or insufficient_material(fen):
                result, reason = "draw", "rule"
            elif len(moves) >= PLY_CAP:
                result, reason = "draw", "move cap"
            if result is not None:
                break
            player = players[side].engine
            player.send(position)
            start = player.send("go wtime %d btime %d winc %d binc %d" % (
                max(clock["w"], 0.001) * 1000, max(clock["b"], 0.001) * 1000,
                args.inc * 1000, args.inc * 1000))
            _, lines, stamp = player.expect(r"bestmove ", timeout=clock[side] + 30.0)
            elapsed = stamp - start
            spent[players[side].name].append(elapsed)
            move = lines[-1].split()[1]
            if elapsed > clock[side]:
                result, reason = other, "time"
                if players[side] is vireo:
                    own = [l for l in lines if l.startswith("info time ")]
                    fault = "lost on time: %.3f s with %.3f s left (its own count: %s)" % (
                        elapsed, clock[side], own[-1].split()[2] + " ms" if own else "none")
                break
            if move not in legal:
                result, reason = other, "illegal move"
                if players[side] is vireo:
                    fault = "illegal move %s after %s" % (move, position)
                break
            clock[side] += args.inc - elapsed
            moves.append(move)
    except Exception as error:  # a crash or hang of either engine ends the game
        fault = "%s: %s" % (type(error).__name__, str(error).splitlines()[0])
        result, reason = "error", "error"
    finally:
        for p in (vireo, opponent):
            p.close()
        referee.close()
    vireo_side = "w" if vireo_white else "b"
    score = 0.5 if result == "draw" else (1.0 if result == vireo_side else 0.0)
    sys.stderr.write("game %3d: vireo %s, %s (%s) after %d plies, vireo's clock %.3f s\n"
                     % (number + 1, "white" if vireo_white else "black",
                        {1.0: "won", 0.5: "drew", 0.0: "lost"}[score], reason,
                        len(moves), clock[vireo_side]))
    return {"number": number, "score": score, "reason": reason, "fault": fault,
            "plies": len(moves), "vireo_left": clock[vireo_side],
            "longest": max(spent["vireo"], default=0.0)}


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
        results = pool.map(play_game, [(n, args) for n in range(args.games)], chunksize=1)

    points = sum(r["score"] for r in results)
    faults = [r for r in results if r["fault"]]
    time_losses = sum(1 for r in results if r["reason"] == "time" and r["score"] == 0.0)
    print("tc %s, %d games, %d at once, stockfish skill %d" % (
        args.tc, len(results), args.concurrency, args.skill))
    print("vireo: %+d =%d -%d, score %.1f %%" % (
        sum(1 for r in results if r["score"] == 1.0), sum(1 for r in results if r["score"] == 0.5),
        sum(1 for r in results if r["score"] == 0.0), 100.0 * points / max(len(results), 1)))
    print("vireo time losses: %d; lowest clock left %.3f s; longest move %.3f s" % (
        time_losses, min(r["vireo_left"] for r in results),
        max(r["longest"] for r in results)))
    print("opponent time losses: %d" % sum(
        1 for r in results if r["reason"] == "time" and r["score"] == 1.0))
    for r in faults:
        print("fault in game %d: %s" % (r["number"] + 1, r["fault"]))
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
