#!/bin/sh
# Runs a command in an X server of its own: xvfb-test.sh WxHxD COMMAND...
# The server takes the first free display itself (-displayfd), so that several
# can start at once; the command's exit status is the script's.
set -eu
screen=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
tries=0
until [ -s "$dir/display" ] && grep -q '^[0-9][0-9]*$' "$dir/display"; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
    echo "xvfb-test: the X server did not start" >&2
    cat "$dir/log" >&2
    kill "$server" 2>/dev/null || true
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
status=0
DISPLAY=":$(cat "$dir/display")" "$@" || status=$?
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
exit "$status"
