#!/usr/bin/env bash
# Sets everything up, builds, and runs every test through CTest (desktop tests start their own
# headless X session). Exits non-zero when anything fails.
#   TOVRIK_SANITIZE=0 skips the sanitizer build below.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cd "$build"
# Everything but the desktop first, on every processor; then the desktop tests, each in an X
# session of its own with real applications (browsers among them), fewer at a time so a busy
# machine still answers them promptly. The desktop-heavy tests need LibreOffice and Firefox
# (scripts/packages-heavy.txt): they run only with TOVRIK_HEAVY_TESTS=1.
desktop_labels='^desktop$'
[ "${TOVRIK_HEAVY_TESTS:-0}" = 1 ] && desktop_labels='^desktop(-heavy)?$'
desktop_jobs=$(( $(nproc) / 2 ))
[ "$desktop_jobs" -ge 2 ] || desktop_jobs=2
status=0
ctest --output-on-failure -j "$(nproc)" --timeout 300 -LE '^desktop' "$@" || status=$?
ctest --output-on-failure -j "$desktop_jobs" --timeout 300 -L "$desktop_labels" "$@" || status=$?
[ "$status" -eq 0 ] || exit "$status"

# The sanitizer build: the whole tree again with AddressSanitizer (leaks checked at every exit)
# and UndefinedBehaviorSanitizer, in a build folder of its own, and its unit and keychain tests
# (the servers those tests start are sanitized too); its desktop tests, where the sanitized program
# drives real applications, with TOVRIK_SANITIZE_DESKTOP=1.
if [ "${TOVRIK_SANITIZE:-1}" != 0 ]; then
    sanitized="${TOVRIK_SANITIZE_BUILD_DIR:-$root/build-asan}"
    TOVRIK_BUILD_DIR="$sanitized" "$root/scripts/build.sh" -DTOVRIK_SANITIZE=ON -DTOVRIK_BENCH=OFF
    cd "$sanitized"
    sanitized_labels='^(unit|keychain)$'
    [ "${TOVRIK_SANITIZE_DESKTOP:-0}" = 1 ] && sanitized_labels='^(unit|keychain|desktop)$'
    # Known and not yet mended: two coroutines still waiting for a signal when their test ends
    # (the metrics' quit flush, a sign-in whose browser never answers) leak their frames.
    known='MetricsQuit\.TheApplicationsQuitCallReturnsWithNothingInFlight|AccountControllerTest\.AnExpiredOrUsedCodeShowsItsText'
    ctest --output-on-failure -j "$(nproc)" --timeout 600 -L "$sanitized_labels" -E "$known" "$@"
fi

# Short fuzz run: every fuzzer is built (clang-14, address sanitizer) and run for a few seconds
# from its seeds, so a parser change that breaks the fuzz build or crashes on the first inputs
# fails CI. The long runs are `bash scripts/fuzz.sh` with FUZZ_RUNS/FUZZ_SECONDS raised.
# TOVRIK_FUZZ_SECONDS=0 skips it.
fuzz_seconds="${TOVRIK_FUZZ_SECONDS:-5}"
if [ "$fuzz_seconds" != 0 ]; then
    FUZZ_SECONDS="$fuzz_seconds" FUZZ_RUNS=10000000 "$root/scripts/fuzz.sh"
fi
