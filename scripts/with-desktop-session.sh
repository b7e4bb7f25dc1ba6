#!/usr/bin/env bash
# Runs a command inside its own headless desktop session and stops the session whatever happens.
#   scripts/with-desktop-session.sh [--tray] [--wm] CMD [ARGS...]
# Returns the command's exit code (or 1 when the session could not start).
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

options=()
while [ $# -gt 0 ]; do
    case "$1" in
    --tray | --wm) options+=("$1"); shift ;;
    --) shift; break ;;
    *) break ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--tray] [--wm] CMD [ARGS...]" >&2; exit 2; }

session="$(mktemp -d "${TMPDIR:-/tmp}/tovrik-session.XXXXXX")"
child=""
watchdog=""
finish() {
    [ -n "$child" ] && kill "$child" 2>/dev/null
    "$here/desktop-session.sh" stop "$session"
    [ -n "$watchdog" ] && kill -- "-$watchdog" 2>/dev/null
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

env_lines="$("$here/desktop-session.sh" start --dir "$session" "${options[@]}")" || exit 1
eval "$env_lines"

# A wrapper killed outright (SIGKILL from a test driver's time-out) runs no trap: a watchdog in
# its own process group stops the command and the session once this shell is gone (or is a zombie).
# It looks five times a second for as long as the command runs, so each look starts no process: the
# state is read by the shell itself, and the pause is a read with a time-out on a pipe no one writes
# to (a process started per look cost a fifth of a processor on a loaded machine).
watch() {
    local state tick=""
    if mkfifo "$2/watch-tick" 2>/dev/null && exec {tick}<>"$2/watch-tick"; then
        rm -f "$2/watch-tick"
    fi
    while read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" && [ "$state" != Z ]; do
        if [ -n "$tick" ]; then
            read -r -t 0.2 -u "$tick" _
        else
            sleep 0.2
        fi
    done
    [ -s "$2/command.pid" ] && kill "$(cat "$2/command.pid")" 2>/dev/null
    "$here/desktop-session.sh" stop "$2"
}
setsid bash -c "$(declare -f watch); here=\"\$3\"; watch \"\$1\" \"\$2\"" watchdog "$$" "$session" "$here" \
    </dev/null >/dev/null 2>&1 &
watchdog=$!

# In the background so that a signal reaches the trap at once; stdin stays the caller's.
"$@" <&0 &
child=$!
echo "$child" >"$session/command.pid"
wait "$child"
rc=$?
child=""
exit "$rc"
