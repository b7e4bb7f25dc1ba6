#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TOVRIK_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    # Paths below the checkout are made relative and the working folder is left out of the key
    # (debug info would put it there), so several checkouts of the tree share one cache. Set in the
    # launcher itself, so that a plain `cmake --build` keys its objects the same way.
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1;ccache")
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TOVRIK_BUILD_TYPE:-RelWithDebInfo}" \
    "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
