#!/bin/sh
# Runs a test program on a private X server (Xvfb) under the openbox window manager, with Qt on
# xcb: the tests that need a real window manager (frames, stacking, window states) run there.
# A skipped test fails the run: here nothing may be missing.
set -u
DIR=$(mktemp -d)
XVFB= WM=
cleanup() {
  [ -n "$WM" ] && kill "$WM" 2>/dev/null
  [ -n "$XVFB" ] && kill "$XVFB" 2>/dev/null
  rm -rf "$DIR"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$DIR/display" 2>"$DIR/xvfb.log" &
XVFB=$!
i=0
until [ -s "$DIR/display" ]; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "Xvfb did not start: $(cat "$DIR/xvfb.log")"
  sleep 0.1
done
export DISPLAY=":$(cat "$DIR/display")"
openbox --sm-disable >"$DIR/openbox.log" 2>&1 &
WM=$!
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "openbox did not start: $(cat "$DIR/openbox.log")"
  sleep 0.1
done
# No Wayland compositor of the desktop the tests are started from: X11 alone.
unset WAYLAND_DISPLAY
QT_QPA_PLATFORM=xcb "$@" >"$DIR/out" 2>&1
status=$?
cat "$DIR/out"
grep -q "SKIPPED \]" "$DIR/out" && fail "a test was skipped under openbox"
exit $status
