#!/bin/sh
# Runs a test program under openbox (openbox_session.sh) with a desktop tray on the session bus
# (run under dbus-run-session): the tray host of tray_host.py, so that the program's icon shows.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ITEMS=$(mktemp)
/usr/bin/python3 "$HERE/tray_host.py" "$ITEMS" &
HOST=$!
trap 'kill $HOST 2>/dev/null; rm -f "$ITEMS"' EXIT
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null | grep -q true; do
  i=$((i + 1)); [ $i -lt 100 ] || { echo "FAIL: the tray host did not start" >&2; exit 1; }
  sleep 0.1
done
sh "$HERE/openbox_session.sh" "$@"
