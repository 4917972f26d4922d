#!/usr/bin/env bash
# Move generator speed: perft of the start position to depth 6 and of a
# tactical middlegame to depth 5, with the speed of each. A benchmark, not a
# test: the figures depend on the machine and what else it is doing.
set -eu
cd "$(dirname "$0")/.."
perft=${VIREO_PERFT:-build/release/tools/vireo_perft}
[ -x "$perft" ] || bash tools/build.sh vireo_perft
run() { # fen depth
    printf '%s depth %s: ' "$1" "$2"
    "$perft" --time "$1" "$2" 2>&1 >/dev/null
}
run "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" 6
run "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 5
