#!/usr/bin/env bash
# A headless desktop session for tests: Xvfb on a free display, a session D-Bus, the AT-SPI bus
# with accessibility switched on, and optionally a tray host (trayer) and a window manager (jwm).
#
#   eval "$(scripts/desktop-session.sh start [--tray] [--wm] [--dir DIR])"
#       starts a session and prints the export lines of its environment (also kept in DIR/env);
#       TOVRIK_DESKTOP_SESSION names the session's directory.
#   scripts/desktop-session.sh stop [DIR]
#       stops every process the session started, by PID (DIR defaults to $TOVRIK_DESKTOP_SESSION).
#
# Every process the session starts is written to DIR/pids as it starts, so that stop finds them
# all: the accessibility bus's own dbus-daemon and at-spi2-registryd outlive the bus launcher,
# and services activated on either bus (dconf, the registry) are children of the bus daemons.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
geometry="${TOVRIK_SESSION_SCREEN:-1280x800x24}"

die() {
    echo "desktop-session: $*" >&2
    exit 1
}

# wait_for SECONDS CMD...: runs CMD every 20 ms until it succeeds or the time is up.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

record_pid() {
    [ -n "$1" ] && echo "$1" >>"$dir/pids"
}

a11y_address() {
    gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress 2>/dev/null |
        sed -e "s/^('//" -e "s/',)\$//"
}

a11y_enabled() {
    local reply
    reply="$(gdbus call --session -d org.a11y.Bus -o /org/a11y/bus \
        -m org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled 2>/dev/null)"
    [[ "$reply" == *true* ]]
}

# --a11y=1 should have switched it on; on a busy machine the launcher has been seen to come up
# with it off all the same, so switch it on the way a settings panel would.
enable_a11y() {
    a11y_enabled && return 0
    gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
        org.a11y.Status IsEnabled '<true>' >/dev/null 2>&1
    a11y_enabled
}

start() {
    local tray=0 wm=0
    dir=""
    while [ $# -gt 0 ]; do
        case "$1" in
        --tray) tray=1 ;;
        --wm) wm=1 ;;
        --dir) dir="$2"; shift ;;
        *) die "unknown option $1" ;;
        esac
        shift
    done
    [ -n "$dir" ] || dir="$(mktemp -d "${TMPDIR:-/tmp}/tovrik-session.XXXXXX")"
    mkdir -p "$dir"
    : >"$dir/pids"
    # -displayfd lets the server pick a free display itself, so parallel sessions never race.
    # -noreset: Xvfb otherwise resets when its last client leaves, which drops every root-window
    # property, among them the AT_SPI_BUS address the accessibility bus launcher leaves there
    # (a desktop session always holds a client, so there it stays). Qt 5.15 finds the bus reliably
    # only through that property: without it, it joins only when QT_LINUX_ACCESSIBILITY_ALWAYS_ON
    # is set or org.a11y.Status ScreenReaderEnabled is true (it ignores IsEnabled, which GTK and
    # Qt 6 follow), and even then it registers before its own request for the bus address is
    # answered ("Error in contacting registry ... Not connected to D-Bus server") and never again.
    Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 </dev/null &
    record_pid $!
    # Generous: a machine busy with many sessions at once has been seen to take over ten seconds.
    wait_for 40 grep -q '[0-9]' "$dir/display" || {
        cat "$dir/xvfb.log" >&2
        stop_dir "$dir"
        die "Xvfb did not start"
    }
    local display=":$(tr -dc '0-9' <"$dir/display")"
    export DISPLAY="$display"

    local bus
    bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1 </dev/null 2>"$dir/dbus.log" | paste -sd' ')" ||
        { stop_dir "$dir"; die "dbus-daemon did not start"; }
    export DBUS_SESSION_BUS_ADDRESS="${bus% *}"
    echo "${bus##* }" >"$dir/session-bus.pid"
    record_pid "${bus##* }"

    # The launcher must not see an inherited accessibility bus address.
    unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE GTK_MODULES
    # Settings stay in memory, per process: the launcher otherwise writes and watches
    # toolkit-accessibility in the user's one dconf database, which every other session (another
    # test, the user's own desktop) shares and may switch off under us.
    export GSETTINGS_BACKEND=memory
    /usr/libexec/at-spi-bus-launcher --launch-immediately --a11y=1 >"$dir/atspi.log" 2>&1 </dev/null &
    local launcher=$!
    record_pid "$launcher"
    wait_for 40 gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress || {
        cat "$dir/atspi.log" >&2
        stop_dir "$dir"
        die "the AT-SPI bus did not start"
    }
    a11y_address >"$dir/a11y-address"
    # The accessibility bus's dbus-daemon does not always exit with its launcher.
    pgrep -P "$launcher" >>"$dir/pids"
    wait_for 40 enable_a11y || {
        cat "$dir/atspi.log" >&2
        a11y_enabled_reply="$(gdbus call --session -d org.a11y.Bus -o /org/a11y/bus \
            -m org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled 2>&1)"
        stop_dir "$dir"
        die "AT-SPI did not become enabled: $a11y_enabled_reply"
    }

    if [ "$tray" = 1 ]; then
        trayer --edge top --align right --widthtype pixel --width 120 --height 26 >"$dir/trayer.log" 2>&1 </dev/null &
        record_pid $!
    fi
    if [ "$wm" = 1 ]; then
        jwm -f "$here/desktop-session.jwmrc" >"$dir/jwm.log" 2>&1 </dev/null &
        record_pid $!
    fi

    {
        printf 'export DISPLAY=%q\n' "$DISPLAY"
        printf 'export DBUS_SESSION_BUS_ADDRESS=%q\n' "$DBUS_SESSION_BUS_ADDRESS"
        # Qt 6.4 connects to a given AT_SPI_BUS_ADDRESS but never switches accessibility on.
        printf 'unset AT_SPI_BUS_ADDRESS NO_AT_BRIDGE GTK_MODULES\n'
        printf 'export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1\n'
        printf 'export QT_QPA_PLATFORM=xcb\n'
        printf 'export GSETTINGS_BACKEND=memory\n'
        printf 'export TOVRIK_DESKTOP_SESSION=%q\n' "$dir"
    } >"$dir/env"
    cat "$dir/env"
}

