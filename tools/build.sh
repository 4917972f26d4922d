#!/usr/bin/env bash
# Builds the given targets in build/release, optimised by the profile of
# the benchmark (tools/pgo.sh): quietly when the build works, with its whole
# output when it does not.
# Usage: bash tools/build.sh TARGET...
set -u
cd "$(dirname "$0")/.."
mkdir -p build
log=build/release.targets.log
if ! bash tools/pgo.sh build/release "$*" >"$log" 2>&1; then
    cat "$log" >&2
    echo "the build of $* failed (output above, also in $log)" >&2
    exit 1
fi
