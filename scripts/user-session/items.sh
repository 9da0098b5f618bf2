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
