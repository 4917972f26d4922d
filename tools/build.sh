#!/usr/bin/env bash
# Builds the given targets in build/release (configuring it if need be):
# quietly when the build works, with its whole output when it does not.
# Usage: bash tools/build.sh TARGET...
set -u
cd "$(dirname "$0")/.."
mkdir -p build
log=build/release.targets.log
if ! { cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release &&
    cmake --build build/release -j "$(nproc)" --target "$@"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "the build of $* failed (output above, also in $log)" >&2
    exit 1
fi
