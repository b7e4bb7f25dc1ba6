#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TOVRIK_BUILD_DIR).
#   build.sh [<cmake -D option>...] [-- <target>...]
# Without targets everything is built; the build type is $TOVRIK_BUILD_TYPE (RelWithDebInfo unless
# set). The packages are checked only when scripts/packages.txt changed since this folder last saw it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
done
[ $# -gt 0 ] && shift
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
"$root/scripts/setup.sh" --if-changed "$build"
launcher=()
if command -v ccache >/dev/null 2>&1; then
    # Paths below the checkout are made relative and the working folder is left out of the key
    # (debug info would put it there), so several checkouts of the tree share one cache. Set in the
    # launcher itself, so that a plain `cmake --build` keys its objects the same way. The sloppiness
    # is what ccache asks for with precompiled headers: it cannot see the macros inside one, and
    # the header is built just before the files that use it (without it they would go uncached).
    launcher=("-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_BASEDIR=$root;CCACHE_NOHASHDIR=1;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache")
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${TOVRIK_BUILD_TYPE:-RelWithDebInfo}" \
    "${launcher[@]}" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" "${targets[@]}"
