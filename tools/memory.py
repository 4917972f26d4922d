#!/usr/bin/env python3
"""The resident memory of engine programs, on Linux.

    python3 tools/memory.py PROGRAM... [--hash 128] [--threads 1 16]
                                       [--movetime 1000]

Starts each program once per thread count, sets "Hash" and "Threads", and
reads the process's resident memory from /proc after "isready" (the table
and every thread's records allocated, nothing searched) and again after a
search of the given length from the start position (the tables the search
touched resident). Two figures each time, in MB: VmRSS, everything
resident, and RssAnon, the engine's own memory without the pages of the
program file and the libraries it maps (which vary with the code that
ran); the table alone is most of them.
"""

import argparse
import sys

from vireolib.engine import Engine


def resident_mb(pid):
    """(VmRSS, RssAnon) in MB."""
    figures = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "RssAnon"):
                figures[name] = int(value.split()[0]) / 1024.0
    return figures["VmRSS"], figures["RssAnon"]


def measure(path, hash_mb, threads, movetime):
    with Engine(path, skip_banner=False) as e:
        e.setoption("Hash", hash_mb)
        e.setoption("Threads", threads)
        e.setoption("OwnBook", "false")
        e.isready()
        ready = resident_mb(e.proc.pid)
        e.go("movetime %d" % movetime, "position startpos", timeout=60 + movetime / 1000.0)
        searched = resident_mb(e.proc.pid)
        e.send("quit")
        e.wait()
    return ready, searched


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("programs", nargs="+")
    parser.add_argument("--hash", type=int, default=128)
    parser.add_argument("--threads", type=int, nargs="+", default=[1, 16])
    parser.add_argument("--movetime", type=int, default=1000)
    args = parser.parse_args()
    for path in args.programs:
        for threads in args.threads:
            ready, searched = measure(path, args.hash, threads, args.movetime)
            print("%s  Hash %d  threads %2d: after isready %7.1f MB (own %7.1f), after %d ms"
                  " %7.1f MB (own %7.1f)" % (path, args.hash, threads, ready[0], ready[1],
                                             args.movetime, searched[0], searched[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
