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
bash tools/build.sh vireo_x64
exec build/release/vireo_x64
