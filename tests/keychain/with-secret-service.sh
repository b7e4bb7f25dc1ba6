#!/bin/sh
# Runs a command with a Secret Service of its own: a private session D-Bus and a gnome-keyring
# whose login keyring lives in a throwaway home and is unlocked with a random password (an empty
# one does not make the keyring). Nothing of the user's own keyring is touched.
set -eu
if [ -z "${TOVRIK_IN_PRIVATE_BUS:-}" ]; then
    TOVRIK_IN_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
       XDG_CACHE_HOME="$home/.cache" XDG_CURRENT_DESKTOP=GNOME
head -c 18 /dev/urandom | base64 | tr -d '\n' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
