#!/usr/bin/env python3
"""Runs the perft tool over the positions of perft.epd and compares counts.

By default each position is counted at every depth whose expected count is
at most 5 000 000; with --full at every depth of the file. Prints one line
per wrong count and a summary; exits with status 0 when every count
matches, 1 otherwise.

The tool is taken from the first argument or from the environment variable
VIREO_PERFT; it is run as `vireo_perft FEN DEPTH` and prints the count on its
last line.
"""

import argparse
import concurrent.futures
import os
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
DEFAULT_EPD = HERE.parent / "data" / "perft.epd"
DEFAULT_LIMIT = 5_000_000


def parse_epd(path):
    """Returns [(fen, {depth: count})] from lines 'FEN ;D1 20 ;D2 400 ...'."""
    cases = []
    for number, line in enumerate(pathlib.Path(path).read_text().splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        fields = [field.strip() for field in line.split(";")]
        counts = {}
        for field in fields[1:]:
            if not field:
                continue
            name, value = field.split()
            if not name.startswith("D"):
                raise ValueError(f"{path}:{number}: unexpected field {field!r}")
            counts[int(name[1:])] = int(value)
        cases.append((fields[0], counts))
    return cases


def run_perft(perft, fen, depth, timeout):
    """The count printed by the tool, or an error text."""
    try:
        result = subprocess.run([perft, fen, str(depth)], capture_output=True, text=True,
                                timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, f"timed out after {timeout} s"
    lines = result.stdout.split()
    if result.returncode != 0:
        return None, f"exit status {result.returncode}: {result.stderr.strip()}"
    if not lines or not lines[-1].isdigit():
        return None, f"no count in output {result.stdout.strip()!r}"
    return int(lines[-1]), None


def select(cases, full, limit):
    """The (fen, depth, expected) triples to run."""
    tasks = []
    for fen, counts in cases:
        for depth in sorted(counts):
            if full or counts[depth] <= limit:
                tasks.append((fen, depth, counts[depth]))
    return tasks


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("perft", nargs="?", default=os.environ.get("VIREO_PERFT"),
                        help="path of the perft tool (default: $VIREO_PERFT)")
    parser.add_argument("--full", action="store_true", help="every depth of the file")
    parser.add_argument("--limit", type=int, default=DEFAULT_LIMIT,
                        help="largest count run without --full (default %(default)s)")
    parser.add_argument("--epd", default=str(DEFAULT_EPD), help="position file")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1),
                        help="tool runs at once")
    parser.add_argument("--timeout", type=float, default=600.0,
                        help="seconds allowed for one run")
    args = parser.parse_args(argv)
    if not args.perft:
        parser.error("no perft tool given (argument or VIREO_PERFT)")
    if not os.access(args.perft, os.X_OK):
        print(f"perft tool not executable: {args.perft}")
        return 1

    cases = parse_epd(args.epd)
    tasks = select(cases, args.full, args.limit)
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(run_perft, args.perft, fen, depth, args.timeout)
                   for fen, depth, _ in tasks]
        for (fen, depth, expected), future in zip(tasks, futures):
            count, error = future.result()
            if error is not None:
                failures += 1
                print(f"FAIL {fen} depth {depth}: {error}")
            elif count != expected:
                failures += 1
                print(f"FAIL {fen} depth {depth}: expected {expected}, got {count}")
    print(f"perft suite: {len(cases)} positions, {len(tasks)} counts, "
          f"{len(tasks) - failures} passed, {failures} failed")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
