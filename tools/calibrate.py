#!/usr/bin/env python3
"""Rates the players of PGN files on one scale and fits the engine's
strength curve from the ratings of its internal levels.

    python3 tools/calibrate.py FILE.pgn ... [--tc BASE+INC] [--anchors FILE]
                               [--nominal] [--anchor NAME=ELO] [--curve]

The ratings are the maximum-likelihood fit of the logistic (Bradley-Terry)
model on the Elo scale: the expected score of A against B is
1 / (1 + 10^((R_B - R_A) / 400)), a draw counting half a win. Anchors keep
their given ratings and pin the scale; every other player is fitted. The
anchors are those of --anchors (tools/anchors.txt: the rated engines and the
stockfish levels as measured on the scale, "NAME = RATING" a line), or with
--nominal every "Stockfish ELO" player (stockfish at UCI_LimitStrength and
UCI_Elo ELO) at its nominal ELO; --anchor adds or overrides one, and with
--anchors none only those given count. The error bars are 95 % intervals
(1.96 standard errors) from the curvature of the likelihood, the anchors
taken as exact; with draws counted as half points they are slightly wide.

--as [FILE:]PLAYER=NAME counts a player's games (in FILE alone, by its
name without folders, when given) as another's: a confirming run's "Vireo
ELO" as the internal level that ELO played there, so that its games join
the curve's ("--as 'confirm3.pgn:Vireo 1600=Vireo level 1949'"); a NAME of
"-" leaves the player's games out.

--curve reads the players named "Vireo level N" as the engine's internal
level N (tools/gauntlet.py's level:N, the option Strength Level), draws the
curve through their ratings (or fits a weighted least-squares polynomial in
the level, --degree N), and prints the curve table for search/strength.cpp: the
internal level that plays at each UCI_Elo value.

Only the games of the time control --tc are counted when it is given. Every
game whose PGN carries a "Fault" tag (a time loss, an illegal move, a crash
or a hang, see tools/gauntlet.py) is listed and counted.
"""

import argparse
import math
import os
import re
import sys

from vireolib.pgn import read_games
from vireolib.rating import SCORES, fit, rising, solve, tally

TOOLS = os.path.dirname(os.path.abspath(__file__))


def rename_players(games, renames):
    """Applies --as: "[FILE:]PLAYER=NAME", in the games of FILE alone when
    it is given."""
    for rename in renames:
        source, _, name = rename.partition("=")
        file, _, player = source.rpartition(":")
        for g in games:
            if file and g["File"] != file:
                continue
            for side in ("White", "Black"):
                if g[side] == player:
                    g[side] = name


def read_anchors(path):
    anchors = {}
    with open(path) as f:
        for line in f:
            line = line.split("#")[0].strip()
            if line:
                name, _, rating = line.rpartition("=")
                anchors[name.strip()] = float(rating)
    return anchors


def nominal_anchors(players):
    anchors = {}
    for p in players:
        m = re.match(r"Stockfish (\d+)$", p)
        if m:
            anchors[p] = float(m.group(1))
    return anchors


def interpolated_curve(points, low, high, step):
    """The curve through the levels' ratings themselves (pooled where they
    fall), straight between neighbours and beyond the ends."""
    points = rising(points)
    if len(points) < 2:
        print("\nthe ratings do not rise with the level: play more games")
        return
    print("\ncurve (UCI_Elo, level), through the levels %s:" % ", ".join(
        "%.0f (%.0f)" % (x, y) for x, y, _ in points))
    for elo in range(low, high + 1, step):
        i = 1
        while i < len(points) - 1 and points[i][1] < elo:
            i += 1
        (x0, y0, _), (x1, y1, _) = points[i - 1], points[i]
        level = x0 + (elo - y0) * (x1 - x0) / (y1 - y0)
        flag = "" if points[0][1] <= elo <= points[-1][1] else "  (outside the levels measured)"
        print("    %d: level %d%s" % (elo, round(level), flag))
    print("\nStrengthCurve (search/strength.cpp), the measured points:")
    for x, y, _ in points:
        print("    {%d, %d}," % (round(y), round(x)))


