#!/bin/sh
# A station in the window as the desktop's media player sees it, on a private session bus (run
# under dbus-run-session) with local radio servers: a station's playlist link (.pls on the
# command line, .m3u through OpenUri) plays the stream it names, and the song the station sends
# is the track's title and artist, announced by PropertiesChanged.
set -eu
BUILD=$1
SOURCE=$2
. "$SOURCE/tests/desktop/mpris_bus.sh"

SERVERS=
trap 'for s in $SERVERS; do kill $s 2>/dev/null; done; kill $MONITOR 2>/dev/null; cleanup' EXIT
MONITOR=

# A radio server with these options; its address is in $URL.
serve() {
  : >"$DIR/port"
  /usr/bin/python3 "$SOURCE/tools/icy_server.py" --file "$SOURCE/demo/demo.mp3" --port 0 --quiet \
    --port-file "$DIR/port" "$@" >/dev/null &
  SERVERS="$SERVERS $!"
  i=0
  until [ -s "$DIR/port" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the radio server did not start"
    sleep 0.1
  done
  URL="http://127.0.0.1:$(cat "$DIR/port")"
}
serve --name Station --metaint 4000 --title "Some Artist - Some Song"
STREAM="$URL/live"
serve --body "$(printf '[playlist]\nNumberOfEntries=1\nFile1=%s\nTitle1=Station\n' "$STREAM")" --content-type audio/x-scpls
PLS="$URL/listen.pls"
serve --body "$(printf '#EXTM3U\n#EXTINF:-1,Other\n%s\n' "$STREAM")" --content-type text/plain
M3U="$URL/listen.m3u"

dbus-monitor --session "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged'" \
  >"$DIR/signals" 2>/dev/null &
MONITOR=$!

expect() {
  want=$1; shift
  i=0
  while [ $i -lt 100 ]; do
    [ "$("$@" 2>/dev/null || true)" = "$want" ] && { echo "ok: $* is '$want'"; return 0; }
    i=$((i + 1)); sleep 0.1
  done
  fail "$* printed '$("$@" 2>/dev/null || true)', not '$want'"
}

"$BUILD/versolune" --audio null "$PLS" &
PID=$!
expect Playing pc status
expect "$PLS" pc metadata xesam:url
expect "Some Song" pc metadata xesam:title
expect "Some Artist" pc metadata xesam:artist
i=0
until grep -q 'string "Some Song"' "$DIR/signals"; do
  i=$((i + 1)); [ $i -lt 50 ] || fail "no PropertiesChanged with the song's title"
  sleep 0.1
done
echo "ok: the song's title came with PropertiesChanged"

call org.mpris.MediaPlayer2.Player.OpenUri string:"$M3U" >/dev/null || fail "OpenUri refused $M3U"
expect "$M3U" pc metadata xesam:url
expect Playing pc status
expect "Some Song" pc metadata xesam:title

quit_player
echo "the station played and its song reached the desktop"
