#!/bin/sh
# Runs a test program under a headless Wayland compositor started here, with its own
# XDG_RUNTIME_DIR:
#   wayland_session.sh sway PROGRAM ARG...    sway (layer shell); Qt on Wayland, SWAYSOCK set
#   wayland_session.sh weston PROGRAM ARG...  weston (no layer shell) with XWayland; DISPLAY set
# Exits 77 (skipped) only when the compositor, grim (sway) or Xwayland (weston) is missing. A
# test skipped under the compositor fails the run: there nothing may be missing.
set -u
KIND=$1
shift
need() { command -v "$1" >/dev/null 2>&1 || { echo "SKIP: $1 is not installed"; exit 77; }; }
case $KIND in
  sway) need sway; need swaymsg; need grim ;;
  weston) need weston; need Xwayland ;;
  *) echo "wayland_session.sh: sway or weston, not $KIND" >&2; exit 2 ;;
esac
DIR=$(mktemp -d)
COMPOSITOR=
cleanup() {
  [ -n "$COMPOSITOR" ] && kill "$COMPOSITOR" 2>/dev/null && wait "$COMPOSITOR" 2>/dev/null
  rm -rf "$DIR"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -m 700 "$DIR/run"
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK QT_QPA_PLATFORM

if [ "$KIND" = sway ]; then
  # No border or gaps: a window fills the whole output, so the picture's pixels say what is on top.
  printf 'default_border none\nxwayland disable\n' >"$DIR/config"
  # sway refuses to run as root: then it runs as nobody, in a runtime folder of its own that
  # root's clients reach all the same.
  AS=
  if [ "$(id -u)" -eq 0 ]; then
    need setpriv
    chmod 755 "$DIR"
    chmod 644 "$DIR/config"
    chown nobody "$DIR/run"
    AS="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  fi
  XDG_RUNTIME_DIR="$DIR/run" HOME="$DIR" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    $AS sway -d -c "$DIR/config" >"$DIR/compositor.log" 2>&1 &
else
  XDG_RUNTIME_DIR="$DIR/run" weston --backend=headless-backend.so --xwayland --socket=wayland-test --idle-time=0 \
    >"$DIR/compositor.log" 2>&1 &
fi
COMPOSITOR=$!
i=0
until [ -n "$(ls "$DIR/run" | grep '^wayland-[^.]*$')" ]; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "$KIND did not start: $(tail -20 "$DIR/compositor.log")"
  sleep 0.1
done
# A whole path: the clients keep a runtime folder of their own (Qt wants one owned by its user).
export WAYLAND_DISPLAY="$DIR/run/$(ls "$DIR/run" | grep '^wayland-[^.]*$' | head -1)"
mkdir -m 700 "$DIR/client"
export XDG_RUNTIME_DIR="$DIR/client"
if [ "$KIND" = sway ]; then
  i=0
  until [ -n "$(ls "$DIR/run" | grep '^sway-ipc')" ] && SWAYSOCK="$DIR/run/$(ls "$DIR/run" | grep '^sway-ipc' | head -1)" swaymsg -t get_version >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "sway answers no commands: $(tail -20 "$DIR/compositor.log")"
    sleep 0.1
  done
  export SWAYSOCK="$DIR/run/$(ls "$DIR/run" | grep '^sway-ipc' | head -1)"
  export QT_QPA_PLATFORM=wayland
else
  # weston starts XWayland on the first X11 client; its display is the first free one.
  i=0
  until grep -q "xserver listening on display" "$DIR/compositor.log"; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "weston has no XWayland: $(tail -20 "$DIR/compositor.log")"
    sleep 0.1
  done
  export DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$DIR/compositor.log" | head -1)
fi
"$@" >"$DIR/out" 2>&1
status=$?
cat "$DIR/out"
grep -q "SKIPPED \]" "$DIR/out" && fail "a test was skipped under $KIND"
if [ "$KIND" = sway ] && [ $status -eq 0 ]; then
  # What users write rules for: the overlay's layer and namespace as the compositor took them.
  grep -q "namespace versolune-lyrics layer 3" "$DIR/compositor.log" ||
    fail "no layer surface of namespace versolune-lyrics on the overlay layer: $(grep -i 'layer surface' "$DIR/compositor.log" | tail -5)"
fi
exit $status
