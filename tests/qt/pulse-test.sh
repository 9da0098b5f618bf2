#!/bin/sh
# Runs a command with the sound going to a PulseAudio server of its own, whose
# one output plays into nothing at a sound card's pace (module-null-sink), as
# a desktop's sound server does: pulse-test.sh COMMAND...
# ALSA's default output is that server (alsa-pulse.conf, through the pulse
# plugin of libasound2-plugins); the server runs in a folder of its own and
# ends with the command, whose exit status is the script's. Without pulseaudio
# or the plugin the command runs on the machine's own ALSA set-up, with a
# message; with CI set that fails instead.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
plugin=
for dir in /usr/lib/*/alsa-lib /usr/lib/alsa-lib /usr/lib64/alsa-lib; do
  if [ -e "$dir/libasound_module_pcm_pulse.so" ]; then plugin=$dir/libasound_module_pcm_pulse.so; break; fi
done
if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null || [ -z "$plugin" ]; then
  if [ -n "${CI:-}" ]; then
    echo "pulse-test: pulseaudio, pactl or ALSA's pulse plugin is missing (scripts/install-deps.sh installs them)" >&2
    exit 1
  fi
  echo "pulse-test: no PulseAudio here (packages pulseaudio, libasound2-plugins): the sound goes to the machine's own ALSA set-up" >&2
  exec "$@"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/pulse-test.XXXXXX")
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -m 700 "$dir/runtime" "$dir/home"
cat > "$dir/server.pa" <<PA
load-module module-native-protocol-unix socket=$dir/native auth-anonymous=1
load-module module-null-sink sink_name=orvik_test
set-default-sink orvik_test
PA
# The clients never start a server of their own.
printf "autospawn = no\ncookie-file = %s\n" "$dir/home/.config/pulse/cookie" > "$dir/client.conf"
export PULSE_CLIENTCONFIG="$dir/client.conf" PULSE_SERVER="unix:$dir/native"
# Not a system-wide server, also when run as root (which PulseAudio only warns
# about); its cookie, state and run-time files in the folder. It ends with this
# script also when the script is killed (setpriv's parent-death signal).
on_our_death=
if command -v setpriv >/dev/null; then on_our_death="setpriv --pdeathsig TERM"; fi
HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/runtime" \
  DBUS_SESSION_BUS_ADDRESS=disabled: \
  $on_our_death pulseaudio -n -F "$dir/server.pa" --daemonize=no --system=no --exit-idle-time=-1 --use-pid-file=no \
  --log-target=stderr --log-level=error >"$dir/log" 2>&1 &
server=$!
tries=0
until pactl info >/dev/null 2>&1; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 600 ]; then
    echo "pulse-test: the PulseAudio server did not start" >&2
    cat "$dir/log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
status=0
ALSA_CONFIG_PATH="$here/alsa-pulse.conf" "$@" || status=$?
exit "$status"
