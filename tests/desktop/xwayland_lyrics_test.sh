#!/bin/sh
# Run by wayland_session.sh weston: a compositor without the layer shell, XWayland beside it.
# Started with the desktop lyrics on, the window program goes on XWayland, where its overlay is
# an X11 window (that asks to stay above the others, which GNOME honours).
#   xwayland_lyrics_test.sh VERSOLUNE SONG
set -u
VERSOLUNE=$1 SONG=$2
DIR=$(mktemp -d)
PLAYER=
cleanup() {
  [ -n "$PLAYER" ] && kill "$PLAYER" 2>/dev/null && wait "$PLAYER"
  rm -rf "$DIR"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -n "${WAYLAND_DISPLAY:-}" ] && [ -n "${DISPLAY:-}" ] || fail "needs WAYLAND_DISPLAY and DISPLAY"
unset QT_QPA_PLATFORM
# As in a Wayland session, where Qt picks Wayland unless told otherwise.
export XDG_SESSION_TYPE=wayland
mkdir "$DIR/home"

# Without the desktop lyrics the player stays a Wayland client: no X11 window of it shows.
VERSOLUNE_HOME="$DIR/home" VERSOLUNE_PLUGIN_PATH= "$VERSOLUNE" --audio null \
  --screenshot "$DIR/window.png" --after 2500 "$SONG" >"$DIR/out" 2>&1 &
PLAYER=$!
sleep 2
kill -0 $PLAYER 2>/dev/null || fail "the player did not start: $(cat "$DIR/out")"
xwininfo -root -tree | grep -q Versolune && fail "the player went on XWayland without the desktop lyrics"
wait $PLAYER || fail "the player failed: $(cat "$DIR/out")"
PLAYER=
VERSOLUNE_HOME="$DIR/home" VERSOLUNE_PLUGIN_PATH= "$VERSOLUNE" --audio null --desktop-lyrics \
  --screenshot "$DIR/window.png" --after 8000 "$SONG" >"$DIR/out" 2>&1 &
PLAYER=$!
i=0
overlay=
until [ -n "$overlay" ]; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "no desktop lyrics window on XWayland: $(cat "$DIR/out")"
  sleep 0.1
  overlay=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Desktop Lyrics[^"]*".*/\1/p' | head -1)
done
i=0
until xwininfo -id "$overlay" 2>/dev/null | grep -q IsViewable; do
  i=$((i + 1)); [ $i -lt 50 ] || fail "the overlay is not shown: $(xwininfo -id "$overlay")"
  sleep 0.1
done
# The X11 window of the overlay, as under openbox (where its states are checked: weston's own
# window manager keeps none but its own).
xprop -id "$overlay" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_UTILITY ||
  fail "not the overlay's tool window: $(xprop -id "$overlay" _NET_WM_WINDOW_TYPE)"
echo "desktop lyrics on XWayland: window $overlay"
