#!/usr/bin/env bash
# Sets everything up and builds, starts the stand-in text-model server (tovrik-server) on loopback
# with a freshly generated developer token, writes the private Info file that points the program at
# it, then:
#   - with a usable X display: runs Tovrik on your desktop until Ctrl+C, then stops the server;
#   - without one: runs a headless demonstration in a desktop session of its own (a sample editor,
#     the program, real key events) and stops everything it started.
# Arguments go to the server (the engine is `auto` unless one is given).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TOVRIK_BUILD_DIR:-$root/build}"
port="${TOVRIK_SERVER_PORT:-8484}"

"$root/scripts/setup.sh" "$build"
"$root/scripts/build.sh"

server="$build/server/tovrik-server"
program="$build/Tovrik/tovrik"
demo="$build/tests/mainroad_demo"
for built in "$server" "$program"; do
    if [ ! -x "$built" ]; then
        echo "run: $built was not built" >&2
        exit 1
    fi
done

# The offline engine unless an upstream is configured, when the caller chose no engine.
engine=(--engine auto)
for argument in "$@"; do
    case "$argument" in --engine | --engine=*) engine=() ;; esac
done
if [ -n "${TOVRIK_SERVER_ENGINE:-}" ]; then
    engine=()
fi

display_usable() {
    [ -n "${DISPLAY:-}" ] && command -v xdpyinfo >/dev/null && xdpyinfo >/dev/null 2>&1
}
if display_usable; then
    mode=desktop
else
    mode=demo
    # A free port for the demonstration, so it never meets a server the user already runs.
    port="${TOVRIK_SERVER_PORT:-0}"
fi

# A new token for every run, never one written into the project.
token="$(head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n')"

# The Info file holds the token, so it lives in the user's private runtime folder, readable by the
# user alone, and goes when the script ends.
state="${XDG_RUNTIME_DIR:-/tmp}/tovrik-dev-$(id -u)"
mkdir -p -m 700 "$state"
if [ ! -O "$state" ] || [ -L "$state" ]; then
    echo "run: $state is not a folder of yours; refusing to write the token there" >&2
    exit 1
fi
info="$state/Info.json"
serverlog="$state/server.log"

server_pid=""
program_pid=""
cleanup() {
    # Only what this script started, by its process id.
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -TERM "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        kill -TERM "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    rm -f "$info" "$serverlog"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

(umask 077 && : >"$serverlog")
TOVRIK_SERVER_DEV_TOKEN="$token" "$server" --port "$port" "${engine[@]}" "$@" >"$serverlog" 2>&1 &
server_pid=$!

# The server says where it listens once it does.
url=""
for _ in $(seq 1 300); do
    url="$(sed -n 's|.*listening on \(http://[^ ]*/\).*|\1|p' "$serverlog" | head -n 1)"
    [ -n "$url" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        cat "$serverlog" >&2
        echo "run: the server did not start" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$url" ]; then
    cat "$serverlog" >&2
    echo "run: the server did not say where it listens" >&2
    exit 1
fi
sed 's/^/server: /' "$serverlog"
# The build's own Info dictionary (name, version, identifier) with this server and token in it;
# the token goes through the environment, never on a command line.
(
    umask 077
    TOVRIK_RUN_URL="$url" TOVRIK_RUN_TOKEN="$token" python3 - "$build/TovrikCore/Info.json" >"$info" <<'PY'
import json, os, sys
try:
    with open(sys.argv[1]) as built:
        info = json.load(built)
except (OSError, ValueError):
    info = {}
info["TovrikServerURL"] = os.environ["TOVRIK_RUN_URL"]
info["TovrikServerToken"] = os.environ["TOVRIK_RUN_TOKEN"]
json.dump(info, sys.stdout, indent=2)
PY
)
echo "run: tovrik-server is listening on $url with a fresh developer token (Info file: $info)"

if [ "$mode" = desktop ]; then
    echo "run: starting Tovrik on display $DISPLAY; stop it with Ctrl+C."
    TOVRIK_INFO="$info" "$program" &
    program_pid=$!
    status=0
    wait "$program_pid" || status=$?
    program_pid=""
    exit "$status"
fi

if [ ! -x "$demo" ]; then
    echo "run: $demo was not built" >&2
    exit 1
fi
shots="$build/demo"
echo "run: no X display here; running the headless demonstration in a desktop session of its own."
status=0
"$root/scripts/with-desktop-session.sh" --wm "$demo" --info "$info" --screenshots "$shots" || status=$?
if [ "$status" -eq 0 ]; then
    echo "run: the demonstration is over; the screenshots are in $shots"
else
    echo "run: the demonstration failed (status $status)" >&2
fi
exit "$status"
