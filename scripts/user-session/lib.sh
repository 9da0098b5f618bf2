# Helpers for driving the real program under Xvfb and openbox with xdotool.
# Sourced by user-session.sh; state: $PROG (program folder), $DISPLAY,
# $XVFB_PID, $WM_PID, $ORVIK_PID, $SHOTS (screenshot folder).

log() { echo "[$(date +%H:%M:%S)] $*"; }

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
  local limit=$(( $1 * 10 )) n=0
  shift
  until "$@" >/dev/null 2>&1; do
    n=$((n + 1))
    [ "$n" -ge "$limit" ] && return 1
    sleep 0.1
  done
}

# make_program_folder DIR: the executable, language files, our ROM, and the
# shipped configuration set to boot Model 2A from it.
make_program_folder() {
  PROG=$1
  mkdir -p "$PROG/Lang"
  cp "$BUILD/bin/orvik" "$PROG/"
  cp "$BUILD/bin/Lang/English.ini" "$PROG/Lang/"
  python3 "$HERE/make-rom.py" "$SRC/tests/owner/KeyScanner.inc" "$PROG/scanner.rom"
  python3 - "$BUILD/bin/Orvik.xml" "$PROG/Orvik.xml" <<'PY'
import sys
t = open(sys.argv[1]).read()
t = t.replace('current="Model-C2717"', 'current="Model-2A"')
at = t.index('<Model-2A ')
r = t.index('<RomFile/>', at)
t = t[:r] + '<RomFile>scanner.rom</RomFile>' + t[r + 10:]
open(sys.argv[2], 'w').write(t)
PY
}

# start_x WxH: an X server of that size with openbox.
start_x() {
  local fifo
  fifo=$(mktemp -u); mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  DISPLAY=":$(head -n1 "$fifo")"; export DISPLAY
  rm -f "$fifo"
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  wait_for 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window' || { log "openbox did not start on $DISPLAY"; return 1; }
  SCREEN=$1
  log "X server $DISPLAY at $1 (Xvfb $XVFB_PID, openbox $WM_PID)"
}
stop_x() {
  kill "$WM_PID" 2>/dev/null; wait "$WM_PID" 2>/dev/null
  kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
}

# The main window's X id, once mapped.
main_window() {
  local w
  w=$(xdotool search --all --onlyvisible --pid "$ORVIK_PID" --name '^Orvik' 2>/dev/null | head -n1)
  [ -n "$w" ] && echo "$w"
}
start_orvik() {
  (cd "$PROG" && exec ./orvik "$@" >>"$PROG/stdout.log" 2>&1 </dev/null) &
  ORVIK_PID=$!
  wait_for 20 main_window || { log "no main window"; return 1; }
  MAIN=$(main_window)
  wait_for 10 sh -c "xdotool getactivewindow | grep -qx $MAIN"
}
# Closes the program as a user does (Alt+F4 on the main window) and waits.
stop_orvik() {
  xdotool windowactivate --sync "$MAIN" 2>/dev/null
  xdotool key alt+F4
  local n=0
  while kill -0 "$ORVIK_PID" 2>/dev/null; do
    n=$((n + 1)); sleep 0.1
    [ "$n" -ge 100 ] && { log "still running; a box?"; shot stop-stuck; return 1; }
  done
  wait "$ORVIK_PID" 2>/dev/null
}

# geometry ID: "x y w h" of the client area in root coordinates (xwininfo).
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^  Width/{w=$NF} /^  Height/{h=$NF} END{print x, y, w, h}'
}
# frame_geometry ID: the same for the window manager's frame around it.
frame_geometry() {
  local f
  f=$(xwininfo -children -id "$1" | awk '/Parent window id/{print $4}')
  # openbox: client -> frame
  geometry "$f"
}
shot() { import -window root "$SHOTS/$1.png"; echo "$SHOTS/$1.png"; }

# The visible windows of the program other than the main window: "id name".
other_windows() {
  for w in $(xdotool search --onlyvisible --pid "$ORVIK_PID" 2>/dev/null); do
    [ "$w" = "$MAIN" ] && continue
    echo "$w $(xdotool getwindowname "$w")"
  done
}
# wait_window NAME-REGEX: the id of a newly shown window of that title.
wait_window() {
  local id n=0
  while :; do
    id=$(xdotool search --all --onlyvisible --pid "$ORVIK_PID" --name "$1" 2>/dev/null | grep -vx "$MAIN" | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    n=$((n + 1)); [ "$n" -ge 100 ] && return 1
    sleep 0.1
  done
}
active() { xdotool getactivewindow 2>/dev/null; }

# click ID X Y: a click at X,Y in the window's client area.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
# dark_at X Y: the root pixel at X,Y is dark (a ticked box's mark).
dark_at() {
  local v
  v=$(import -window root -crop 3x3+$(($1 - 1))+$(($2 - 1)) -colorspace gray -format '%[fx:mean]' info:)
  awk -v v="$v" 'BEGIN { exit !(v < 0.5) }'
}
# keys_seen: the keys our scanner shows on the machine's screen now.
keys_seen() {
  shot keys >/dev/null
  python3 "$HERE/read-keys.py" "$SHOTS/keys.png" $(geometry "$MAIN") 2>/dev/null
}
# wait_keys N: waits until N keys show (the screen is drawn a little later).
wait_keys() {
  local n=0 got
  while :; do
    got=$(keys_seen)
    [ "${#got}" -ge "$1" ] && break
    n=$((n + 1)); [ "$n" -ge 30 ] && break
    sleep 0.2
  done
  # and again: nothing more comes
  sleep 0.5; keys_seen
}
# Reset (Alt+F5): our ROM clears the screen and the key log.
machine_reset() {
  xdotool windowactivate --sync "$MAIN"
  xdotool key alt+F5
  wait_for 10 sh -c '[ -z "$(keys_seen)" ]'
}
# inside_screen X Y W H: the rectangle lies wholly on the screen.
inside_screen() {
  local sw=${SCREEN%x*} sh=${SCREEN#*x}
  [ "$1" -ge 0 ] && [ "$2" -ge 0 ] && [ $(($1 + $3)) -le "$sw" ] && [ $(($2 + $4)) -le "$sh" ]
}
# clear_of_bars X Y W H: the rectangle leaves the main window's title bar,
# menu bar and tool bar free (client top + 45 px is the tool bar's bottom).
clear_of_bars() {
  local mx my mw mh fx fy fw fh
  read -r mx my mw mh <<<"$(geometry "$MAIN")"
  read -r fx fy fw fh <<<"$(frame_geometry "$MAIN")"
  local top=$fy bottom=$((my + 45)) left=$fx right=$((fx + fw))
  [ "$2" -ge "$bottom" ] || [ $(($2 + $4)) -le "$top" ] || [ "$1" -ge "$right" ] || [ $(($1 + $3)) -le "$left" ]
}
