#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when all are present it only
# checks and returns.
#   setup.sh [<folder>...]               checks, then leaves the hash of packages.txt in each folder
#   setup.sh --if-changed <folder>       the same, but only when the folder's hash is not the list's
# The test and run commands check once as they start, for their build folders; a build by itself
# checks again only when the list changed since its folder was last set up.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
hash="$({ cat "$here/packages.txt"; echo "${TOVRIK_EXTRA_PACKAGES:-}"; } | sha256sum | cut -d ' ' -f 1)"
if [ "${1:-}" = --if-changed ]; then
    shift
    if [ "$(cat "$1/packages.sha256" 2>/dev/null)" = "$hash" ]; then
        exit 0
    fi
fi
stamp() {
    local folder
    for folder in "$@"; do
        mkdir -p "$folder"
        echo "$hash" >"$folder/packages.sha256"
    done
}
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
if [ "${TOVRIK_EXTRA_PACKAGES:-}" ]; then
    read -r -a extra <<<"$TOVRIK_EXTRA_PACKAGES"
    wanted+=("${extra[@]}")
fi

# One query for the whole list: a query per package costs most of a minute on a busy machine.
declare -A installed=()
while read -r name state; do
    [ "$state" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
    # Some machines bring Node.js from another source with npm built in, which conflicts with
    # Debian's npm package: any working npm will do.
    if [ "$p" = npm ] && command -v npm >/dev/null 2>&1; then
        continue
    fi
    [ -n "${installed[${p%%:*}]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    stamp "$@"
    exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
stamp "$@"
