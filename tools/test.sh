#!/usr/bin/env bash
# Installs what the tests need, builds every tree and runs every test.
#
# Trees (under build/): release (the three deliverables, tools and all
# tests), asan (address and undefined-behaviour sanitizers), tsan (thread
# sanitizer), sse2 (the 32-bit build), windows/x64, windows/sse2 and
# windows/generic (the Windows programs, tested under Wine), arm/arm64
# (the 64-bit ARM program, tested under QEMU), web/st and web/mt (the web
# pages' engine, tested under node and in headless Chromium); the release
# program also runs in a real GUI (tools/scid_check.py). Every test case
# counts once: the last line reads "N passed, N failed", then ", N
# skipped" when a test skipped, with the skipped tests (and why) listed
# above it. A test skips only when the machine lacks something it needs
# (the referee stockfish, the reference data in ../shared beside the
# checkout, a 32-bit compiler, the MinGW-w64 cross compilers and Wine, the
# AArch64 cross compiler and QEMU, scid and Xvfb, emscripten, node, npm
# and Chromium); with CI=true such a lack is a failure that says what is
# missing.
set -u
cd "$(dirname "$0")/.."

case "${CI:-}" in
    [Tt][Rr][Uu][Ee] | 1 | [Yy][Ee][Ss]) ci=1 ;;
    *) ci=0 ;;
esac

packages="cmake make g++ googletest libgtest-dev python3 python3-numpy python3-matplotlib stockfish"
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
# The 32-bit libraries of the installed g++'s own version and the 32-bit
# kernel headers: Debian's g++-multilib, which would bring both, cannot
# stand beside a cross compiler (installing one removes the other, and the
# ARM tree needs one), g++-12-multilib and linux-libc-dev:i386 can.
add_i386_architecture() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
}
multilib_packages() {
    local major
    major=$(g++ -dumpversion 2>/dev/null | cut -d. -f1)
    echo "g++${major:+-$major}-multilib linux-libc-dev:i386"
}
if ! install_packages || ! add_i386_architecture ||
    ! packages=$(multilib_packages) install_packages; then
    # Outside CI the run goes on with what the machine has: whatever is
    # missing shows as skipped tests or failed builds.
    echo "package installation failed"
    [ $ci -eq 1 ] && exit 1
fi

jobs=$(nproc)
passed=0
failed=0
skipped=0
failures=()
skips=()

fail() { # what
    failed=$((failed + 1))
    failures+=("$1")
}

skip_or_fail() { # what, why
    if [ $ci -eq 1 ]; then
        fail "$1: missing under CI: $2"
    else
        skipped=$((skipped + 1))
        skips+=("$1: $2")
    fi
}

# With pgo=1 the tree is built as the deliverables are, optimised by the
# benchmark's profile (tools/pgo.sh).
configure_and_build() { # dir, targets ("all" for everything), cmake options...
    local dir=$1 targets=$2
    shift 2
    echo "=== build $dir"
    if [ "${pgo:-0}" -eq 1 ]; then
        : >"build/$dir.configure.log"
        bash tools/pgo.sh "build/$dir" "$targets" -DVIREO_REQUIRE_TESTS=ON "$@" \
            >"build/$dir.build.log" 2>&1
    else
        cmake -S . -B "build/$dir" -DCMAKE_BUILD_TYPE=Release -DVIREO_REQUIRE_TESTS=ON "$@" \
            >"build/$dir.configure.log" 2>&1 &&
            cmake --build "build/$dir" -j "$jobs" --target $targets >"build/$dir.build.log" 2>&1
    fi
    local rc=$?
    if [ $rc -ne 0 ]; then
        cat "build/$dir.configure.log" "build/$dir.build.log" 2>/dev/null | tail -40
        fail "build of $dir"
    fi
    return $rc
}

# "name<TAB>reason" for every test of a ctest run that skipped or lacked
# something under CI, from its log: unittest writes "... skipped 'reason'",
# GoogleTest the reason on the line after "Skipped", and a lack under CI
# reads "missing under CI: what".
reasons() { # LastTest.log
    awk '
        /^[0-9]+\/[0-9]+ Test: / { name = $3; after_skipped = 0; next }
        /^<end of output>$/ { name = ""; next }
        name == "" { next }
        after_skipped { print name "\t" $0; name = ""; next }
        /: Skipped$/ { after_skipped = 1; next }
        /^(AssertionError: )?missing under CI: / {
            sub(/^AssertionError: /, ""); print name "\t" $0; name = ""; next
        }
        match($0, / skipped \047.*\047$/) {
            print name "\t" substr($0, RSTART + 10, RLENGTH - 11); name = ""
        }' "$1" 2>/dev/null
}

