#!/usr/bin/env bash
# Builds a tree with profile-guided optimisation: its deliverables are built
# instrumented and run on the benchmark, which writes their profile beside
# their objects, then the tree is built again with the compiler guided by
# that profile. The profile changes how the code is laid out and which
# paths are optimised, never a result: the benchmark's node count is the
# same. With a compiler other than GCC the tree gets the plain build.
# Usage: bash tools/pgo.sh TREE "TARGET..." [cmake options...]
set -eu
cd "$(dirname "$0")/.."
tree=$1
targets=$2
shift 2
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release -DVIREO_PGO=generate "$@"
# A profile left by an earlier training would be added to.
find "$tree" -name '*.gcda' -delete
rm -f "$tree/vireo_x64" "$tree/vireo_sse2" "$tree/vireo"
cmake --build "$tree" -j "$jobs" --target vireo_programs
for program in vireo_x64 vireo_sse2 vireo; do
    if [ -x "$tree/$program" ]; then
        echo "training $program"
        "$tree/$program" bench >/dev/null
    fi
done
cmake -S . -B "$tree" -DVIREO_PGO=use
# shellcheck disable=SC2086 # the targets are a list
cmake --build "$tree" -j "$jobs" --target $targets
