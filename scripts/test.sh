#!/usr/bin/env bash
# Sets everything up, builds, and runs every test through CTest (desktop tests start their own
# headless X session). Exits non-zero when anything fails. Arguments go to every ctest call.
#   TOVRIK_BUILD_DIR=<folder>            the build (default build/)
#   TOVRIK_SANITIZE_BUILD_DIR=<folder>   the sanitizer build (default build-asan/)
#   TOVRIK_SANITIZE=0                    skips the sanitizer build and its tests
#   TOVRIK_SANITIZE_DESKTOP=0            leaves the sanitized desktop tests out
#   TOVRIK_HEAVY_TESTS=1                 installs and runs the LibreOffice, Firefox and KWrite
#                                        desktop tests too (scripts/packages-heavy.txt)
#   TOVRIK_FUZZ_SECONDS=<n>              seconds per fuzzer in the short fuzz run (default 5; 0 skips it)
#   CI=true                              builds quickly: no optimisation, no debug information, unity
# and, read by the scripts it calls: TOVRIK_BUILD_TYPE (the build's CMake build type, scripts/build.sh),
# TOVRIK_FUZZ_BUILD_DIR (default build-fuzz/, scripts/fuzz.sh), TOVRIK_EXTRA_PACKAGES (more Debian
# packages to install, scripts/setup.sh).
# Each stage prints one line "stage <name>: <seconds> s, <seconds> s of processor time, exit <code>
# (at <seconds> s)", so the time CI takes can be followed stage by stage.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
sanitized="${TOVRIK_SANITIZE_BUILD_DIR:-$root/build-asan}"
fuzzed="${TOVRIK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
sanitize="${TOVRIK_SANITIZE:-1}"
started=$SECONDS
main_options=()
if [ "${CI:-}" = true ]; then
    export TOVRIK_BUILD_TYPE="${TOVRIK_BUILD_TYPE:-Quick}"
    # A build no one edits afterwards compiles its files several to a unity (cmake/Tovrik.cmake).
    main_options=(-DCMAKE_UNITY_BUILD=ON)
fi

# The processor seconds (user + system) this shell's finished children have used so far, in
# $children_cpu: a stage's share is the difference before and after it, which tells a 2-processor
# machine's time from an 8-processor run. `times` runs in this shell, since a subshell counts only
# its own children.
children_cpu=0
cpu_file="$(mktemp)"
trap 'rm -f "$cpu_file"' EXIT
count_children_cpu() {
    times >"$cpu_file"
    # second line: "1m2.345s 0m0.678s" -> 63 (whole seconds)
    children_cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%d", t + 0.5 }' "$cpu_file")
}

stage() {
    local name="$1" began=$SECONDS cpu code=0
    count_children_cpu
    cpu=$children_cpu
    shift
    "$@" || code=$?
    count_children_cpu
    local used="$((children_cpu - cpu)) s of processor time, "
    # A stage in the background (a subshell) cannot count its own: its time is in the total.
    [ "$BASHPID" = "$$" ] || used=""
    echo "stage $name: $((SECONDS - began)) s, ${used}exit $code (at $((SECONDS - started)) s)"
    return "$code"
}

if [ "${TOVRIK_HEAVY_TESTS:-0}" = 1 ]; then
    heavy="$(grep -v -E '^\s*(#|$)' "$root/scripts/packages-heavy.txt" | tr '\n' ' ')"
    export TOVRIK_EXTRA_PACKAGES="${TOVRIK_EXTRA_PACKAGES:-} $heavy"
fi
# The packages, checked once for every build folder below (each build checks again only when
# scripts/packages.txt changes).
stage setup "$root/scripts/setup.sh" "$build" "$sanitized" "$fuzzed"
stage build "$root/scripts/build.sh" "${main_options[@]}"
# The sanitizer tree builds meanwhile, from the same compiler cache, and its log is kept in its
# build folder. It builds only what its stages below run (the tests labelled unit, keychain and
# sanitized, with what they start), the libraries and programs as a few large files each (a unity
# build), the tests' own code unoptimised (tests/CMakeLists.txt). It runs at the lowest priority
# beside the unit and the desktop tests: those leave a processor idle much of the time (the desktop
# tests wait for X servers and applications), and a build at nice 19 takes only what they leave.
if [ "$sanitize" != 0 ]; then
    mkdir -p "$sanitized"
    (
        export TOVRIK_BUILD_DIR="$sanitized"
        stage sanitizer-build nice -n 19 "$root/scripts/build.sh" -DTOVRIK_SANITIZE=ON -DTOVRIK_BENCH=OFF \
            -DCMAKE_UNITY_BUILD=ON -- tests-unit tests-keychain tests-sanitized
    ) >"$sanitized/build.log" 2>&1 &
    sanitizer_build=$!
