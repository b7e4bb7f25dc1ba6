#!/usr/bin/env bash
# Sets everything up, builds, and runs every test through CTest (desktop tests start their own
# headless X session). Exits non-zero when anything fails.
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