# Counts the results of a ctest run, test case by test case.
count_results() { # dir, ctest log, ctest status
    local dir=$1 log=$2 rc=$3 name status expected ok=0 bad=0 skip=0
    declare -A reason=()
    while IFS=$'\t' read -r name status; do
        reason[$name]=$status
    done < <(reasons "build/$dir/Testing/Temporary/LastTest.log")
    while read -r name status; do
        case $status in
            Passed) ok=$((ok + 1)) ;;
            Skipped)
                skip=$((skip + 1))
                skips+=("$dir: $name: ${reason[$name]:-no reason given}")
                ;;
            *)
                bad=$((bad + 1))
                fail "$dir: $name ($status)${reason[$name]:+: ${reason[$name]}}"
                ;;
        esac
    done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) [. ]*(\*\*\*)?([A-Za-z]+( Run)?).*/\1 \3/p' "$log")
    passed=$((passed + ok))
    skipped=$((skipped + skip))
    expected=$(sed -nE 's/.* tests failed out of ([0-9]+)$/\1/p' "$log" | tail -1)
    if [ -z "$expected" ]; then
        fail "$dir: no test ran (ctest status $rc)"
    elif [ "$expected" -ne $((ok + bad + skip)) ]; then
        fail "$dir: $((ok + bad + skip)) results read of the $expected tests ctest ran"
    elif [ "$rc" -ne 0 ] && [ "$bad" -eq 0 ]; then
        fail "$dir: ctest ended with status $rc"
    fi
}

run_ctest() { # dir, ctest options...
    local dir=$1
    shift
    echo "=== test $dir $*"
    local log="build/$dir.ctest.log"
    (cd "build/$dir" && ctest --output-on-failure -j "$jobs" "$@") 2>&1 | tee "$log"
    count_results "$dir" "$log" "${PIPESTATUS[0]}"
}

# The test the build makes before it adds the 32-bit deliverables.
has_32bit_compiler() {
    printf '#include <thread>\nint main() { return 0; }\n' |
        "${CXX:-c++}" -m32 -x c++ - -o /dev/null >/dev/null 2>&1
}

# A tree configured before the 32-bit compiler came must have found it now.
check_32bit_programs() { # dir
    has_32bit_compiler || return 0
    [ -x "build/$1/vireo_sse2" ] && [ -x "build/$1/vireo" ] ||
        fail "$1: a 32-bit compiler is present but vireo_sse2 and vireo were not built"
}

mkdir -p build/windows build/arm build/web
if pgo=1 configure_and_build release all; then
    check_32bit_programs release
    run_ctest release
fi
# A real GUI: Debian's scid analyses with the release program under a
# virtual X server, and what it logged of the engine is checked
# (tools/scid_check.py, about 20 s); it counts as one test.
packages="scid scid-data xvfb xdotool x11-utils imagemagick openbox" install_packages ||
    echo "installing scid, Xvfb and a window manager failed"
if [ -x build/release/vireo_x64 ]; then
    python3 tools/scid_check.py --engine build/release/vireo_x64 >build/scid_check.log 2>&1
    case $? in
        0) passed=$((passed + 1)) ;;
        2) skip_or_fail "the check in scid" "$(tail -1 build/scid_check.log)" ;;
        *)
            cat build/scid_check.log
            fail "the check in scid"
            ;;
    esac
fi
if configure_and_build asan all -DVIREO_SANITIZE=address,undefined; then
    run_ctest asan -E "e2e\.test_(game|syzygy_games|stockfish_perft|perft_suite|bench|measure_tools)\."
fi
# Under the thread sanitizer: the table shared by all threads, the
# multi-threaded search end to end, stopped and quit in every state, the
# reports that read every thread's figures, and sixteen threads probing
# tablebases.
if configure_and_build tsan "trans_test search_test vireo_x64" -DVIREO_SANITIZE=thread; then
    run_ctest tsan -R "^(Trans[A-Za-z]*|SearchThreads)\.|^e2e\.test_threads\.|^e2e\.test_syzygy\.ThreadsTest\.|^e2e\.test_stop\.(QuitTest|StopInTheFirstIterationTest|RandomScriptsTest)\.|^e2e\.test_report\.FiguresTest\."
fi
if has_32bit_compiler; then
    if configure_and_build sse2 all -DVIREO_ARCH=sse2; then
        run_ctest sse2 -E "^e2e\."
    fi
else
    skip_or_fail "the sse2 tree and its unit tests" "no 32-bit compiler (apt-get install g++-multilib)"
fi

