#!/usr/bin/env bash
# Sets everything up, builds, and runs every test through CTest (desktop tests start their own
# headless X session). Exits non-zero when anything fails.
#   TOVRIK_SANITIZE=0 skips the sanitizer build below.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cd "$build"
# The desktop-heavy tests need LibreOffice and Firefox (scripts/packages-heavy.txt): they run only
# with TOVRIK_HEAVY_TESTS=1.
exclude=(-LE desktop-heavy)
[ "${TOVRIK_HEAVY_TESTS:-0}" = 1 ] && exclude=()
ctest --output-on-failure -j "$(nproc)" --timeout 300 "${exclude[@]}" "$@"

# The sanitizer build: the whole tree again with AddressSanitizer (leaks checked at every exit)
# and UndefinedBehaviorSanitizer, in a build folder of its own, and its unit, keychain and desktop
# tests (the program and the server those tests start are sanitized too).
if [ "${TOVRIK_SANITIZE:-1}" != 0 ]; then
    sanitized="${TOVRIK_SANITIZE_BUILD_DIR:-$root/build-asan}"
    TOVRIK_BUILD_DIR="$sanitized" "$root/scripts/build.sh" -DTOVRIK_SANITIZE=ON -DTOVRIK_BENCH=OFF
    cd "$sanitized"
    ctest --output-on-failure -j "$(nproc)" --timeout 600 -L '^(unit|keychain|desktop)$' "$@"
fi

# Short fuzz run: every fuzzer is built (clang-14, address sanitizer) and run for a few seconds
# from its seeds, so a parser change that breaks the fuzz build or crashes on the first inputs
# fails CI. The long runs are `bash scripts/fuzz.sh` with FUZZ_RUNS/FUZZ_SECONDS raised.
# TOVRIK_FUZZ_SECONDS=0 skips it.
fuzz_seconds="${TOVRIK_FUZZ_SECONDS:-5}"
if [ "$fuzz_seconds" != 0 ]; then
    FUZZ_SECONDS="$fuzz_seconds" FUZZ_RUNS=10000000 "$root/scripts/fuzz.sh"
fi
