#!/usr/bin/env python3
"""Games from tablebase positions: the engine, with the test tables, against
Debian's stockfish without them, a fixed time a move each, every move
refereed by a third program. From a won position the engine must mate
before the fifty-move rule or a threefold repetition; from a drawn one it
must not lose. Prints each game and the figures.

    python3 tools/syzygy_games.py ENGINE [--movetime MS] [--concurrency C]
                                  [--positions won|drawn|all] [--repeat N]
                                  [--no-tables]

--no-tables plays the same games with the engine's tables off, for
comparison.

The tables are ../shared/data/syzygy beside the checkout.
"""

import argparse
import multiprocessing
import sys

from vireolib.tablebase import DRAWN, WON, play_from, require_tables, start_players

def play(job):
    engine_path, (name, dtz, fen), expected, movetime, tables = job
    engine, opponent, referee = start_players(engine_path, tables)
    try:
        result, plies, moves = play_from(fen, engine, opponent, referee, movetime, movetime)
    except Exception as error:  # a crash or hang ends the game as a fault
        result, plies, moves = "%s: %s" % (type(error).__name__, error), 0, []
    finally:
        for player in (engine, opponent):
            player.send("quit")
            player.wait()
            player.close()
        referee.close()
    held = ("mate", "stalemate", "threefold", "fifty-move rule", "insufficient material")
    good = result == "mate" if expected == "won" else result in held
    return {"name": name, "dtz": dtz, "fen": fen, "expected": expected, "result": result,
            "plies": plies, "good": good, "moves": moves}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--movetime", type=int, default=200)
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("--positions", choices=("won", "drawn", "all"), default="all")
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--no-tables", action="store_true")
    args = parser.parse_args()
    require_tables()
    jobs = []
    if args.positions in ("won", "all"):
        jobs += [(args.engine, p, "won", args.movetime, not args.no_tables) for p in WON]
    if args.positions in ("drawn", "all"):
        jobs += [(args.engine, p, "drawn", args.movetime, not args.no_tables) for p in DRAWN]
    jobs *= args.repeat
    with multiprocessing.Pool(args.concurrency) as pool:
        results = pool.map(play, jobs, chunksize=1)
    for r in results:
        print("%-7s DTZ %3d %-6s %-24s after %3d plies  %s" % (
            r["name"], r["dtz"], r["expected"], r["result"], r["plies"], r["fen"]))
    won = [r for r in results if r["expected"] == "won"]
    drawn = [r for r in results if r["expected"] == "drawn"]
    if won:
        mates = [r for r in won if r["good"]]
        print("won positions: %d of %d mated, %.1f plies on average" % (
            len(mates), len(won), sum(r["plies"] for r in mates) / max(len(mates), 1)))
    if drawn:
        print("drawn positions: %d of %d held" % (sum(r["good"] for r in drawn), len(drawn)))
    bad = [r for r in results if not r["good"]]
    print("%d failures" % len(bad))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
