#!/usr/bin/env python3
"""Compares the search speed of two engine programs on a shared, noisy
machine.

    python3 tools/speed.py A B [--runs 5] [--long-depth 17] [--long-hash 64]
                                [--positions TOOL] [--skip-long] [--skip-bench]
                                [--pin N]

Each round runs A and B on the same fixed-depth searches: the benchmark
(its 32 positions at depth 10, a fresh 16 MB table for each, book off) and a
long search from the start position with a larger table, where table misses
dominate as they do in games. Both go through the protocol, so any build of
the engine can be measured, old or new. Speed is nodes over the search time
the engine itself reports, by the wall clock ("wall") and by the processor
time the search took ("cpu", the wall time times the reported cpuload): on
a loaded machine the second leaves out the time the engine was not running.
The rounds alternate A B, B A, ... so that a change in the machine's load
hits both alike; the result is each one's median nodes per second over the
rounds, and the ratio A/B round by round with its median and range. Both
searches are one-threaded and fixed in depth, so the node counts of the
two programs must agree whenever their searches are the same tree; a
difference is reported. With --pin N both programs run on processor N only,
so that neither gains from landing on a quieter or faster one.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
from vireolib.engine import Engine


def bench_positions(tool):
    out = subprocess.run([tool, "-l"], capture_output=True, text=True, check=True)
    return out.stdout.splitlines()


def final_figures(search):
    """(nodes, wall milliseconds, processor milliseconds) of the closing
    statistics line; its cpuload is the processor's share in per mille."""
    finals = [i for i in search.infos if set(i) == {"time", "nodes", "nps", "cpuload"}]
    last = finals[-1]
    return last["nodes"], last["time"], last["time"] * last["cpuload"] / 1000.0


def run_searches(path, jobs, hash_mb):
    """Runs (position, go arguments) pairs, each on a fresh table; returns
    the total nodes, wall seconds and processor seconds."""
    nodes = wall = cpu = 0
    with Engine(path, skip_banner=False) as e:
        e.setoption("Hash", hash_mb)
        e.setoption("OwnBook", "false")
        e.isready()
        for position, args in jobs:
            e.send("ucinewgame")
            search = e.go(args, position, timeout=3600)
            n, w, c = final_figures(search)
            nodes += n
            wall += w
            cpu += c
        e.send("quit")
        e.wait()
    return nodes, wall / 1000.0, cpu / 1000.0


def measure(path, name, args, positions):
    if name == "bench":
        jobs = [("position fen " + fen, "depth 10") for fen in positions]
        return run_searches(path, jobs, 16)
    return run_searches(path, [("position startpos", "depth %d" % args.long_depth)],
                        args.long_hash)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--long-depth", type=int, default=17)
    parser.add_argument("--long-hash", type=int, default=64)
    parser.add_argument("--positions", default=os.path.join(
        HERE, "..", "build", "release", "tools", "vireo_bench"),
        help="a bench tool whose -l lists the benchmark positions")
    parser.add_argument("--skip-long", action="store_true")
    parser.add_argument("--skip-bench", action="store_true")
    parser.add_argument("--pin", type=int, metavar="N",
                        help="run both programs on processor N only")
    args = parser.parse_args()
    if args.pin is not None:
        # The engines started from here inherit the affinity.
        os.sched_setaffinity(0, {args.pin})

    positions = bench_positions(args.positions)
    tests = [t for t, skip in (("bench", args.skip_bench), ("long", args.skip_long)) if not skip]
    clocks = ("wall", "cpu")
    speed = {(t, c, p): [] for t in tests for c in clocks for p in "ab"}
    nodes = {}
    for run in range(args.runs):
        for test in tests:
            # A B, then B A: whichever runs second in a round (after the
            # other has warmed or loaded the machine) alternates too.
            pair = [("a", args.a), ("b", args.b)]
            for label, path in pair if run % 2 == 0 else reversed(pair):
                n, wall, cpu = measure(path, test, args, positions)
                speed[(test, "wall", label)].append(n / wall)
                speed[(test, "cpu", label)].append(n / cpu)
                nodes.setdefault((test, label), set()).add(n)
            sys.stderr.write("run %d %s: A %.0f nps, B %.0f nps\n" % (
                run + 1, test, speed[(test, "wall", "a")][-1], speed[(test, "wall", "b")][-1]))

    sys.stderr.flush()
    status = 0
    for test in tests:
        for clock in clocks:
            a, b = speed[(test, clock, "a")], speed[(test, clock, "b")]
            ratios = [x / y for x, y in zip(a, b)]
            print("%-5s %-4s A median %8.0f nps (%.0f..%.0f)   B median %8.0f nps (%.0f..%.0f)" % (
                test, clock, statistics.median(a), min(a), max(a), statistics.median(b), min(b),
                max(b)))
            print("           A/B per round: %s   median %.3f (%.3f..%.3f)" % (
                " ".join("%.3f" % r for r in ratios), statistics.median(ratios), min(ratios),
                max(ratios)))
        na, nb = nodes[(test, "a")], nodes[(test, "b")]
        if na != nb or len(na) != 1:
            print("           node counts differ: A %s, B %s" % (sorted(na), sorted(nb)))
            status = 1
        else:
            print("           nodes %d, the same for both" % na.pop())
    return status


if __name__ == "__main__":
    sys.exit(main())
