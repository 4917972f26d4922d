#!/usr/bin/env bash
# Installs what the tests need, builds every tree and runs every test.
#
# Trees (under build/): release (the three deliverables, tools and all
# tests), asan (address and undefined-behaviour sanitizers), tsan (thread
# sanitizer), sse2 (the 32-bit build) and windows/x64, windows/sse2 and
# windows/generic (the Windows programs, tested under Wine). The last line
# sums up all runs: "N passed, N failed".
set -u
cd "$(dirname "$0")/.."

packages="cmake make g++ g++-multilib googletest libgtest-dev python3 stockfish"
install_packages() {
    local missing=()
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq || true
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
install_packages || { echo "package installation failed"; exit 1; }

jobs=$(nproc)
passed=0
failed=0
status=0

configure_and_build() { # dir, targets ("all" for everything), cmake options...
    local dir=$1 targets=$2
    shift 2
    echo "=== build $dir"
    cmake -S . -B "build/$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"build/$dir.configure.log" 2>&1 &&
        cmake --build "build/$dir" -j "$jobs" --target $targets >"build/$dir.build.log" 2>&1
    local rc=$?
    if [ $rc -ne 0 ]; then
        cat "build/$dir.configure.log" "build/$dir.build.log" | tail -40
        echo "build of $dir failed"
        failed=$((failed + 1))
        status=1
    fi
    return $rc
}

run_ctest() { # dir, ctest options...
    local dir=$1
    shift
    echo "=== test $dir $*"
    local log="build/$dir.ctest.log"
    (cd "build/$dir" && ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    local line
    line=$(grep -E "tests passed, [0-9]+ tests failed out of [0-9]+" "$log" | tail -1)
    if [ -n "$line" ]; then
        local total fails
        total=$(echo "$line" | sed -E 's/.* out of ([0-9]+).*/\1/')
        fails=$(echo "$line" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
        passed=$((passed + total - fails))
        failed=$((failed + fails))
    elif [ "$rc" -ne 0 ]; then
        failed=$((failed + 1))
    fi
    [ "$rc" -ne 0 ] && status=1
    return 0
}

mkdir -p build/windows
if configure_and_build release all -DVIREO_TESTS=ON; then run_ctest release; fi
if configure_and_build asan all -DVIREO_TESTS=ON -DVIREO_SANITIZE=address,undefined; then
    run_ctest asan -E "e2e\.test_(game|stockfish_perft|perft_suite|bench)"
fi
# Under the thread sanitizer: the table shared by all threads and the
# multi-threaded search end to end.
if configure_and_build tsan "trans_test vireo_x64" -DVIREO_TESTS=ON -DVIREO_SANITIZE=thread; then
    run_ctest tsan -R "Trans|e2e\.test_threads"
fi
if configure_and_build sse2 all -DVIREO_TESTS=ON -DVIREO_ARCH=sse2; then
    run_ctest sse2 -E "e2e\."
fi

# Windows: vireo_x64.exe, vireo_sse2.exe and vireo.exe cross-built with
# MinGW-w64 (the trees of `make windows`) and tested end to end under Wine
# (tests/wine). 32-bit Wine comes from the i386 architecture.
install_windows_packages() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
    packages="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386" \
        install_packages
}
windows_missing() { # compiler, its package, Wine's package: what a tree lacks
    command -v "$1" >/dev/null || { echo "$1 is not installed (package $2)"; return; }
    command -v wine >/dev/null || { echo "wine is not installed (package wine)"; return; }
    dpkg-query -W -f='${Status}' "$3" 2>/dev/null | grep -q "ok installed" ||
        echo "Wine cannot run it (package $3 is not installed)"
}
install_windows_packages || echo "installing the MinGW-w64 cross compilers and Wine failed"
while read -r -u 3 arch exe compiler package wine_package; do
    missing=$(windows_missing "$compiler" "$package" "$wine_package")
    if [ -n "$missing" ]; then
        echo "=== skipped: the Windows tests of $exe under Wine: $missing"
    elif configure_and_build "windows/$arch" all -DVIREO_TESTS=ON \
        -DCMAKE_TOOLCHAIN_FILE="cmake/windows-$arch.cmake"; then
        run_ctest "windows/$arch"
    fi
done 3<<'EOF'
x64 vireo_x64.exe x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix wine64
sse2 vireo_sse2.exe i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix wine32:i386
generic vireo.exe i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix wine32:i386
EOF

echo "$passed passed, $failed failed"
exit $status
