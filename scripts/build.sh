#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TOVRIK_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    # Paths below the checkout are made relative, so several checkouts of the tree share one cache.
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TOVRIK_BUILD_TYPE:-RelWithDebInfo}" \
    "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
