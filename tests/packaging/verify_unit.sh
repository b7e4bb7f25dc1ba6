#!/bin/sh
# Checks the server's systemd unit with systemd-analyze verify, pointed at the built server: any
# complaint (an unknown key, a bad value, a command that cannot run) fails. Where systemd-analyze
# is missing or cannot check even a plain unit here, the test is skipped (exit 77) and says why.
#   verify_unit.sh <unit file> <tovrik-server>
set -u
unit="$1"
server="$2"
if ! command -v systemd-analyze >/dev/null 2>&1; then
    echo "skipped: systemd-analyze is not installed"
    exit 77
fi
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
printf '[Service]\nExecStart=/bin/true\n' >"$folder/plain.service"
if ! systemd-analyze verify "$folder/plain.service" >"$folder/plain.log" 2>&1; then
    echo "skipped: systemd-analyze cannot verify units here:"
    cat "$folder/plain.log"
    exit 77
fi
sed "s|^ExecStart=/usr/bin/tovrik-server|ExecStart=$server|" "$unit" >"$folder/tovrik-server.service"
if ! grep -q "^ExecStart=$server " "$folder/tovrik-server.service"; then
    echo "the unit's ExecStart does not start /usr/bin/tovrik-server"
    exit 1
fi
systemd-analyze verify "$folder/tovrik-server.service" >"$folder/verify.log" 2>&1
status=$?
cat "$folder/verify.log"
if [ "$status" -ne 0 ] || [ -s "$folder/verify.log" ]; then
    echo "systemd-analyze verify found fault with the unit"
    exit 1
fi
echo "the unit verifies"