# Children (and their children) of a process, deepest last.
descendants() {
    local child
    for child in $(pgrep -P "$1" 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}

# True while any of the processes still runs (a zombie left for its parent to reap counts as gone).
alive() {
    local p state
    for p in "$@"; do
        state="$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null)"
        [ -n "$state" ] && [ "$state" != Z ] && return 0
    done
    return 1
}

stop_dir() {
    local d="$1"
    [ -f "$d/pids" ] || return 0
    local pids=() p
    # at-spi2-registryd is activated on the accessibility bus: ask that bus for its PID.
    local addr
    addr="$(cat "$d/a11y-address" 2>/dev/null)"
    if [ -n "$addr" ]; then
        p="$(timeout 2 gdbus call --address "$addr" -d org.freedesktop.DBus -o /org/freedesktop/DBus \
            -m org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.atspi.Registry 2>/dev/null |
            tr -dc '0-9')"
        [ -n "$p" ] && pids+=("$p")
    fi
    # Newest first, each with whatever it started (services activated on the buses).
    for p in $(tac "$d/pids"); do
        [ -n "$p" ] || continue
        pids+=($(descendants "$p") "$p")
    done
    for p in "${pids[@]}"; do
        kill "$p" 2>/dev/null
    done
    for ((i = 0; i < 100; i++)); do
        alive "${pids[@]}" || break
        sleep 0.02
    done
    for p in "${pids[@]}"; do
        kill -KILL "$p" 2>/dev/null
    done
    rm -rf "$d"
}

case "${1:-}" in
start)
    shift
    start "$@"
    ;;
stop)
    target="${2:-${TOVRIK_DESKTOP_SESSION:-}}"
    [ -n "$target" ] || die "stop: no session directory given"
    stop_dir "$target"
    ;;
*)
    echo "usage: $0 start [--tray] [--wm] [--dir DIR] | stop [DIR]" >&2
    exit 2
    ;;
esac
