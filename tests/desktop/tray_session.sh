#!/bin/sh
# Runs a test program under openbox (openbox_session.sh) with a desktop tray on the session bus
# (run under dbus-run-session): the tray host of tray_host.py, so that the program's icon shows.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ITEMS=$(mktemp)
/usr/bin/python3 "$HERE/tray_host.py" "$ITEMS" &
HOST=$!
trap 'kill $HOST 2>/dev/null; rm -f "$ITEMS"' EXIT
. "$HERE/bus_name.sh"
wait_for_bus_name org.kde.StatusNotifierWatcher || { echo "FAIL: the tray host did not start" >&2; exit 1; }
sh "$HERE/openbox_session.sh" "$@"
