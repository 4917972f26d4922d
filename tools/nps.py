#!/usr/bin/env python3
"""Nodes per second of UCI engines side by side, as a user sees them.

    python3 tools/nps.py ENGINE... [--movetime 4000] [--hash 64] [--runs 3]
                                   [--pin N] [--fen FEN]...

Each engine, one thread, searches each position for a fixed time
(`go movetime`), a fresh process per search; the runs alternate between the
engines so that a change in the machine's load hits them alike. The speed
of a search is the nodes per second of the last `info` line that gives
them; the result is each engine's median over its runs, per position. The
positions are the start position and Kiwipete unless --fen names others.
With --pin N every engine runs on processor N only. Any UCI engine can be
measured: Vireo's builds old and new, or another engine beside it.
"""

import argparse
import os
import statistics
import sys

from vireolib.engine import Engine

POSITIONS = {
    "start position": "startpos",
    "Kiwipete": "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
}


def search_nps(path, position, args):
    with Engine(path, name=os.path.basename(path), skip_banner=False) as engine:
        engine.send("uci")
        engine.expect(r"uciok$")
        engine.setoption("Hash", args.hash)
        engine.setoption("Threads", 1)
        engine.isready()
        search = engine.go("movetime %d" % args.movetime, "position " + position,
                           timeout=args.movetime / 1000 + 30)
        speeds = [i["nps"] for i in search.infos if "nps" in i]
        if not speeds:
            raise SystemExit("%s reported no nodes per second" % path)
        return speeds[-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engines", nargs="+")
    parser.add_argument("--movetime", type=int, default=4000)
    parser.add_argument("--hash", type=int, default=64)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pin", type=int)
    parser.add_argument("--fen", action="append", help="a position instead of the two given")
    args = parser.parse_args()
    if args.pin is not None:
        os.sched_setaffinity(0, {args.pin})
    positions = {fen: "fen " + fen for fen in args.fen} if args.fen else POSITIONS

    for name, position in positions.items():
        speeds = {path: [] for path in args.engines}
        for run in range(args.runs):
            order = args.engines if run % 2 == 0 else list(reversed(args.engines))
            for path in order:
                speeds[path].append(search_nps(path, position, args))
        print(name)
        first = statistics.median(speeds[args.engines[0]])
        for path in args.engines:
            median = statistics.median(speeds[path])
            runs = ", ".join("%.3f" % (s / 1e6) for s in speeds[path])
            print("  %-40s %.3f M nps (%s)  %.3f of the first" % (path, median / 1e6, runs,
                                                                 median / first))
        sys.stdout.flush()


if __name__ == "__main__":
    sys.exit(main())