def curve(rating, error, low, high, step, degree):
    """The weighted least-squares polynomial in the internal level through
    the levels' ratings, and the level of each UCI_Elo value from low to high
    (the polynomial must rise over the levels measured)."""
    points = []
    for p, r in rating.items():
        m = re.match(r"Vireo level (\d+)$", p)
        if m and error[p] > 0.0:
            points.append((float(m.group(1)), r, (error[p] / 1.96) ** -2))
    if degree == 0:
        return interpolated_curve(sorted(points), low, high, step)
    if len(points) <= degree:
        raise SystemExit("calibrate.py: --curve needs the ratings of %d internal levels"
                         % (degree + 1))
    centre = sum(x for x, _, _ in points) / len(points)
    powers = lambda x: [((x - centre) / 1000.0) ** k for k in range(degree + 1)]
    normal = [[sum(w * powers(x)[i] * powers(x)[j] for x, _, w in points)
               for j in range(degree + 1)] for i in range(degree + 1)]
    right = [sum(w * y * powers(x)[i] for x, y, w in points) for i in range(degree + 1)]
    coefficients = solve(normal, right)
    line = lambda x: sum(c * t for c, t in zip(coefficients, powers(x)))
    print("\nfit (degree %d):" % degree)
    for x, y, w in sorted(points):
        print("  level %4.0f: rated %4.0f +-%3.0f, fit %4.0f, residual %+4.0f" % (
            x, y, 1.96 / math.sqrt(w), line(x), y - line(x)))
    lowest, highest = min(x for x, _, _ in points), max(x for x, _, _ in points)
    grid = [lowest + (highest - lowest) * i / 1000.0 for i in range(1001)]
    if any(line(b) <= line(a) for a, b in zip(grid, grid[1:])):
        print("the fit does not rise over the levels measured: play more games")
        return
    print("\ncurve (UCI_Elo, level), fitted from levels %.0f to %.0f:" % (lowest, highest))
    for elo in range(low, high + 1, step):
        a, b = lowest - 400.0, highest + 400.0
        for _ in range(60):
            mid = (a + b) / 2
            a, b = (mid, b) if line(mid) < elo else (a, mid)
        flag = "" if lowest <= a <= highest else "  (outside the levels measured)"
        print("    {%d, %d},%s" % (elo, round(a), flag))


def self_play(white, black):
    """Two levels of one program. A player on a budget of nodes ("... nodes
    N") searches at full strength, not at a level: its games against the
    same program's levels are rated like any other program's."""
    node_budget = " nodes " in white or " nodes " in black
    return white.split()[0] == black.split()[0] and not node_budget


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pgn", nargs="+")
    parser.add_argument("--tc")
    parser.add_argument("--anchors", default=os.path.join(TOOLS, "anchors.txt"))
    parser.add_argument("--nominal", action="store_true")
    parser.add_argument("--anchor", action="append", default=[])
    parser.add_argument("--no-self-play", action="store_true",
                        help="leave out games between two levels of one program")
    parser.add_argument("--write-anchors", metavar="FILE",
                        help="write the fitted ratings of every other program's player as anchors")
    parser.add_argument("--as", dest="renames", action="append", default=[],
                        metavar="[FILE:]PLAYER=NAME",
                        help="count PLAYER's games (of FILE alone if given) as NAME's, "
                        "or leave them out when NAME is -")
    parser.add_argument("--curve", action="store_true")
    parser.add_argument("--curve-range", default="1350:2500:50")
    parser.add_argument("--degree", type=int, default=0,
                        help="of the curve's polynomial; 0 draws it through the levels' ratings")
    args = parser.parse_args()

    games = read_games(args.pgn)
    rename_players(games, args.renames)
    games = [g for g in games if "-" not in (g["White"], g["Black"])]
    if args.tc:
        games = [g for g in games if g.get("TimeControl") == args.tc]
    if args.no_self_play:
        games = [g for g in games if not self_play(g["White"], g["Black"])]
    pairs, record = tally(games)
    if args.nominal:
        anchors = nominal_anchors(record)
    else:
        anchors = {} if args.anchors == "none" else read_anchors(args.anchors)
    for a in args.anchor:
        name, _, elo = a.rpartition("=")
        anchors[name] = float(elo)
    anchors = {p: r for p, r in anchors.items() if p in record}
    if not anchors:
        raise SystemExit("calibrate.py: no anchor among the players")
    rating, error = fit(pairs, anchors)

    print("%d games%s; anchors: %s" % (len(games), " at " + args.tc if args.tc else "",
                                       ", ".join("%s %.0f" % a for a in sorted(anchors.items()))))
    print("%-18s %6s %6s %7s %6s  %s" % ("player", "games", "score", "rating", "95%", "opponents"))
    for p in sorted(record, key=lambda p: -rating[p]):
        points, n, opponents = record[p]
        print("%-18s %6d %5.1f%% %7.0f %6s  %s" % (
            p, n, 100.0 * points / n, rating[p], "anchor" if p in anchors else "%.0f" % error[p],
            ", ".join(sorted(opponents))))
    faults = [g for g in games if "Fault" in g]
    unfinished = [g for g in games if g.get("Result") not in SCORES]
    print("\nfaults: %d (time losses %d, illegal moves %d, crashes or hangs %d); unfinished games %d"
          % (len(faults), sum(1 for g in faults if g.get("Termination") == "time forfeit"),
             sum(1 for g in faults if g.get("Termination") == "illegal move"),
             sum(1 for g in faults if g.get("Termination") == "error"), len(unfinished)))
    for g in faults:
        print("  round %s, %s - %s: %s" % (g.get("Round"), g["White"], g["Black"], g["Fault"]))
    if args.write_anchors:
        with open(args.write_anchors, "w") as f:
            f.write("# The anchors' ratings on one scale, fixed by the fit of tools/calibration.sh\n"
                    "# (its fit phase); every player but the engine's own levels.\n")
            for p in sorted(record, key=lambda p: rating[p]):
                if not p.startswith("Vireo"):
                    f.write("%s = %.0f\n" % (p, rating[p]))
    if args.curve:
        low, high, step = (int(x) for x in args.curve_range.split(":"))
        curve(rating, error, low, high, step, args.degree)


if __name__ == "__main__":
    sys.exit(main())
