#!/usr/bin/env bash
# Installs a build into a DESTDIR and starts the installed program the way a user
# does: as a non-root user, with the installed prefix read-only and HOME/XDG_* in
# a temporary folder, under a private X server with a window manager.
#  - installed: a window appears, the configuration is made in $XDG_CONFIG_HOME/orvik
#    from the shipped default, a window size chosen with its menu key (Alt+1) is there
#    after a restart, and nothing is written into the prefix;
#  - portable: a program folder holding a writable Orvik.xml keeps its configuration
#    there and leaves the user's folder alone;
#  - file types: with the installed MIME package beside the system's database, our
#    tapes, recordings and ROM modules get Orvik's types, and files of the programs
#    that share those extensions keep theirs where their content tells them apart;
#  - the man page names the installed share folder.
# With --readme it first takes the README's steps, in the README's order, on a fresh
# clone of the checked-out commit (HEAD; changes not committed are not in it), as the
# user (nobody when run as root, then also without network where a network namespace
# can be made): the run command `bash scripts/run.sh` builds and starts the program,
# which keeps its configuration in build/bin/ (a window size chosen there is stored in
# build/bin/Orvik.xml, and $XDG_CONFIG_HOME/orvik is not made); the run command again,
# the everyday start of the built program; both with stand-ins of apt-get, apt and sudo
# that fail, so that neither may be called when every package is installed; then the
# package step (`bash scripts/install-deps.sh --package`, `cd build && cpack -G DEB`,
# the .deb's installation simulated with apt-get -s) and
# `cmake --install build --prefix /usr/local` into a DESTDIR, whose result the checks
# above then start.
# Usage: scripts/install-test.sh [BUILD_DIR]   (default: build)
#        scripts/install-test.sh --readme
set -euo pipefail
readme=0
if [ "${1:-}" = "--readme" ]; then
  readme=1
else
  build=$(cd "${1:-build}" && pwd)
