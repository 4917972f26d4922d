#!/usr/bin/env bash
# Builds a tree with profile-guided optimisation: its deliverables are built
# instrumented and run on the benchmark, which writes their profile beside
# their objects, then the tree is built again with the compiler guided by
# that profile. The profile changes how the code is laid out and which
# paths are optimised, never a result: the benchmark's node count is the
# same. With a compiler other than GCC the tree gets the plain build.
#
# A tree whose profile was made from the same sources, compiler and
# settings is not trained again: its programs are only brought up to date
# (a second run of the README's commands takes seconds, not a rebuild).
# Usage: bash tools/pgo.sh TREE "TARGET..." [cmake options...]
set -eu
cd "$(dirname "$0")/.."
tree=$1
targets=$2
shift 2
jobs=$(nproc 2>/dev/null || echo 2)

# What the profile depends on: the engine's sources and build files, the
# compiler, and the tree's settings and probes but those of its tests (a
# 32-bit compiler found since the last training adds two programs to train).
fingerprint() {
    local compiler
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$tree/CMakeCache.txt")
    {
        "${compiler:-c++}" --version 2>/dev/null | head -1
        grep -E '^(VIREO_|CMAKE_CXX_FLAGS|CMAKE_BUILD_TYPE:|CMAKE_CXX_COMPILER:)' "$tree/CMakeCache.txt" |
            grep -vE '^VIREO_(PGO|TESTS|REQUIRE_TESTS|GTEST[^:]*):'
        find . \( -path ./build -o -path ./.git -o -path ./tests -o -path ./docs \) -prune -o \
            -type f \( -name '*.cpp' -o -name '*.h' -o -name CMakeLists.txt -o -name '*.cmake' \
            -o -name pgo.sh \) -print | LC_ALL=C sort | xargs sha256sum
    } | sha256sum | cut -d' ' -f1
}

# Configured first as it stands, so that the probes are answered afresh.
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release "$@"
stamp=$(fingerprint)
if [ "$(cat "$tree/pgo.stamp" 2>/dev/null)" = "$stamp" ] &&
    grep -qx 'VIREO_PGO:STRING=use' "$tree/CMakeCache.txt"; then
    echo "the profile of $tree is up to date: not trained again"
    # shellcheck disable=SC2086 # the targets are a list
    cmake --build "$tree" -j "$jobs" --target $targets
    exit 0
fi
rm -f "$tree/pgo.stamp"

cmake -S . -B "$tree" -DVIREO_PGO=generate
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
echo "$stamp" >"$tree/pgo.stamp"