# Windows: vireo_x64.exe, vireo_sse2.exe and vireo.exe cross-built with
# MinGW-w64 (the trees of `make windows`) and tested end to end under Wine
# (tests/wine). 32-bit Wine comes from the i386 architecture.
install_windows_packages() {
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
# The Wine suite of a tree runs as one test: it counts once.
while read -r -u 3 arch exe compiler package wine_package; do
    missing=$(windows_missing "$compiler" "$package" "$wine_package")
    if [ -n "$missing" ]; then
        skip_or_fail "the Windows tests of $exe under Wine" "$missing"
    elif configure_and_build "windows/$arch" all -DVIREO_TESTS=ON \
        -DCMAKE_TOOLCHAIN_FILE="cmake/windows-$arch.cmake"; then
        run_ctest "windows/$arch"
    fi
done 3<<'EOF'
x64 vireo_x64.exe x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix wine64
sse2 vireo_sse2.exe i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix wine32:i386
generic vireo.exe i686-w64-mingw32-g++-posix g++-mingw-w64-i686-posix wine32:i386
EOF

# ARM: vireo_arm64 cross-built with Debian's AArch64 compiler (the tree of
# `make arm`); its unit tests and a pick of the end-to-end tests run it
# under QEMU's user-mode emulator (tests/qemu).
packages="g++-aarch64-linux-gnu qemu-user-static" install_packages ||
    echo "installing the AArch64 cross compiler and QEMU failed"
arm_missing() {
    command -v aarch64-linux-gnu-g++ >/dev/null ||
        { echo "aarch64-linux-gnu-g++ is not installed (package g++-aarch64-linux-gnu)"; return; }
    command -v qemu-aarch64-static >/dev/null ||
        echo "qemu-aarch64-static is not installed (package qemu-user-static)"
}
missing=$(arm_missing)
if [ -n "$missing" ]; then
    skip_or_fail "the ARM tree and its tests under QEMU" "$missing"
elif configure_and_build arm/arm64 all -DVIREO_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake; then
    run_ctest arm/arm64
fi

# The web pages' engine: the two trees of `make web` (WebAssembly built with
# Debian's emscripten, installed into build/web), the end-to-end tests that
# apply to it under node (tests/web), then both builds and the page in
# headless Chromium (tests/web/browser.test.mjs, with playwright-core from
# npm as the page's packages come). A node and npm of another source than
# Debian's serve as they are: Debian's npm cannot be installed beside them.
web_packages="emscripten chromium"
command -v node >/dev/null || web_packages+=" nodejs"
command -v npm >/dev/null || web_packages+=" npm"
packages=$web_packages install_packages || echo "installing emscripten, node, npm and Chromium failed"
# emscripten's tools need acorn, which only Debian's node finds by itself.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
web_missing() {
    command -v em++ >/dev/null || { echo "em++ is not installed (package emscripten)"; return; }
    command -v node >/dev/null || { echo "node is not installed (package nodejs)"; return; }
    command -v npm >/dev/null || echo "npm is not installed (package npm)"
}
# The browser tests count as node's test runner reports them.
run_browser_tests() {
    echo "=== test web in Chromium"
    local log=build/web.browser.log ok bad name
    node --test --test-reporter=tap tests/web/browser.test.mjs 2>&1 | tee "$log"
    ok=$(grep -c '^ok ' "$log")
    bad=$(grep -c '^not ok ' "$log")
    while read -r name; do
        skipped=$((skipped + 1))
        skips+=("web: in Chromium: $name")
        ok=$((ok - 1))
    done < <(sed -n 's/^ok [0-9]* - \(.*\) # SKIP *\(.*\)/\1: \2/p' "$log")
    passed=$((passed + ok))
    while read -r name; do
        fail "web: in Chromium: $name"
    done < <(sed -n 's/^not ok [0-9]* - //p' "$log")
    [ $((ok + bad)) -gt 0 ] || fail "web: the browser tests ran no test ($log)"
}
missing=$(web_missing)
if [ -n "$missing" ]; then
    skip_or_fail "the web trees and their tests under node and in Chromium" "$missing"
else
    web_built=1
    for build in st:OFF mt:ON; do
        if configure_and_build "web/${build%:*}" all -DVIREO_TESTS=ON -DVIREO_WEB_THREADS="${build#*:}" \
            -DCMAKE_TOOLCHAIN_FILE=cmake/web.cmake &&
            cmake --install "build/web/${build%:*}" --prefix "$PWD/build/web" >/dev/null; then
            run_ctest "web/${build%:*}"
        else
            web_built=0
        fi
    done
    if ! bash tools/web_page.sh build/web >build/web.page.log 2>&1; then
        tail -20 build/web.page.log
        fail "the page's packages from npm (build/web.page.log)"
    elif ! command -v chromium >/dev/null; then
        skip_or_fail "the browser tests" "chromium is not installed (package chromium)"
    elif [ $web_built -eq 1 ]; then
        run_browser_tests
    fi
fi

if [ ${#skips[@]} -gt 0 ]; then
    echo "skipped:"
    printf '  %s\n' "${skips[@]}"
fi
if [ ${#failures[@]} -gt 0 ]; then
    echo "failed:"
    printf '  %s\n' "${failures[@]}"
fi
summary="$passed passed, $failed failed"
[ "$skipped" -gt 0 ] && summary+=", $skipped skipped"
echo "$summary"
[ "$failed" -eq 0 ]
