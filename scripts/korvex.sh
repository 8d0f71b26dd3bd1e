#!/bin/bash
# Set-up, build, run and test for a Debian bookworm machine.
#   scripts/korvex.sh run [ARGS]   install what is missing, build, start the emulator
#   scripts/korvex.sh test         install what is missing, build, run every test
#   scripts/korvex.sh web          install what is missing, build the browser page
# All three are idempotent and quick when nothing changed.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

# install_packages LIST WHAT: the Debian packages of scripts/LIST that are
# missing, without the ones they merely recommend. One line says what is
# installed and why; apt's own output goes to a log file, named when apt
# fails and removed when it succeeds.
install_packages() {
    local list=$1 what=$2 missing=() pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done < "$ROOT/scripts/$list"
    ((${#missing[@]})) || return 0
    local sudo=() log
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    log=$(mktemp "${TMPDIR:-/tmp}/korvex-apt-XXXXXX.log")
    local count="${#missing[@]} packages"
    ((${#missing[@]} == 1)) && count="1 package"
    echo "Installing $count for $what…"
    if ! { "${sudo[@]}" apt-get update -q && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q \
        --no-install-recommends "${missing[@]}"; } > "$log" 2>&1 < /dev/null; then
        tail -5 "$log" >&2
        echo "Installing ${missing[*]} failed; apt's output is in $log" >&2
        return 1
    fi
    rm -f "$log"
}

# build DIR [cmake options...]
build() {
    local dir=$1; shift
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" > /dev/null
    cmake --build "$ROOT/$dir" -j "$JOBS"
}

# fuzz_one TARGET SECONDS: one fuzzer from its seeds; its log is kept.
fuzz_one() {
    local target=$1 seconds=$2
    local dir="$ROOT/build-fuzz" name corpus
    name=$(basename "$target")
    corpus="$ROOT/fuzz/corpus/${name#fuzz_}"
    # A fresh corpus each run, so every machine starts from the same seeds.
    rm -rf "$dir/corpus/$name"
    mkdir -p "$dir/corpus/$name"
    local seeds=() options=()
    [[ -d "$corpus" ]] && seeds=("$corpus")
    # Programs longer than the seeds, up to 1 KB, from the start.
    [[ "$name" == fuzz_z80_execute ]] && options=(-max_len=1024 -len_control=0)
    "$target" -seed=1 -max_total_time="$seconds" -print_final_stats=0 "${options[@]}" -artifact_prefix="$dir/$name-" \
        "$dir/corpus/$name" "${seeds[@]}" > "$dir/$name.log" 2>&1
}

# The page as WebAssembly in build-web/web, and the core tests that run
# under Node. Debian's emcc finds acorn through NODE_PATH when the node on
# the PATH is not Debian's; the code it writes needs Node's fetch turned off.
build_web() {
    install_packages packages-web.txt "the browser page"
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    emcmake cmake -S "$ROOT" -B "$ROOT/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKORVEX_DESKTOP=OFF -DKORVEX_BENCH=OFF -DKORVEX_TESTS=ON \
        "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" > /dev/null
    cmake --build "$ROOT/build-web" -j "$JOBS" "$@"
}

run_browser_tests() {
    build_web
    (cd "$ROOT/build-web" && ctest --output-on-failure -j "$JOBS")
    (cd "$ROOT/tests/browser" && npm ci --no-audit --no-fund --loglevel=error)
    node "$ROOT/tests/browser/browser_test.mjs" "$ROOT/build-web/web"
}

run_fuzzers() {
    # A fixed seed makes every run explore the same inputs, so a run that was
    # clean here is clean on a slower machine too (it only gets less far).
    # The fuzzers are single-threaded: one per core at a time.
    local seconds=${KORVEX_FUZZ_SECONDS:-30}
    local dir="$ROOT/build-fuzz"
    shopt -s nullglob
    local targets=() pids=() failed=0
    for target in "$dir"/fuzz/fuzz_*; do
        [[ -x "$target" ]] && targets+=("$target")
    done
    local k
    for ((k = 0; k < ${#targets[@]}; k += JOBS)); do
        pids=()
        local batch=("${targets[@]:k:JOBS}") t
        for t in "${batch[@]}"; do
            echo "Fuzzing $(basename "$t") for ${seconds}s"
            fuzz_one "$t" "$seconds" & pids+=($!)
        done
        local i
        for i in "${!pids[@]}"; do
            if ! wait "${pids[$i]}"; then
                local name
                name=$(basename "${batch[$i]}")
                tail -40 "$dir/$name.log"
                echo "$name failed; the failing input is in $dir ($name-crash-* or $name-leak-*)."
                failed=1
            fi
        done
        ((failed == 0)) || return 1
    done
}

# run_without_display RUNNER [ARGS]: the headless runner in place of the
# window. With no arguments the machine boots and its screen is printed; any
# arguments go to the runner, which prints the screen too when they ask for
# no output of their own.
run_without_display() {
    local runner=$1 status=0
    shift
    echo "No display: running the machine without a window (korvex-headless; see its --help)."
    if (($# == 0)); then
        # Until BASIC's prompt; a ROM of the user's that never shows it runs
        # the runner's 10 emulated seconds, and its screen is shown as well.
        local screen
        screen=$("$runner" --until-text 'Ok' --screen-text) || status=$?
        ((status == 1)) && status=0
        printf '%s\n' "$screen"  # the rows left blank below it dropped
    else
        local extra=(--screen-text) arg
        for arg in "$@"; do
            case $arg in
                --screen-text | --screenshot* | --save-snapshot* | --dump-ram* | --audio* | --trace* | \
                    --printer* | --sd-new* | --sd-list* | --help | --version) extra=() ;;
            esac
        done
        "$runner" "$@" "${extra[@]}" || status=$?
    fi
    echo "To open the window, run the same command in a desktop session (DISPLAY or WAYLAND_DISPLAY set)."
    return "$status"
}

main() {
    case "${1:-}" in
        run)
            shift
            install_packages packages.txt "the desktop build"
            build build-release -DCMAKE_BUILD_TYPE=Release -DKORVEX_TESTS=OFF -DKORVEX_BENCH=OFF
            if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
                run_without_display "$ROOT/build-release/headless/korvex-headless" "$@"
                return
            fi
            exec "$ROOT/build-release/desktop/korvex" "$@"
            ;;
        test)
            install_packages packages.txt "the desktop build and its tests"
            build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
            (cd "$ROOT/build" && ctest --output-on-failure -j "$JOBS")
            build build-asan -DCMAKE_BUILD_TYPE=Debug -DKORVEX_SANITIZE=ON -DKORVEX_BENCH=OFF
            (cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$ROOT/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
                ctest --output-on-failure -j "$JOBS")
            build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
                -DKORVEX_FUZZ=ON -DKORVEX_TESTS=OFF -DKORVEX_BENCH=OFF -DKORVEX_DESKTOP=OFF
            run_fuzzers
            run_browser_tests
            echo "All test stages passed."
            ;;
        web)
            build_web --target korvex_web korvex_web_page
            echo "The page is in build-web/web. Serve it with:"
            echo "    python3 -m http.server -d build-web/web"
            echo "and open http://localhost:8000/ in a browser."
            ;;
        *)
            echo "usage: $0 run [ARGS] | test | web" >&2
            exit 2
            ;;
    esac
}

# Sourced (by its tests), it only defines the functions.
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    main "$@"
fi
