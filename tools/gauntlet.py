#!/usr/bin/env python3
"""Plays rating gauntlets: every candidate against every opponent, several
games at once, each program on one thread, clocks kept from wall time and
every position refereed (the game of tools/vireolib/game.py), and writes the games as
PGN for tools/calibrate.py.

    python3 tools/gauntlet.py --candidate PLAYER ... --opponent PLAYER ...
        [--games N] [--tc BASE+INC] [--concurrency C] [--pgn FILE]
        [--engine PATH] [--seed S]

A PLAYER names a program and its options:

    vireo            the engine (--engine) at full strength
    vireo:ELO        the engine with UCI_LimitStrength at UCI_Elo ELO, a
                     Strength Seed of its own in every game
    level:N          the same at the internal level N (the unlisted option
                     Strength Level), as the calibration measures it
    sf:ELO           Debian's stockfish with UCI_LimitStrength at UCI_Elo
    sf               stockfish at full strength
    glaurung         Debian's glaurung 2.2 at full strength
    ethereal         Debian's ethereal-chess 12 at full strength
    NAME=PATH|OPTION=VALUE|...   any UCI program ("{game}" in a value
                     becomes the game's number)
    PLAYER@N         the same on a budget of N nodes a move ("go nodes N"
                     with the clocks): a player whose strength does not
                     depend on the time control as long as the clock does
                     not cut its budget, named "... nodes N" (stockfish
                     and the engine; glaurung answers "bestmove (none)"
                     under a node limit and ethereal ignores it)

Every program gets Hash 16, Threads 1, OwnBook false and Ponder false
(those it does not know it ignores), then the options of its PLAYER.
Each candidate plays N games against each opponent, from the openings in
tools/openings.txt taken in turn, each opening with both colours. The PGN
holds every game with its termination; a game that a program forfeited by
a fault (time, an illegal move, a crash or hang) says so in a "Fault" tag,
and the summary at the end counts them. "WhiteNodes" and "BlackNodes" give
the mean nodes a move each side's search reported, which shows whether the
clock cut a budget (the same player on fewer nodes at a faster control).
Each searched move carries the score its search reported last, from the
mover's side, as a comment in the usual form: {+0.35/12} (centipawns / 100
and depth), {-M4/20} (mated in 4).
"""

import argparse
import multiprocessing
import os
import sys
import time

from vireolib.engine import STOCKFISH
from vireolib.game import play_game
from vireolib.openings import FILE as OPENINGS, read_openings
from vireolib.pgn import pgn_of

TOOLS = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ENGINE = os.path.join(TOOLS, "..", "build", "release", "vireo_x64")
GLAURUNG = "/usr/games/glaurung"
ETHEREAL = "/usr/games/ethereal-chess"
COMMON = [("Hash", "16"), ("Threads", "1"), ("OwnBook", "false"), ("Ponder", "false")]


def player_of(player, engine):
    """(name, path, options, limits) of a PLAYER."""
    base, at, nodes = player.rpartition("@")
    if at and nodes.isdigit():
        name, path, options, _ = player_of(base, engine)
        return name + " nodes " + nodes, path, options, "nodes " + nodes
    return player_of_program(player, engine) + ("",)


def player_of_program(player, engine):
    """(name, path, options) of a PLAYER without a node budget."""
    kind, _, level = player.partition(":")
    if "=" in player:
        name, _, rest = player.partition("=")
        path, *options = rest.split("|")
        return name, path, [tuple(o.split("=", 1)) for o in options]
    limited = [("UCI_LimitStrength", "true"), ("UCI_Elo", level)] if level else []
    if kind == "vireo":
        seed = [("Strength Seed", "{game}")] if level else []
        return "Vireo" + (" " + level if level else ""), engine, limited + seed
    if kind == "level" and level:
        return "Vireo level " + level, engine, [
            ("UCI_LimitStrength", "true"), ("Strength Level", level), ("Strength Seed", "{game}")]
    if kind == "sf":
        return "Stockfish" + (" " + level if level else ""), STOCKFISH, limited
    if kind == "glaurung" and not level:
        return "Glaurung 2.2", GLAURUNG, []
    if kind == "ethereal" and not level:
        return "Ethereal 12", ETHEREAL, []
    raise SystemExit("gauntlet.py: unknown player %r" % player)


def schedule(candidates, opponents, games, openings, first_game):
    """The games: (number, white, black, opening), each candidate against
    each opponent in turn so that a run cut short is still balanced."""
    jobs = []
    number = first_game
    for g in range(games):
        for c in candidates:
            for o in opponents:
                opening = openings[(g // 2) % len(openings)]
                white, black = (c, o) if g % 2 == 0 else (o, c)
                jobs.append((number, white, black, opening))
                number += 1
    return jobs


def with_game(player, number):
    name, path, options, limits = player
    return (path, name, COMMON + [(k, v.replace("{game}", str(number))) for k, v in options],
            limits)


def run_job(job):
    number, white, black, opening, tc = job
    base, inc = tc
    game = play_game(with_game(white, number), with_game(black, number), opening, base, inc)
    game.update(number=number, white=white[0], black=black[0])
    return game


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--candidate", action="append", required=True)
    parser.add_argument("--opponent", action="append", required=True)
    parser.add_argument("--games", type=int, default=20, help="per candidate and opponent")
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--concurrency", type=int, default=8)
    parser.add_argument("--pgn", default="gauntlet.pgn")
    parser.add_argument("--engine", default=DEFAULT_ENGINE)
    parser.add_argument("--openings", default=OPENINGS)
    parser.add_argument("--first-game", type=int, default=0,
                        help="number of the first game (seeds and openings follow it)")
    args = parser.parse_args()
    tc = tuple(float(x) for x in args.tc.split("+"))
    candidates = [player_of(s, os.path.abspath(args.engine)) for s in args.candidate]
    opponents = [player_of(s, os.path.abspath(args.engine)) for s in args.opponent]
    jobs = [j + (tc,) for j in schedule(candidates, opponents, args.games,
                                        read_openings(args.openings), args.first_game)]
    date = time.strftime("%Y.%m.%d")
    faults, done = [], 0
    with open(args.pgn, "a") as pgn, multiprocessing.Pool(args.concurrency) as pool:
        for game in pool.imap_unordered(run_job, jobs):
            done += 1
            pgn.write(pgn_of(game, args.tc, date))
            pgn.flush()
            if game["fault"]:
                faults.append(game)
            sys.stderr.write("%d/%d %s - %s %s (%s)\n" % (
                done, len(jobs), game["white"], game["black"], game["result"], game["reason"]))
    print("%d games, %d faults" % (done, len(faults)))
    for game in faults:
        side, text = game["fault"]
        print("game %d: %s: %s" % (game["number"] + 1,
                                   game["white"] if side == "w" else game["black"], text))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
