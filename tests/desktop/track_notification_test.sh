#!/bin/sh
# The desktop's note when another song plays, on a private session bus (run under
# dbus-run-session) with a small notification service: the title, singer and album, the front
# cover as its image, each note replacing the one before; no note once the setting is off.
set -eu
BUILD=$1
SOURCE=$2
. "$SOURCE/tests/desktop/mpris_bus.sh"

NOTES="$DIR/notes"
: >"$NOTES"
/usr/bin/python3 "$SOURCE/tests/desktop/notification_server.py" "$NOTES" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null; cleanup' EXIT
. "$SOURCE/tests/desktop/bus_name.sh"
wait_for_bus_name org.freedesktop.Notifications || fail "the notification service did not start"

sox -q -n -r 22050 -c 1 -b 16 "$DIR/tone.wav" synth 30 sine 440 vol 0.3
printf '\377\330\377\340front cover\377\331' >"$DIR/picture.jpg"
lame --quiet --tt "Tone" --ta "Tester" --tl "Test Album" --ti "$DIR/picture.jpg" "$DIR/tone.wav" "$DIR/a.mp3"
lame --quiet --tt "Second" "$DIR/tone.wav" "$DIR/b.mp3"

count() { wc -l <"$NOTES" | tr -d ' '; }
wait_for_notes() {
  i=0
  while [ "$(count)" -lt "$1" ]; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "$1 notes expected, $(count) came"
    sleep 0.1
  done
}
# Field of note n (1 = the first) as Python sees it.
note() { /usr/bin/python3 -c 'import json, sys; print(eval(sys.argv[2], {}, json.loads(open(sys.argv[1]).readlines()[int(sys.argv[3]) - 1])))' "$NOTES" "$2" "$1"; }
expect() { [ "$2" = "$3" ] || fail "$1: '$2', not '$3'"; echo "ok: $1"; }

"$BUILD/versolune" --audio null "$DIR/a.mp3" "$DIR/b.mp3" &
PID=$!
wait_for_notes 1
expect "the title is the summary" "$(note 1 summary)" "Tone"
expect "singer and album are the body" "$(note 1 'body.replace(chr(10), "|")')" "Tester|Test Album"
art=$(note 1 'hints.get("image-path", "")')
case $art in file://*) ;; *) fail "no cover as the note's image: '$art'" ;; esac
cmp -s "${art#file://}" "$DIR/picture.jpg" || fail "the note's image is not the song's cover"
echo "ok: the front cover is the note's image"

call org.mpris.MediaPlayer2.Player.Next >/dev/null
wait_for_notes 2
expect "the next song's note" "$(note 2 summary)" "Second"
expect "it replaces the one before" "$(note 2 replaces)" "1"
expect "a song without a cover has no image" "$(note 2 '"image-path" in hints')" "False"
quit_player

# Turned off: the song plays, and no note comes.
settings=$(grep -rl '"TrackNotifications"=dword:00000001' "$VERSOLUNE_HOME")
sed -i 's/"TrackNotifications"=dword:00000001/"TrackNotifications"=dword:00000000/' $settings
"$BUILD/versolune" --audio null "$DIR/a.mp3" &
PID=$!
i=0
until [ "$(pc status)" = "Playing" ]; do
  i=$((i + 1)); [ $i -lt 100 ] || fail "the song did not play"
  sleep 0.1
done
sleep 1
expect "no note with the setting off" "$(count)" "2"
quit_player
