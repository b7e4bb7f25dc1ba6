#!/usr/bin/env bash
# Sets everything up, builds, and runs every test through CTest (desktop tests start their own
# headless X session). Exits non-zero when anything fails.
#   TOVRIK_SANITIZE=0 skips the sanitizer build below.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"

# The sanitizer build: the whole tree again with AddressSanitizer (leaks checked at every exit)
# and UndefinedBehaviorSanitizer, in a build folder of its own, and its unit, keychain and desktop
# tests (the program and the server those tests start are sanitized too).
if [ "${TOVRIK_SANITIZE:-1}" != 0 ]; then
    sanitized="${TOVRIK_SANITIZE_BUILD_DIR:-$root/build-asan}"
    TOVRIK_BUILD_DIR="$sanitized" "$root/scripts/build.sh" -DTOVRIK_SANITIZE=ON -DTOVRIK_BENCH=OFF
    cd "$sanitized"
    ctest --output-on-failure -j "$(nproc)" --timeout 600 -L '^(unit|keychain|desktop)$' "$@"
fi
