#!/bin/sh
# Fails when PROGRAM needs a shared library whose name matches PATTERN (an extended regular
# expression), or when its dynamic section cannot be read.
# Usage: links_none_of.sh PROGRAM PATTERN
set -eu
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "FAIL: no libraries read from $1" >&2; exit 1; }
if printf '%s\n' "$needed" | grep -E "$2"; then
  echo "FAIL: $1 links the libraries above" >&2
  exit 1
fi
