#!/bin/bash
# A user's session with the real program, driven only by xdotool under Xvfb
# and openbox: user-session.sh [BUILD-DIR].  Figures on stdout, screenshots
# in $SHOTS (default /tmp/user-session-shots).  Runs at 1024x768, then on a
# 1920x1080 server with the same configuration (where the windows are left at
# the bottom right, enlarged), then at 1024x768 again.  Figures per check:
# "item N SIZE tries=T faults=F".
HERE=$(cd "$(dirname "$0")" && pwd)
SRC=$(cd "$HERE/../.." && pwd)
BUILD=$(cd "${1:-$SRC/build}" && pwd)
SHOTS=${SHOTS:-/tmp/user-session-shots}; mkdir -p "$SHOTS"
. "$HERE/lib.sh"
. "$HERE/items.sh"
make_program_folder "$(mktemp -d /tmp/user-session.XXXXXX)"
log "program folder $PROG"
trap 'kill "$ORVIK_PID" 2>/dev/null; stop_x' EXIT
for size in 1024x768 1920x1080 1024x768; do
  start_x "$size"
  start_orvik || exit 1
  [ -n "$FAR" ] && item_restored
  item_dialogs
  [ "$size" = 1024x768 ] && [ -z "$FAR" ] && item_printer
  item_snapshot_cancel "${CANCEL_TRIES:-5}"
  item_long_line "${LONG_TRIES:-5}"
  item_find "${FIND_TRIES:-20}"
  [ -z "$FAR" ] && item_tape_play "${TAPE_TRIES:-5}"
  [ -z "$FAR" ] && [ "$size" = 1024x768 ] && item_cut_recording "${CUT_TRIES:-5}"
  FAR=
  [ "$size" = 1920x1080 ] && { place_far; FAR=1; }
  stop_orvik
  stop_x
done
