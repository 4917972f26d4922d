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
colours. The game is the library's (tools/vireolib/game.py), which
tools/gauntlet.py plays its rating gauntlets with.
"""

import argparse
import multiprocessing
import sys

from vireolib.engine import STOCKFISH
from vireolib.game import play_game
from vireolib.openings import MATCH


def match_game(job):
    """One game of the match in a process of its own, so that the games'
    controllers do not wait for each other."""
    number, args = job
    opening = MATCH[(number // 2) % len(MATCH)]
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