fi
src=$(cd "$(dirname "$0")/.." && pwd)
for tool in xvfb-run xdotool openbox update-mime-database gio; do
  command -v "$tool" >/dev/null || { echo "install-test: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/orvik-install-test.XXXXXX)
cleanup() { chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
chmod 755 "$work"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

# What the user's steps share: waiting for a window, closing it, the window manager.
cat > "$work/helpers.sh" <<'HELPERS'
fail() { echo "install-test: $*" >&2; exit 1; }

# Waits (bounded: TRIES times 0.1 s, default 300) for a visible window of the
# process; prints its id.
window_of() {
  local pid=$1 tries=${2:-300} id
  for _ in $(seq 1 "$tries"); do
    id=$(xdotool search --onlyvisible --pid "$pid" --name '^Orvik' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# What a program without its window is doing: its windows, its state and its threads.
describe() {
  local pid=$1 w
  {
    echo "install-test: windows of $pid:"
    for w in $(xdotool search --pid "$pid" 2>/dev/null); do
      echo "  $w '$(xdotool getwindowname "$w" 2>/dev/null)' $(xwininfo -id "$w" 2>/dev/null | grep 'Map State' || true)"
    done
    ps -o pid,stat,etime,wchan:30,cmd -p "$pid" || true
    if command -v gdb >/dev/null; then
      timeout 60 gdb -batch -p "$pid" -ex 'thread apply all bt 25' 2>&1 | grep -E '^(Thread|#)' | head -150 || true
    fi
  } >&2
}
# The client size of a window: "W H".
size_of() { xdotool getwindowgeometry --shell "$1" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}'; }

# run_once KEY TRIES COMMAND...: starts the command (the program, or a script that
# ends by executing it), waits up to TRIES times 0.1 s for its window, optionally
# presses KEY in it, closes it with Alt+F4 and waits for it to end; prints the window
# size seen before the key.
run_once() {
  local key=$1 tries=$2 pid id size
  shift 2
  "$@" >"$HOME/out.log" 2>&1 &
  pid=$!
  id=$(window_of "$pid" "$tries") || { tail -n 80 "$HOME/out.log" >&2; describe "$pid"; fail "no window from $*"; }
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || xdotool windowfocus --sync "$id"
  size=$(size_of "$id")
  if [ -n "$key" ]; then
    xdotool key --clearmodifiers "$key"
    # The window takes its new size; wait for it (bounded).
    for _ in $(seq 1 100); do [ "$(size_of "$id")" != "$size" ] && break; sleep 0.1; done
  fi
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "$* did not end after Alt+F4"; }
  wait "$pid" || fail "$* ended with $?"
  echo "$size"
}

# Starts openbox; the program starts once the manager runs: a window mapped while
# the manager is still starting may never be shown.
start_window_manager() {
  openbox >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  trap 'kill $wm 2>/dev/null || true' EXIT
}
HELPERS

user_env=(env -i PATH="$PATH" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
  XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/runtime"
  QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled: LANG=C.UTF-8)
# The user: the caller, or nobody when that is root (nobody owns only what
# chown_user gives it).
as_user=("${user_env[@]}")
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups "${user_env[@]}"); fi
chown_user() { if [ "$(id -u)" -eq 0 ]; then chown -R nobody:nogroup "$@"; fi; }
install_prefix=/usr

if [ "$readme" -eq 1 ]; then
  for tool in git cpack apt-get; do
    command -v "$tool" >/dev/null || { echo "install-test: $tool is missing" >&2; exit 1; }
  done
  clone="$work/clone"
  if commit=$(git -C "$src" rev-parse HEAD 2>/dev/null); then
    git -c safe.directory="$src" clone -q --no-checkout "$src" "$clone"
    git -C "$clone" -c safe.directory="$src" fetch -q "$src" HEAD
    git -C "$clone" checkout -q --detach FETCH_HEAD
    [ -z "$(git -C "$src" status --porcelain --untracked-files=no 2>/dev/null)" ] ||
      echo "install-test: the clone holds commit $commit; changes not committed are not in it"
  else
    # Not a git checkout: the source tree without its build folders.
    mkdir "$clone"
    tar -C "$src" --exclude='./build*' -cf - . | tar -C "$clone" -xf -
  fi
  # Stand-ins of what an everyday start must not call.
  mkdir "$work/stubs"
  for tool in apt-get apt sudo; do
    printf '#!/bin/sh\necho "%s $*" >> "$HOME/called"\necho "install-test: the run command called %s $*" >&2\nexit 1\n' \
      "$tool" "$tool" > "$work/stubs/$tool"
  done
  chmod 755 "$work/stubs" "$work/stubs/"*
  cat > "$work/readme-steps.sh" <<'INNER'
set -euo pipefail
work=$1
clone=$work/clone
. "$work/helpers.sh"
start_window_manager
cd "$clone"
no_apt=(env PATH="$work/stubs:$PATH")
# The run command on the fresh clone builds the program (bounded: an hour) and starts
# it; its configuration is the one beside the program.
run_once alt+2 36000 "${no_apt[@]}" bash scripts/run.sh >/dev/null
grep -q 'size="double"' build/bin/Orvik.xml || fail "Alt+2 (200%) not stored in build/bin/Orvik.xml"
[ -e "$XDG_CONFIG_HOME/orvik" ] && fail "the run command's program made $XDG_CONFIG_HOME/orvik"
# The everyday start of the built program.
run_once "" 3000 "${no_apt[@]}" bash scripts/run.sh >/dev/null
[ -e "$HOME/called" ] && fail "the run command called: $(cat "$HOME/called")"
echo "install-test: the run command built and started the program twice without apt-get or sudo"
# The package step (its `sudo apt install` simulated), then the install straight from
# the build into a staging folder.
"${no_apt[@]}" bash scripts/install-deps.sh --package
{ cd build && cpack -G DEB >/dev/null && cd ..; } || fail "cd build && cpack -G DEB && cd .. failed"
apt-get install -s ./build/orvik_*_amd64.deb >/dev/null || fail "the package would not install"
DESTDIR="$work/dest" cmake --install build --prefix /usr/local >/dev/null
[ -e "$HOME/called" ] && fail "the package step called: $(cat "$HOME/called")"
echo "install-test: the README's package step and cmake --install passed"
INNER
  chown_user "$work/home" "$work/runtime" "$clone"
  mkdir "$work/dest"
  chown_user "$work/dest"
  netns=()
  if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
    netns=(unshare -n)
    echo "install-test: the README's steps run without network"
  fi
  "${netns[@]}" "${as_user[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/readme-steps.sh" "$work"
  install_prefix=/usr/local
  # The user's home as it was before the README's steps.
  chown -R "$(id -u):$(id -g)" "$work/home" 2>/dev/null || true
  rm -rf "$work/home" && mkdir -p "$work/home"
else
  DESTDIR="$work/dest" cmake --install "$build" --prefix "$install_prefix" >/dev/null
fi
prefix="$work/dest$install_prefix"
for f in bin/orvik share/orvik/Orvik.xml share/orvik/Lang/English.ini \
         share/applications/io.github.orvik.Orvik.desktop share/metainfo/io.github.orvik.Orvik.metainfo.xml \
         share/mime/packages/io.github.orvik.Orvik.xml share/icons/hicolor/scalable/apps/io.github.orvik.Orvik.svg \
         share/icons/hicolor/48x48/apps/io.github.orvik.Orvik.png share/man/man1/orvik.1.gz \
         share/doc/orvik/README.md; do
  [ -f "$prefix/$f" ] || { echo "install-test: $f was not installed" >&2; exit 1; }
done
# The man page names the share folder of the prefix installed to.
gzip -dc "$prefix/share/man/man1/orvik.1.gz" | grep -qx "\.I $install_prefix/share/orvik/" ||
  { echo "install-test: the man page does not name $install_prefix/share/orvik/" >&2; exit 1; }

# File types, as a file manager sees them once the package is in /usr/share/mime:
# one database made of the system's own types and ours (update-mime-database into a
# temporary XDG_DATA_HOME, no other data folder), the content types asked of gio.
system_types=/usr/share/mime/packages/freedesktop.org.xml
[ -f "$system_types" ] || { echo "install-test: $system_types is missing" >&2; exit 1; }
mime="$work/mime-data"
mkdir -p "$mime/mime/packages" "$work/no-data" "$work/types"
cp "$system_types" "$prefix/share/mime/packages/io.github.orvik.Orvik.xml" "$mime/mime/packages/"
update-mime-database "$mime/mime" >/dev/null 2>&1
ff16() { head -c 16 /dev/zero | tr '\0' '\377'; }
# A tape of one header block "HELLO" with 4 data bytes (as the tape writer lays it out).
{ ff16; head -c 16 /dev/zero; printf 'UUUUUUUUUUUUUUUU'; printf '\000>\000\100\003\000HELLO   \000'; printf '\001\002\003\004\012'; } \
  > "$work/types/tape.pmd"
{ printf '\077\000'; ff16; head -c 47 /dev/zero; } > "$work/types/tape.ptp"
{ printf 'PSN\002'; head -c 60 /dev/zero; } > "$work/types/state.psn"
{ printf 'PRC\001'; head -c 60 /dev/zero; } > "$work/types/run.prc"
# A ROM module: 8080 code (JMP 8003h, then NOPs), no mark of its own.
{ printf '\303\003\200'; head -c 1021 /dev/zero; } > "$work/types/basic.rmm"
# Files of the other programs: a PageMaker-like file without the tape's sync runs, and
# an e-book and a RealMedia clip told by their own first bytes.
{ printf 'PM65'; head -c 60 /dev/urandom; } > "$work/types/doc.pmd"
{ head -c 60 /dev/zero; printf 'BOOKMOBI'; head -c 60 /dev/zero; } > "$work/types/book.prc"
{ printf '.RMF\000\000\000\022\000\001'; head -c 60 /dev/zero; } > "$work/types/clip.rmm"
type_of() {
  XDG_DATA_HOME="$mime" XDG_DATA_DIRS="$work/no-data" gio info -a standard::content-type "$1" 2>/dev/null |
    sed -n 's/^ *standard::content-type: //p'
}
types_ok=1
for pair in tape.pmd=application/x-orvik-pmd tape.ptp=application/x-orvik-ptp state.psn=application/x-orvik-psn \
            run.prc=application/x-orvik-prc basic.rmm=application/x-orvik-rmm \
            doc.pmd=application/x-pagemaker book.prc=application/x-mobipocket-ebook clip.rmm=application/vnd.rn-realmedia; do
  file=${pair%%=*} want=${pair#*=}
  got=$(type_of "$work/types/$file")
  [ "$got" = "$want" ] || { echo "install-test: $file is typed $got, not $want" >&2; types_ok=0; }
done
[ "$types_ok" -eq 1 ] || exit 1
echo "install-test: file types as a file manager sees them passed"

# A portable program folder: the installed program with its own writable configuration.
mkdir -p "$work/portable/Lang"
cp "$prefix/bin/orvik" "$work/portable/"
cp "$prefix/share/orvik/Orvik.xml" "$work/portable/"
cp "$prefix/share/orvik/Lang/English.ini" "$work/portable/Lang/"
chmod -R a-w "$prefix"
find "$prefix" -type f -exec sha1sum {} + | sort > "$work/prefix.before"

# The part that runs as the user.
cat > "$work/as-user.sh" <<'INNER'
set -euo pipefail
work=$1
prefix=$2
. "$work/helpers.sh"
start_window_manager

# Installed program.
cfg=$XDG_CONFIG_HOME/orvik/Orvik.xml
[ -e "$cfg" ] && fail "the configuration exists before the first start"
first=$(run_once alt+1 300 "$prefix/bin/orvik")
[ -f "$cfg" ] || fail "no configuration in $XDG_CONFIG_HOME/orvik"
grep -q 'size="normal"' "$cfg" || fail "Alt+1 (100%) not stored in $cfg"
second=$(run_once "" 300 "$prefix/bin/orvik")
third=$(run_once "" 300 "$prefix/bin/orvik")
[ "$second" = "$third" ] || fail "the restarted window is $third, not $second as stored"
[ "$first" != "$second" ] || fail "the window kept its first size $first after Alt+1 and a restart"
grep -q 'size="normal"' "$cfg" || fail "the restart lost the window size"

# Portable program folder.
rm -rf "$XDG_CONFIG_HOME/orvik"
run_once alt+2 300 "$work/portable/orvik" >/dev/null
grep -q 'size="double"' "$work/portable/Orvik.xml" || fail "Alt+2 (200%) not stored in the portable Orvik.xml"
[ -e "$XDG_CONFIG_HOME/orvik" ] && fail "portable mode made $XDG_CONFIG_HOME/orvik"
echo "install-test: window $first at the first start, $second after Alt+1 and a restart"
echo "install-test: installed and portable starts passed"
INNER

# As root, the programs run as nobody, who owns only the home and portable folders.
chown_user "$work/home" "$work/runtime" "$work/portable"
chmod 755 "$work/as-user.sh"
"${as_user[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/as-user.sh" "$work" "$prefix"
find "$prefix" -type f -exec sha1sum {} + | sort > "$work/prefix.after"
diff -q "$work/prefix.before" "$work/prefix.after" >/dev/null || { echo "install-test: the prefix changed" >&2; exit 1; }
[ -z "$(find "$prefix" -newer "$work/prefix.before")" ] || { echo "install-test: files were added to the prefix" >&2; exit 1; }
