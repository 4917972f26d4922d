#!/usr/bin/env python3
"""Thread scaling of engine programs: speed by thread count, and how the
node counts of a fixed-depth search with several threads spread.

    python3 tools/threads.py PROGRAM... [--threads 1 4 8] [--movetime 5000]
                                        [--rounds 3] [--hash 128]
    python3 tools/threads.py PROGRAM... --spread [--threads 4] [--depth 12]
                                        [--runs 10]

Speed: each round searches a few positions for the given time with each
thread count, on a fresh table, the programs taking turns; the result is
each program's median nodes per second (the closing report's) at each
count. Spread: the same fixed-depth search, repeated on a fresh table, the
programs taking turns; with several threads its node count varies from
run to run, and the median, quartiles and range say how. The machine's other load shows in
both: use medians, and compare programs measured side by side.
"""

import argparse
import statistics
import sys

from vireolib.engine import Engine

POSITIONS = [
    "position startpos",
    "position fen r1bq1rk1/ppp1nppp/4n3/3p3Q/3P4/1BP1B3/PP1N2PP/R4RK1 w - - 1 16",
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "position fen 8/pp2r1k1/2p1p3/3pP2p/1P1P1P1P/P5KR/8/8 w - - 0 1",
]


def closing(search):
    finals = [i for i in search.infos if set(i) == {"time", "nodes", "nps", "cpuload"}]
    return finals[-1]


def start(path, hash_mb, threads):
    e = Engine(path, skip_banner=False)
    e.setoption("Hash", hash_mb)
    e.setoption("Threads", threads)
    e.setoption("OwnBook", "false")
    e.isready()
    return e


def speed_round(path, hash_mb, threads, movetime):
    """Nodes per second of one program at one thread count, over the
    positions."""
    nodes = millis = 0
    with start(path, hash_mb, threads) as e:
        for position in POSITIONS:
            e.send("ucinewgame")
            final = closing(e.go("movetime %d" % movetime, position, timeout=60 + movetime / 1000))
            nodes += final["nodes"]
            millis += final["time"]
        e.send("quit")
        e.wait()
    return nodes * 1000.0 / max(millis, 1)


def spread(paths, hash_mb, threads, depth, runs):
    """The node counts of each program's runs, the programs taking turns."""
    engines = [start(path, hash_mb, threads) for path in paths]
    counts = [[] for _ in paths]
    for run in range(runs):
        order = range(len(paths)) if run % 2 == 0 else reversed(range(len(paths)))
        for i in order:
            engines[i].send("ucinewgame")
            search = engines[i].go("depth %d" % depth, POSITIONS[1], timeout=600)
            counts[i].append(closing(search)["nodes"])
    for e in engines:
        e.send("quit")
        e.wait()
        e.close()
    return counts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--threads", type=int, nargs="+")
    parser.add_argument("--movetime", type=int, default=5000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--hash", type=int, default=128)
    parser.add_argument("--spread", action="store_true")
    parser.add_argument("--depth", type=int, default=12)
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()

    if args.spread:
        for threads in args.threads or [4]:
            all_counts = spread(args.programs, args.hash, threads, args.depth, args.runs)
            for path, counts in zip(args.programs, all_counts):
                q = statistics.quantiles(counts, n=4)
                print("%s  %d threads, depth %d, %d runs: median %d, quartiles %d..%d, range %d..%d"
                      % (path, threads, args.depth, len(counts), statistics.median(counts), q[0],
                         q[2], min(counts), max(counts)))
        return 0

    speeds = {}
    for round_number in range(args.rounds):
        for threads in args.threads or [1, 4, 8]:
            order = args.programs if round_number % 2 == 0 else list(reversed(args.programs))
            for path in order:
                nps = speed_round(path, args.hash, threads, args.movetime)
                speeds.setdefault((path, threads), []).append(nps)
                sys.stderr.write("round %d, %d threads, %s: %.0f nps\n" % (
                    round_number + 1, threads, path, nps))
    for threads in args.threads or [1, 4, 8]:
        for path in args.programs:
            values = speeds[(path, threads)]
            print("%s  %2d threads: median %9.0f nps (%.0f..%.0f)" % (
                path, threads, statistics.median(values), min(values), max(values)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
