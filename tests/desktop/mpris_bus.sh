# The pieces both media-player scripts share, sourced after BUILD and SOURCE are set: a temporary
# folder removed at exit with the player (PID) it started, failure, playerctl and dbus-send calls
# to the player, and its end by Quit.
DIR=$(mktemp -d)
PID=
cleanup() { [ -n "$PID" ] && kill "$PID" 2>/dev/null; rm -rf "$DIR"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export VERSOLUNE_HOME="$DIR/home" QT_QPA_PLATFORM=offscreen VERSOLUNE_PLUGIN_PATH=
mkdir -p "$VERSOLUNE_HOME"

pc() { playerctl -p versolune "$@" 2>/dev/null; }
call() {
  dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2.versolune /org/mpris/MediaPlayer2 "$@"
}

quit_player() {
  call org.mpris.MediaPlayer2.Quit >/dev/null
  i=0
  while kill -0 "$PID" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "Quit did not end the player"
    sleep 0.1
  done
  PID=
}
