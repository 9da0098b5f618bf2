# The checks, one function per item; each prints "item N SCREEN tries=T faults=F".

# 4: Find in the debugger (SbFind, tick byte 1, Find): the debugger keeps the keyboard.
item_find() {
  local tries=$1 faults=0 i D F fx fy fw fh
  xdotool windowactivate --sync "$MAIN"; xdotool key alt+F12
  D=$(wait_window '^Debugger$') || { echo "item 4 $SCREEN: no debugger"; return; }
  wait_for 10 sh -c "[ \"\$(xdotool getactivewindow)\" = $D ]"
  for i in $(seq "$tries"); do
    click "$D" 636 21
    F=$(wait_window '^Find in memory$') || { faults=$((faults + 1)); log "find $i: no search window"; continue; }
    wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $F ]"
    read -r fx fy fw fh <<<"$(geometry "$F")"
    dark_at $((fx + 89)) $((fy + 105)) || click "$F" 89 105
    wait_for 5 dark_at $((fx + 89)) $((fy + 105))
    click "$F" 394 131
    if wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $D ] && ! xwininfo -id $F | grep -q IsViewable"; then :; else
      faults=$((faults + 1)); log "find $i: active $(active) ($(xdotool getwindowname "$(active)"))"; shot "find-fault-$SCREEN-$i" >/dev/null
    fi
  done
  echo "item 4 $SCREEN tries=$tries faults=$faults"
  xdotool windowactivate --sync "$D"; xdotool key alt+F4; wait_for 5 sh -c "! xwininfo -id $D | grep -q IsViewable"
}

# 6: an 88-character line typed by xdotool at its fastest arrives whole.
item_long_line() {
  local tries=$1 faults=0 i got
  local text="Mgld 4321 save 0123 load 4567 dump 89ab list 0102 fefe Move 1234 5678 9abc find 01 fe Ok"
  for i in $(seq "$tries"); do
    machine_reset
    xdotool windowactivate --sync "$MAIN"
    xdotool type --delay 1 "$text"
    got=$(wait_keys ${#text})
    if [ "$got" != "$text" ]; then
      faults=$((faults + 1)); log "long line $i: got '$got'"; shot "long-line-$SCREEN-$i" >/dev/null
    fi
  done
  echo "item 6 $SCREEN tries=$tries faults=$faults"
}

# 1: settings, poke and memory dialogs open wholly on the screen and clear of
# the main window's bars.  Prints each dialog's frame.
dialog_place() {  # NAME-REGEX then the keys or clicks that open it
  local name=$1 W fx fy fw fh verdict=ok
  shift
  xdotool windowactivate --sync "$MAIN"
  "$@"
  W=$(wait_window "$name") || { echo "  $name: did not open"; return 1; }
  wait_for 5 sh -c "xwininfo -id $W | grep -q IsViewable"
  sleep 0.3
  read -r fx fy fw fh <<<"$(frame_geometry "$W")"
  inside_screen "$fx" "$fy" "$fw" "$fh" || verdict="OFF SCREEN"
  clear_of_bars "$fx" "$fy" "$fw" "$fh" || verdict="$verdict OVER BARS"
  echo "  $(xdotool getwindowname "$W"): frame ${fw}x${fh}+${fx}+${fy}, main $(frame_geometry "$MAIN" | awk '{print $3"x"$4"+"$1"+"$2}'): $verdict"
  [ "$verdict" = ok ] || shot "dialog-$SCREEN-$(date +%s)" >/dev/null
  xdotool windowactivate --sync "$W" 2>/dev/null; xdotool key Escape
  wait_for 5 sh -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable"
  [ "$verdict" = ok ]
}
open_settings() { xdotool key alt+g; }
open_poke() { click "$MAIN" 20 8; sleep 0.4; click "$MAIN" 53 171; }
open_memory() { xdotool key alt+F11; }
item_dialogs() {
  local faults=0
  dialog_place 'ettings|Options|General' open_settings || faults=$((faults + 1))
  dialog_place 'Poke' open_poke || faults=$((faults + 1))
  dialog_place 'emory' open_memory || faults=$((faults + 1))
  echo "item 1 $SCREEN tries=3 faults=$faults"
}

# 7: Cancel on Open snapshot (the button, or Escape) leaves the machine as it
# was: the keys typed before still show, and it still runs (a key typed after
# shows too).
item_snapshot_cancel() {
  local tries=$1 how faults i W wx wy ww wh got
  for how in button escape; do
    faults=0
    for i in $(seq "$tries"); do
      machine_reset
      xdotool windowactivate --sync "$MAIN"; xdotool type --delay 30 "ab"; wait_keys 2 >/dev/null
      xdotool key shift+alt+F2
      W=$(wait_window 'snapshot|Snapshot') || { faults=$((faults + 1)); log "snapshot $i: no dialog"; continue; }
      wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $W ]"
      sleep 0.5
      [ "$i" = 1 ] && shot "open-snapshot-$SCREEN" >/dev/null
      if [ "$how" = button ]; then
        read -r wx wy ww wh <<<"$(geometry "$W")"
        click "$W" $((ww - 53)) $((wh - 54))  # Cancel, above the "do not run" box
      else
        xdotool key Escape
      fi
      wait_for 5 sh -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable" || { faults=$((faults + 1)); log "snapshot $i ($how): still open"; shot "snapshot-open-$SCREEN-$how-$i" >/dev/null; xdotool key Escape; continue; }
      wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $MAIN ]"
      xdotool type --delay 30 "c"
      got=$(wait_keys 3)
      [ "$got" = "abc" ] || { faults=$((faults + 1)); log "snapshot $i ($how): keys '$got'"; shot "snapshot-$SCREEN-$how-$i" >/dev/null; }
    done
    echo "item 7 $SCREEN cancel by $how tries=$tries faults=$faults"
  done
}

