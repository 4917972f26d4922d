#!/usr/bin/env python3
"""The search's speed in tablebase positions with the test tables and
without them: for each position of tools/syzygy_games.py, one thread, a
fixed depth, a fresh 16 MB table, the nodes, the time, the nodes per
second and the tablebase hits; then the medians over the positions and
rounds. A figure, not a test: run it on a quiet machine if there is one.

    python3 tools/syzygy_speed.py ENGINE [--depth 14] [--rounds 3]
"""

import argparse
import statistics
import sys

from vireolib.engine import Engine
from vireolib.tablebase import DRAWN, TABLES, WON, require_tables


def measure(path, fen, depth, tables):
    with Engine(path, skip_banner=False) as engine:
        for name, value in (("Hash", "16"), ("OwnBook", "false")):
            engine.setoption(name, value)
        if tables:
            engine.setoption("SyzygyPath", TABLES)
        engine.isready()
        search = engine.go("depth %d" % depth, position="position fen " + fen, timeout=600)
        engine.send("quit")
        engine.wait()
    final = [i for i in search.infos if "nps" in i and "time" in i][-1]
    return final["nodes"], search.elapsed, final.get("tbhits", 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--depth", type=int, default=14)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    require_tables()
    speeds = {True: [], False: []}
    times = {True: [], False: []}
    for name, _, fen in WON + DRAWN:
        for _ in range(args.rounds):
            for tables in (False, True):
                nodes, elapsed, hits = measure(args.engine, fen, args.depth, tables)
                speeds[tables].append(nodes / elapsed)
                times[tables].append(elapsed)
                print("%-7s %-40s %-7s %9d nodes %7.3f s %8.0f nps %8d tbhits" % (
                    name, fen, "tables" if tables else "none", nodes, elapsed,
                    nodes / elapsed, hits))
    for tables in (False, True):
        print("%s: median %.0f nps, median time to depth %d %.3f s" % (
            "with tables" if tables else "without tables", statistics.median(speeds[tables]),
            args.depth, statistics.median(times[tables])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
