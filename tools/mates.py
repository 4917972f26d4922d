#!/usr/bin/env python3
"""Runs a UCI engine over mate problems and counts what its final scores
claim.

    python3 tools/mates.py ENGINE EPD [--nodes 1000000] [--hash 16]
                           [--jobs 4] [--prover PROGRAM] [--prover-nodes N]
                           [--verbose]

Each line of the EPD is a position with its `bm #N`: the length of the best
mate, negative when the side to move is the one mated. The engine searches
each position from a fresh start (one thread, the given table size, its book
off where it has one) with `go nodes`, and its last score before `bestmove`
is its claim: an exact mate, or a bound on the side of the mate (at least a
mate for the side to move, at most one against it). A claim of mate is
counted as

- found: a mate for the side of the label, no shorter than the best one;
- best: that mate is the best one (the label's length);
- false: a mate for the other side, or shorter than the label: no such mate
  exists if the label is right.

Every false claim is then put to the mate prover (vireo_mate_prove, built
with the tools), an exhaustive search that trusts only the move generator:
"refuted" when it shows that no mate of the claimed length exists,
"unresolved" when its node limit came first, "PROVEN" when the claim holds
and the label is wrong. The engine's searches run in parallel, at most
--jobs at once (4 by default: the machine is shared).
"""

import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
from vireolib.engine import Engine

LABEL = re.compile(r"\bbm #(-?\d+)")
SCORE = re.compile(r"\bscore (cp|mate) (-?\d+)( lowerbound| upperbound)?")
MULTIPV = re.compile(r"\bmultipv (\d+)")
TIMEOUT = 600.0


def read_epd(path):
    """(fen, label) for every line with a mate label."""
    positions = []
    with open(path) as epd:
        for line in epd:
            match = LABEL.search(line)
            if match:
                fields = line.split()[:4]
                positions.append((" ".join(fields) + " 0 1", int(match.group(1))))
    return positions


def final_score(lines):
    """The last score of the first principal variation: ("mate", n, bound),
    ("cp", n, bound) or None; the bound is "", "lowerbound" or
    "upperbound"."""
    score = None
    for line in lines:
        if not line.startswith("info"):
            continue
        multipv = MULTIPV.search(line)
        match = SCORE.search(line)
        if match and (multipv is None or multipv.group(1) == "1"):
            score = (match.group(1), int(match.group(2)), (match.group(3) or "").strip())
    return score


def search(engine_path, fen, nodes, hash_mb):
    """The engine's final score on one position, with its nodes and time."""
    with Engine(engine_path, name=os.path.basename(engine_path), skip_banner=False) as engine:
        options = [l.split(" type ")[0][len("option name "):]
                   for l in engine.uci() if l.startswith("option name ")]
        engine.setoption("Hash", hash_mb)
        engine.setoption("Threads", 1)
        if "OwnBook" in options:
            engine.setoption("OwnBook", "false")
        engine.isready()
        engine.send("position fen " + fen)
        start = time.monotonic()
        engine.send("go nodes %d" % nodes)
        _, lines, _ = engine.expect(r"bestmove\b", TIMEOUT)
        return final_score(lines), time.monotonic() - start


def claimed_mate(score):
    """The mate a final score claims (negative: the side to move is mated),
    or None. A bound claims one only on its own side: at least a mate for
    the side to move, at most a mate against it; "mate -1 lowerbound" says
    nothing (the first root move searched was mated, the others not yet
    searched)."""
    if score is None or score[0] != "mate":
        return None
    _, n, bound = score
    if bound == "lowerbound" and n < 0 or bound == "upperbound" and n > 0:
        return None
    return n


def judge(label, claim):
    """"found", "best", "false" or None (no mate claimed) for one claim."""
    if claim is None:
        return None
    if claim == 0 or (claim > 0) != (label > 0) or abs(claim) < abs(label):
        return "false"
    return "best" if claim == label else "found"


def prove(prover, fen, claim, limit):
    """What the prover says of a claim of mate (negative: the side to move
    is mated): "refuted", "unresolved" or "PROVEN"."""
    args = [prover, "--nodes", str(limit)]
    if claim < 0:
        args.append("--mated")
    out = subprocess.run(args + [fen, str(abs(claim))], capture_output=True, text=True,
                         check=True).stdout.split()
    return {"none": "refuted", "unknown": "unresolved", "mate": "PROVEN"}[out[0]]


def run_one(args, fen, label):
    score, seconds = search(args.engine, fen, args.nodes, args.hash)
    claim = claimed_mate(score)
    verdict = judge(label, claim)
    proof = None
    if verdict == "false" and args.prover:
        proof = prove(args.prover, fen, claim, args.prover_nodes)
    return fen, label, score, verdict, proof, seconds


def default_prover():
    for tree in ("release", "debug"):
        path = os.path.join(HERE, "..", "build", tree, "tools", "vireo_mate_prove")
        if os.access(path, os.X_OK):
            return path
    return ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("epd")
    parser.add_argument("--nodes", type=int, default=1000000)
    parser.add_argument("--hash", type=int, default=16)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--prover", default=default_prover(),
                        help="the mate prover (default: build/release/tools/vireo_mate_prove)")
    parser.add_argument("--prover-nodes", type=int, default=50000000)
    parser.add_argument("--verbose", action="store_true", help="a line for every position")
    args = parser.parse_args()

    positions = read_epd(args.epd)
    counts = {"found": 0, "best": 0, "false": 0}
    proofs = {"refuted": 0, "unresolved": 0, "PROVEN": 0}
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        jobs = [pool.submit(run_one, args, fen, label) for fen, label in positions]
        for job in jobs:
            fen, label, score, verdict, proof, seconds = job.result()
            if verdict in ("found", "best"):
                counts["found"] += 1
            if verdict in ("best", "false"):
                counts[verdict] += 1
            if proof:
                proofs[proof] += 1
            if args.verbose or verdict == "false":
                claim = ("%s %d %s" % score).strip() if score else "none"
                print("%-8s %-10s bm #%-4d %-11s %5.1fs  %s" % (
                    verdict or "-", proof or "", label, claim, seconds, fen), flush=True)
    print("%s: %d positions at %d nodes, %.0f s: %d mates found, %d best, %d false"
          % (os.path.basename(args.engine), len(positions), args.nodes,
             time.monotonic() - started, counts["found"], counts["best"], counts["false"]))
    if counts["false"]:
        if args.prover:
            print("false claims by the prover: %d refuted, %d unresolved, %d proven"
                  % (proofs["refuted"], proofs["unresolved"], proofs["PROVEN"]))
        else:
            print("no prover: the false claims are judged by their labels only")
    return 1 if counts["false"] else 0


if __name__ == "__main__":
    sys.exit(main())