# 3: the printer output window's first place keeps clear of the main window's bars.
item_printer() {
  local W fx fy fw fh verdict=ok
  xdotool windowactivate --sync "$MAIN"; xdotool key alt+o
  W=$(wait_window 'rint') || { echo "item 3 $SCREEN: no printer window"; return; }
  sleep 0.5
  read -r fx fy fw fh <<<"$(frame_geometry "$W")"
  inside_screen "$fx" "$fy" "$fw" "$fh" || verdict="OFF SCREEN"
  clear_of_bars "$fx" "$fy" "$fw" "$fh" || verdict="$verdict OVER BARS"
  echo "item 3 $SCREEN printer window frame ${fw}x${fh}+${fx}+${fy}: $verdict"
  [ "$verdict" = ok ] || shot "printer-$SCREEN" >/dev/null
  xdotool windowactivate --sync "$W"; xdotool key alt+F4
  wait_for 5 sh -c "! xwininfo -id $W 2>/dev/null | grep -q IsViewable"
}

# 2: windows left far right and low on a large screen; after a restart on a
# small one they are moved (and shrunk if need be) onto it.
place_far() {  # at the large screen: main window and the debugger at the bottom right
  local D
  xdotool windowactivate --sync "$MAIN"; xdotool key alt+3   # 300%
  sleep 1
  xdotool windowmove "$MAIN" 1000 250
  xdotool key alt+F12
  D=$(wait_window '^Debugger$') && xdotool windowmove "$D" 1300 700
  sleep 1
  log "before restart: main $(frame_geometry "$MAIN"), debugger $(frame_geometry "$D")"
  xdotool windowactivate --sync "$D"; xdotool key alt+F4
  wait_for 5 sh -c "! xwininfo -id $D 2>/dev/null | grep -q IsViewable"
}
item_restored() {
  local D fx fy fw fh faults=0
  read -r fx fy fw fh <<<"$(frame_geometry "$MAIN")"
  inside_screen "$fx" "$fy" "$fw" "$fh" || faults=$((faults + 1))
  echo "  main window frame ${fw}x${fh}+${fx}+${fy}"
  xdotool windowactivate --sync "$MAIN"; xdotool key alt+F12
  D=$(wait_window '^Debugger$') && sleep 0.5
  read -r fx fy fw fh <<<"$(frame_geometry "$D")"
  inside_screen "$fx" "$fy" "$fw" "$fh" || faults=$((faults + 1))
  echo "  debugger frame ${fw}x${fh}+${fx}+${fy}"
  [ "$faults" = 0 ] || shot "restored-$SCREEN" >/dev/null
  xdotool windowactivate --sync "$D"; xdotool key alt+F4
  wait_for 5 sh -c "! xwininfo -id $D 2>/dev/null | grep -q IsViewable"
  echo "item 2 $SCREEN windows=2 faults=$faults"
}