fi
cd "$build"
# Everything but the desktop first, on every processor; then the desktop tests, each in an X
# session of its own with real applications (browsers among them), fewer at a time so a busy
# machine still answers them promptly. The desktop-heavy tests need LibreOffice, Firefox and KWrite
# (scripts/packages-heavy.txt): they run only with TOVRIK_HEAVY_TESTS=1.
desktop_labels='^desktop$'
[ "${TOVRIK_HEAVY_TESTS:-0}" = 1 ] && desktop_labels='^desktop(-heavy)?$'
desktop_jobs=$(( $(nproc) / 2 ))
[ "$desktop_jobs" -ge 2 ] || desktop_jobs=2
status=0
stage unit ctest --output-on-failure -j "$(nproc)" --timeout 300 -LE '^desktop' "$@" || status=$?
stage desktop ctest --output-on-failure -j "$desktop_jobs" --timeout 300 -L "$desktop_labels" "$@" || status=$?
code=0
if [ "$sanitize" != 0 ]; then
    wait "$sanitizer_build" || code=$?
    grep '^stage ' "$sanitized/build.log" || true
    if [ "$code" -ne 0 ]; then
        tail -n 40 "$sanitized/build.log"
        status=$code
    fi
fi

# The fuzzers build beside the sanitized tests, as the sanitizer tree did beside the others, and run
# at the end. TOVRIK_FUZZ_SECONDS=0 skips both.
fuzz_seconds="${TOVRIK_FUZZ_SECONDS:-5}"
if [ "$fuzz_seconds" != 0 ]; then
    mkdir -p "$fuzzed"
    stage fuzz-build env FUZZ_BUILD_ONLY=1 TOVRIK_FUZZ_BUILD_DIR="$fuzzed" nice -n 19 "$root/scripts/fuzz.sh" \
        >"$fuzzed/build.log" 2>&1 &
    fuzz_build=$!
fi

# The sanitizer build: the tree again with AddressSanitizer (leaks checked at every exit) and
# UndefinedBehaviorSanitizer, in a build folder of its own (built above, beside the unit and the
# desktop tests), and its unit and keychain tests, a suite to a process (the servers those tests
# start are sanitized too); then its
# desktop tests that drive the sanitized program against real applications, those declared with
# the label `sanitized` (tests/CMakeLists.txt): the main road and its failure paths, the clipboard
# kept through them and served from its own thread, the second start, the tray menu, the settings
# window and the tour. The desktop tests of the test harness and of single desktop-layer calls (key
# tap, key poster, event translation, screen layout, text contract) are left out of the sanitized
# run for time: the same code runs sanitized in the main road, and unsanitized above.
if [ "$sanitize" != 0 ] && [ "$code" -eq 0 ]; then
    cd "$sanitized"
    stage sanitized-unit ctest --output-on-failure -j "$(nproc)" --timeout 600 -L '^(unit|keychain)$' "$@" ||
        status=$?
    if [ "${TOVRIK_SANITIZE_DESKTOP:-1}" != 0 ]; then
        stage sanitized-desktop ctest --output-on-failure -j "$desktop_jobs" --timeout 600 -L '^desktop$' \
            -L '^sanitized$' "$@" || status=$?
    fi
fi

# Short fuzz run: every fuzzer is built (clang-14, address sanitizer; above, beside the sanitized
# tests) and run for a few seconds from its seeds, so a parser change that breaks the fuzz build or
# crashes on the first inputs fails CI. The long runs are `bash scripts/fuzz.sh` with
# FUZZ_RUNS/FUZZ_SECONDS raised. Nothing else runs by then, so the fuzzers take every processor.
if [ "$fuzz_seconds" != 0 ]; then
    code=0
    wait "$fuzz_build" || code=$?
    grep '^stage ' "$fuzzed/build.log" || true
    if [ "$code" -ne 0 ]; then
        tail -n 40 "$fuzzed/build.log"
        status=$code
    else
        stage fuzz env FUZZ_SECONDS="$fuzz_seconds" FUZZ_RUNS=10000000 FUZZ_JOBS="$(nproc)" \
            TOVRIK_FUZZ_BUILD_DIR="$fuzzed" "$root/scripts/fuzz.sh" || status=$?
    fi
fi
count_children_cpu
echo "stage all: $((SECONDS - started)) s, $children_cpu s of processor time, exit $status"
exit "$status"
