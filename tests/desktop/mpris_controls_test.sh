#!/bin/sh
# How the window answers the desktop's media-player calls, one row each, driven by playerctl and
# dbus-send on a private session bus (run under dbus-run-session): the ends of the list, the
# pause kept across Next, rate 0, the address as a URI (also of a name that is not UTF-8), the
# tags (several artists as a list), https addresses.
set -eu
BUILD=$1
SOURCE=$2
. "$SOURCE/tests/desktop/mpris_bus.sh"

# A tagged song with a front cover whose name needs percent-encoding, then the demo song.
FIRST="$DIR/a b é.mp3"
sox -q -n -r 22050 -c 1 -b 16 "$DIR/tone.wav" synth 30 sine 440 vol 0.3
printf '\377\330\377\340front cover\377\331' >"$DIR/picture.jpg"
lame --quiet --tt "Tone" --ta "Tester" --tl "Test Album" --tg Folk --tn 7 --ti "$DIR/picture.jpg" \
  "$DIR/tone.wav" "$FIRST"
cp "$SOURCE/demo/demo.mp3" "$DIR/b.mp3"
FIRST_URI="file://$DIR/a%20b%20%C3%A9.mp3"
# A Latin-1 name (the byte 0xE9) with two artists.
flac -s -T "ARTIST=First Artist" -T "ARTIST=Second Artist" -o "$DIR/caf$(printf '\351').flac" "$DIR/tone.wav"
LATIN_URI="file://$DIR/caf%E9.flac"
SECOND_URI="file://$DIR/b.mp3"

# The FLAC decoder is the plug-in beside the program.
VERSOLUNE_PLUGIN_PATH="$BUILD" "$BUILD/versolune" --audio null "$FIRST" "$DIR/b.mp3" &
PID=$!

# Methods called as they are, whatever the Can* properties say.
player() { call org.mpris.MediaPlayer2.Player."$1" >/dev/null; }
property() {
  call org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:"$1" | awk 'END { print $NF }'
}
set_property() {
  call org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player string:"$1" variant:"$2" >/dev/null
}
# What the check prints once it settles on the expected text (the player answers from its event
# loop), or what it printed last.
settle() {
  want=$1 check=$2 i=0
  while [ $i -lt 50 ]; do
    got=$(eval "$check" 2>/dev/null || true)
    [ "$got" = "$want" ] && break
    i=$((i + 1)); sleep 0.1
  done
  printf '%s' "$got"
}

settle Playing "pc status" >/dev/null
pc loop None

# The artists of the metadata, in order, each followed by ';'.
artists() {
  call org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player string:Metadata |
    awk '/"xesam:artist"/ { on = 1; next } on && /^ *string / { sub(/^ *string "/, ""); sub(/"$/, ""); printf "%s;", $0 }
         on && /\]/ { exit }'
}
# The file mpris:artUrl names holds the song's front cover.
cover() { url=$(pc metadata mpris:artUrl); [ -n "$url" ] && cmp -s "${url#file://}" "$DIR/picture.jpg" && echo same; }

# name | what is done | what is checked | what it prints
while IFS='|' read -r name action check want; do
  [ -n "$name" ] || continue
  eval "$action" || fail "$name: '$action' failed"
  want=$(eval "printf '%s' \"$want\"")
  got=$(settle "$want" "$check")
  [ "$got" = "$want" ] || fail "$name: '$check' printed '$got', not '$want'"
  echo "ok: $name"
done <<'ROWS'
the address is a URI|true|pc metadata xesam:url|$FIRST_URI
the genre is known|true|pc metadata xesam:genre|Folk
the track number is known|true|pc metadata xesam:trackNumber|7
the front cover is a file in the cache|true|cover|same
nothing before the first entry|player Previous|echo $(pc metadata xesam:url) $(pc status)|$FIRST_URI Playing
no previous offered at the first entry|true|property CanGoPrevious|false
rate 0 pauses|set_property Rate double:0|pc status|Paused
next while paused stays paused|player Next|echo $(pc metadata xesam:url) $(pc status)|$SECOND_URI Paused
nothing after the last entry|pc play; player Next|echo $(pc metadata xesam:url) $(pc status)|$SECOND_URI Playing
no next offered at the last entry|true|property CanGoNext|false
https addresses open|true|call org.mpris.MediaPlayer2.Player.OpenUri string:https://127.0.0.1:1/live >/dev/null && echo accepted|accepted
a name that is not UTF-8 opens and keeps its bytes|call org.mpris.MediaPlayer2.Player.OpenUri string:$LATIN_URI >/dev/null|pc metadata xesam:url|$LATIN_URI
several artists are a list in their order|true|artists|First Artist;Second Artist;
ROWS

quit_player
echo "the player follows the media-player rules"
