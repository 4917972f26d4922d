#!/usr/bin/env python3
"""Thread scaling of engine programs: speed by thread count, and how the
node counts of a fixed-depth search with several threads spread.

    python3 tools/threads.py PROGRAM... [--threads 1 4 8] [--movetime 5000]
                                        [--rounds 3] [--hash 128]
                                        [--pin 0-7] [--side-by-side]
    python3 tools/threads.py PROGRAM... --spread [--threads 4] [--depth 12]
                                        [--runs 10]

Speed: each round searches a few positions for the given time with each
thread count, on a fresh table, the programs taking turns; the result is
each program's median nodes per second (the closing report's) at each
count, and with one thread among the counts its scaling: the speed with N
threads over N times the speed with one. With --pin CPUS (a list such as
0-7 or 0,2,4) every engine runs on those processors only. With
--side-by-side each round also runs, for each count N above one, N
one-thread engines at once, each on a processor of its own (--pin's, which
it needs): their summed speed is N times one thread's as the machine gives
it when N processors are busy (its clock, its shared cache and memory),
with nothing shared but the machine; what the N-thread engine falls short
of it is what its threads cost one another.

Spread: the same fixed-depth search, repeated on a fresh table, the
programs taking turns; with several threads its node count varies from run
to run, and the median, quartiles and range say how. The machine's other
load shows in both: use medians, and compare programs measured side by
side.
"""

import argparse
import os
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


def parse_cpus(text):
    """The processors of a list such as "0-7" or "0,2,4-6"."""
    cpus = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        cpus.extend(range(int(first), int(last or first) + 1))
    return cpus


def pinned(cpus):
    """Runs the engines started from now on the processors `cpus`: a child
    takes the affinity of the thread that starts it."""
    os.sched_setaffinity(0, set(cpus))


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


def side_by_side_round(path, hash_mb, count, cpus, movetime):
    """The summed nodes per second of `count` one-thread engines searching
    at once, each on one of `cpus`, over the positions."""
    engines = []
    for cpu in cpus[:count]:
        pinned([cpu])
        engines.append(start(path, hash_mb, 1))
    pinned(cpus)
    speed = 0.0
    try:
        nodes = [0] * count
        millis = [0] * count
        for position in POSITIONS:
            begun = []
            for e in engines:
                e.send("ucinewgame", position)
                begun.append(e.send("go movetime %d" % movetime))
            for i, e in enumerate(engines):
                final = closing(e.finish(begun[i], timeout=60 + movetime / 1000))
                nodes[i] += final["nodes"]
                millis[i] += final["time"]
        speed = sum(n * 1000.0 / max(m, 1) for n, m in zip(nodes, millis))
    finally:
        for e in engines:
            e.send("quit")
            e.wait()
            e.close()
    return speed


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


def report(speeds, path, key, label):
    """One line of the result: the median speed, its range, and its share
    of N times one thread's (and, for N threads, of N engines side by
    side), where those were measured."""
    values = speeds[(path, key)]
    median = statistics.median(values)
    line = "%s  %s: median %9.0f nps (%.0f..%.0f)" % (path, label, median, min(values),
                                                     max(values))
    threads = abs(key)
    if (path, 1) in speeds and threads > 1:
        line += ", %.3f of %d x 1 thread" % (median / (threads * statistics.median(
            speeds[(path, 1)])), threads)
    if key > 1 and (path, -key) in speeds:
        line += ", %.3f of side by side" % (median / statistics.median(speeds[(path, -key)]))
    print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--threads", type=int, nargs="+")
    parser.add_argument("--movetime", type=int, default=5000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--hash", type=int, default=128)
    parser.add_argument("--pin", type=parse_cpus, metavar="CPUS",
                        help="run the engines on these processors only, e.g. 0-7")
    parser.add_argument("--side-by-side", action="store_true",
                        help="also run N one-thread engines at once for each count N")
    parser.add_argument("--spread", action="store_true")
    parser.add_argument("--depth", type=int, default=12)
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    if args.pin:
        pinned(args.pin)
    if args.side_by_side and not args.pin:
        parser.error("--side-by-side needs --pin: one processor for each engine")

    if args.spread:
        for threads in args.threads or [4]:
            all_counts = spread(args.programs, args.hash, threads, args.depth, args.runs)
            for path, counts in zip(args.programs, all_counts):
                q = statistics.quantiles(counts, n=4)
                print("%s  %d threads, depth %d, %d runs: median %d, quartiles %d..%d, range %d..%d"
                      % (path, threads, args.depth, len(counts), statistics.median(counts), q[0],
                         q[2], min(counts), max(counts)))
        return 0

    counts = args.threads or [1, 4, 8]
    if args.side_by_side and max(counts) > len(args.pin):
        parser.error("--side-by-side needs a processor of --pin for each engine")
    speeds = {}
    for round_number in range(args.rounds):
        for threads in counts:
            order = args.programs if round_number % 2 == 0 else list(reversed(args.programs))
            for path in order:
                nps = speed_round(path, args.hash, threads, args.movetime)
                speeds.setdefault((path, threads), []).append(nps)
                sys.stderr.write("round %d, %d threads, %s: %.0f nps\n" % (
                    round_number + 1, threads, path, nps))
                if args.side_by_side and threads > 1:
                    nps = side_by_side_round(path, args.hash, threads, args.pin, args.movetime)
                    speeds.setdefault((path, -threads), []).append(nps)
                    sys.stderr.write("round %d, %d x 1 thread side by side, %s: %.0f nps\n" % (
                        round_number + 1, threads, path, nps))
    for threads in counts:
        for path in args.programs:
            report(speeds, path, threads, "%2d threads" % threads)
            if (path, -threads) in speeds:
                report(speeds, path, -threads, "%2d x 1 side by side" % threads)
    return 0


if __name__ == "__main__":
    sys.exit(main())
