#!/usr/bin/env bash
# Installs the compiler and CMake if they are missing, builds the engine and
# starts it: type UCI commands ("uci", "position startpos", "go depth 10",
# "quit") or let a GUI start build/release/vireo_x64 itself.
set -eu
cd "$(dirname "$0")/.."
missing=()
for p in cmake make g++; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Quiet when the build works; its whole output when it does not.
mkdir -p build
log=build/run.log
if ! { cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release &&
    cmake --build build/release -j "$(nproc)" --target vireo_x64; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed (output above, also in $log)" >&2
    exit 1
fi
exec build/release/vireo_x64
