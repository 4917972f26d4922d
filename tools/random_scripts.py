#!/usr/bin/env python3
"""Random controller scripts against the engine, to find inputs that leave it
running or break it.

Each script runs in a fresh engine process and is what a careless or hostile
controller might send: uci, isready and ucinewgame; setoption for any option
the engine lists (and a few it does not) with any value, in range, past it,
negative, enormous or not a number at all; positions from good and bad FENs
with good and bad moves; go with any mix of limits, including infinite and
ponder; stop and ponderhit at random; lines of garbage; pauses that let
searches get under way. Every script ends with "stop" and the end of the
engine's input (its standard input closed): the engine must then end by
itself.

A run is judged by how the process ended:
  exit 0      ended by itself, status 0
  fatal       status 1 with a one-line message on standard error (a bad FEN
              and a go keyword without its number are fatal by design)
  crash       any other status or a signal, or a sanitizer report
  hang        still running --grace seconds after the end of input (killed)

The scripts are made from --seed and their number, so that any of them can
be run again alone (--replay N prints script N and runs it). Failing scripts
are written to --save (a folder) as files that `engine < file` replays. The
last line reads "N scripts: N exit 0, N fatal, N crash, N hang"; the exit
status is 1 when any run crashed or hung.

    python3 tools/random_scripts.py build/release/vireo_x64 --scripts 20000 --jobs 6
"""

import argparse
import collections
import concurrent.futures
import os
import sys
import time

from vireolib.scripts import list_options, make_script, script_text, try_script


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine")
    parser.add_argument("--scripts", type=int, default=1000)
    parser.add_argument("--jobs", type=int, default=6, help="engines at once (default 6)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--first", type=int, default=0, help="number of the first script")
    parser.add_argument("--grace", type=float, default=10.0,
                        help="seconds an engine may take to end after its input (default 10)")
    parser.add_argument("--save", help="folder for the failing scripts")
    parser.add_argument("--replay", type=int, help="print and run this script alone")
    args = parser.parse_args()

    options = list_options(args.engine)
    if args.replay is not None:
        script = make_script(args.seed, args.replay, options)
        sys.stdout.write(script_text(script))
        print("->", try_script(args.engine, script, args.grace))
        return 0

    counts = collections.Counter()
    fatals = collections.Counter()
    slowest = 0.0
    failures = []
    started = time.monotonic()
    numbers = range(args.first, args.first + args.scripts)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        jobs = {pool.submit(try_script, args.engine, make_script(args.seed, n, options),
                            args.grace): n for n in numbers}
        for done, job in enumerate(concurrent.futures.as_completed(jobs), 1):
            n = jobs[job]
            outcome, took, errors = job.result()
            counts[outcome] += 1
            if took is not None:
                slowest = max(slowest, took)
            if outcome == "fatal":
                fatals[errors.split("(")[0]] += 1
            if outcome in ("crash", "hang"):
                failures.append(n)
                print("script %d: %s %s" % (n, outcome, errors[:500]), flush=True)
                if args.save:
                    os.makedirs(args.save, exist_ok=True)
                    path = os.path.join(args.save, "script-%d.txt" % n)
                    with open(path, "w", encoding="latin-1") as f:
                        f.write(script_text(make_script(args.seed, n, options)))
            if done % 1000 == 0:
                print("%d scripts, %.0f s" % (done, time.monotonic() - started), flush=True)
    print("fatal messages: %s" % dict(fatals))
    print("slowest end after the input: %.2f s; %.0f s in all" % (slowest,
                                                                  time.monotonic() - started))
    print("%d scripts: %d exit 0, %d fatal, %d crash, %d hang"
          % (args.scripts, counts["exit 0"], counts["fatal"], counts["crash"], counts["hang"]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
