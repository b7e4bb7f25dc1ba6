#!/usr/bin/env bash
# Sets everything up and builds, then runs the stand-in text-model server (tovrik-server) on
# loopback with a freshly generated developer token, and says how to point Tovrik at it.
# Stop it with Ctrl+C.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
port="${TOVRIK_SERVER_PORT:-8484}"

"$root/scripts/build.sh"

server="$build/server/tovrik-server"
if [ ! -x "$server" ]; then
    echo "run: $server was not built" >&2
    exit 1
fi

# A new token for every run, never one written into the project.
token="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')"

# The Info file that points the program at this server holds the token, so it lives in the
# user's private runtime folder, readable by the user alone, and goes when the server stops.
state="${XDG_RUNTIME_DIR:-/tmp}/tovrik-dev-$(id -u)"
mkdir -p -m 700 "$state"
if [ ! -O "$state" ] || [ -L "$state" ]; then
    echo "run: $state is not a folder of yours; refusing to write the token there" >&2
    exit 1
fi
info="$state/Info.json"
(umask 077 && printf '{\n  "TovrikServerURL": "http://127.0.0.1:%s/",\n  "TovrikServerToken": "%s"\n}\n' \
    "$port" "$token" >"$info")
trap 'rm -f "$info"' EXIT

program="$build/Tovrik/tovrik"
echo "run: starting tovrik-server on http://127.0.0.1:$port/ with a fresh developer token."
echo "run: the Info file for the program is $info"
if [ -x "$program" ]; then
    echo "run: start Tovrik against this server in another terminal with:"
    echo "       TOVRIK_INFO=$info $program"
else
    echo "run: the desktop program itself is not built yet; once it is, start it with"
    echo "       TOVRIK_INFO=$info $program"
fi
echo "run: or try it by hand:"
echo "       token=\$(sed -n 's/.*\"TovrikServerToken\": \"\\([0-9a-f]*\\)\".*/\\1/p' $info)"
echo "       curl -N -H \"Authorization: Bearer \$token\" -d '{\"text\":\"teh letter\",\"rewrite\":{\"kind\":\"correct\"}}' \\"
echo "            http://127.0.0.1:$port/v1/rewrite"
echo

TOVRIK_SERVER_DEV_TOKEN="$token" "$server" --port "$port" "$@"