# 5: Play in the tape browser, then "JUMP 001" typed at once: every key
# reaches the machine with its Shift, and the main window has the keyboard.
item_tape_play() {
  local tries=$1 faults=0 i T got
  python3 -c "import sys; b = bytes(range(1, 65)); open(sys.argv[1], 'wb').write(len(b).to_bytes(2, 'little') + b)" "$PROG/day.ptp"
  xdotool windowactivate --sync "$MAIN"; xdotool key alt+F2
  wait_window 'ape' >/dev/null && sleep 0.5
  xdotool type --delay 10 "$PROG/day.ptp"; xdotool key Return
  T=$(wait_window '^Tape browser') || { xdotool windowactivate --sync "$MAIN"; xdotool key alt+t; T=$(wait_window '^Tape browser'); }
  for i in $(seq "$tries"); do
    machine_reset >/dev/null
    xdotool windowactivate --sync "$T"
    click "$T" 16 211; sleep 0.3   # Stop
    click "$T" 46 211               # Play
    wait_for 5 sh -c "[ \"\$(xdotool getactivewindow)\" = $T ]"
    xdotool type --delay 12 "JUMP 001"
    got=$(wait_keys 8)
    if [ "$got" != "JUMP 001" ] || [ "$(active)" != "$MAIN" ]; then
      faults=$((faults + 1)); log "tape $i: '$got'"; shot "tape-$SCREEN-$i" >/dev/null
    fi
  done
  echo "item 5 $SCREEN tries=$tries faults=$faults"
  xdotool windowactivate --sync "$T"; click "$T" 16 211; xdotool key alt+F4
}

# 10: a recording cut inside its start snapshot is refused in a box titled
# "Open action recording" (the recording made with File > Action recording).
prc_menu() {  # clicks the item at Y in File > Action recording
  xdotool windowactivate --sync "$MAIN"
  click "$MAIN" 20 8; sleep 0.5; click "$MAIN" 60 147; sleep 0.7
  xdotool mousemove "$(($(geometry "$MAIN" | cut -d' ' -f1) + 470))" "$(($(geometry "$MAIN" | cut -d' ' -f2) + $1))" click 1
}
item_cut_recording() {
  local tries=$1 faults=0 i W B
  prc_menu 170   # Create a new recording...
  W=$(wait_window 'Create action recording') || { echo "item 10: no dialog"; return; }
  sleep 0.3; xdotool type --delay 10 "$PROG/day.prc"; xdotool key Return
  W=$(wait_window '^Action recording$') && sleep 0.5 && xdotool key Return   # OK: from the current state
  sleep 1
  prc_menu 214   # Stop the recording
  B=$(wait_window '^Action recording$') && sleep 0.3 && xdotool key n         # not compacted
  wait_for 5 test -s "$PROG/day.prc"
  head -c 309 "$PROG/day.prc" >"$PROG/cut.prc"   # inside the start snapshot (block of 756 bytes from 4)
  for i in $(seq "$tries"); do
    prc_menu 148   # Play back a recording...
    W=$(wait_window '^Open$') || { faults=$((faults + 1)); continue; }
    sleep 0.3; xdotool type --delay 10 "$PROG/cut.prc"; xdotool key Return
    if B=$(wait_window '^Open action recording$'); then
      xdotool windowactivate --sync "$B"; xdotool key Return
      wait_for 5 sh -c "! xwininfo -id $B 2>/dev/null | grep -q IsViewable"
    else
      faults=$((faults + 1)); shot "cut-recording-$SCREEN-$i" >/dev/null
    fi
  done
  echo "item 10 $SCREEN tries=$tries faults=$faults"
}
