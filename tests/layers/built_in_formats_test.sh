#!/bin/sh
# The build's copy of the formats each input declares into the format table: every declaration
# is copied word for word, and an input whose row names formats declared where the copy cannot
# take them stops the build, naming the file.
# Usage: built_in_formats_test.sh CMAKE SOURCE_DIR
set -eu
CMAKE=$1
SRC=$2
INPUT=$SRC/src/engine/input
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
collect() { "$CMAKE" -DSOURCES="$1" -DOUTPUT="$DIR/out.inc" -P "$SRC/cmake/built_in_formats.cmake"; }

collect "$INPUT/mpeg_input.cpp|$INPUT/plugin_host.cpp|$INPUT/wav_input.cpp" || fail "the inputs' formats were not collected"
grep -q '^    from_mpeg_input::kMpegFormats,$' "$DIR/out.inc" || fail "MPEG's formats not listed"
grep -q '^    from_wav_input::kWavFormats,$' "$DIR/out.inc" || fail "WAV's formats not listed"
grep -q '"audio/x-wav audio/wav"' "$DIR/out.inc" || fail "WAV's types not copied"
! grep -q plugin_host "$DIR/out.inc" || fail "the plug-in row, which declares no format, was listed"

# Planted: a declaration not at the start of a line, and one of another shape.
sed 's/^constexpr FormatFacts/static constexpr FormatFacts/' "$INPUT/wav_input.cpp" >"$DIR/hidden.cpp"
sed 's/^constexpr FormatFacts kWavFormats\[\]/constexpr FormatFacts kWavFormats[1]/' "$INPUT/wav_input.cpp" >"$DIR/sized.cpp"
for planted in hidden sized; do
  if err=$(collect "$INPUT/mpeg_input.cpp|$DIR/$planted.cpp" 2>&1); then fail "$planted.cpp was taken: $(cat "$DIR/out.inc")"; fi
  printf '%s\n' "$err" | grep -q "$planted.cpp" || fail "$planted.cpp: the failure does not name the file: $err"
done
echo "the inputs' formats are collected, and the planted declarations stop the build"
