#!/usr/bin/env bash
# Checks scripts/install-deps.sh against stand-ins of dpkg-query, apt-get, sudo and
# id: which packages it asks about (the run command: only what the program needs to
# build and run), that it calls neither apt-get nor sudo when all are installed, and
# that it installs exactly the missing ones, through sudo only when not root.
# Usage: scripts/install-deps-test.sh
set -euo pipefail
script=$(cd "$(dirname "$0")" && pwd)/install-deps.sh
work=$(mktemp -d /tmp/orvik-install-deps-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# The packages as the README's table gives them: what the program needs to build and
# run, what cpack adds, and what the tests, fuzz targets and package checks add.
program="g++ cmake ninja-build pkg-config qt6-base-dev libpugixml-dev portaudio19-dev zlib1g-dev libsdl2-dev nettle-dev"
package="dpkg-dev file"
tests="libgtest-dev xvfb xauth openbox xdotool x11-utils lintian desktop-file-utils appstream
  shared-mime-info libglib2.0-bin git clang libclang-rt-14-dev pulseaudio libasound2-plugins"

# dpkg-query -W -f=FORMAT PACKAGE: "installed" unless the package is in $MISSING,
# "config-files" (removed, its configuration kept) when in $REMOVED.
cat > "$work/bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
pkg=${!#}
echo "$pkg" >> "$LOG.queried"
case " $MISSING " in *" $pkg "*) echo "dpkg-query: no packages found matching $pkg" >&2; exit 1 ;; esac
case " $REMOVED " in *" $pkg "*) echo "config-files"; exit 0 ;; esac
echo installed
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $*" >> "$LOG"
STUB
cat > "$work/bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo" >> "$LOG"
exec "$@"
STUB
cat > "$work/bin/id" <<'STUB'
#!/usr/bin/env bash
[ "$*" = "-u" ] && { echo "$UID_SEEN"; exit 0; }
exec /usr/bin/id "$@"
STUB
chmod +x "$work/bin/"*

words() { tr -s ' \n' '\n\n' <<<"$*" | sed '/^$/d' | sort; }
failures=0
# case: name | argument ("-": none) | uid | missing | removed | expected calls (";" between lines)
while IFS='|' read -r name arg uid missing removed expected; do
  [ -z "$name" ] && continue
  args=()
  [ "$arg" != "-" ] && args=("$arg")
  log="$work/$name.log"
  : > "$log"; : > "$log.queried"
  out=$(LOG="$log" MISSING="$missing" REMOVED="$removed" UID_SEEN="$uid" PATH="$work/bin:$PATH" \
        bash "$script" "${args[@]}" 2>&1) || { echo "FAIL $name: exit $?: $out"; failures=$((failures + 1)); continue; }
  case $arg in
    --program) want_queried=$program ;;
    --package) want_queried=$package ;;
    *) want_queried="$program $package $tests" ;;
  esac
  if [ "$(sort "$log.queried")" != "$(words "$want_queried")" ]; then
    echo "FAIL $name: asked about"; diff <(words "$want_queried") <(sort "$log.queried") | sed 's/^/  /' || true
    failures=$((failures + 1))
  fi
  want_calls=$(tr ';' '\n' <<<"$expected" | sed 's/^ *//; s/ *$//; /^$/d')
  if [ "$(cat "$log")" != "$want_calls" ]; then
    echo "FAIL $name: calls"; diff <(echo "$want_calls") "$log" | sed 's/^/  /' || true
    failures=$((failures + 1))
  fi
  echo "case $name: done"
done <<'CASES'
program-all-installed|--program|1000|||
program-all-installed-root|--program|0|||
everything-installed|-|1000|||
program-two-missing|--program|1000|libsdl2-dev nettle-dev||sudo; apt-get update; sudo; apt-get install -y --no-install-recommends libsdl2-dev nettle-dev
program-removed-is-missing|--program|1000||qt6-base-dev|sudo; apt-get update; sudo; apt-get install -y --no-install-recommends qt6-base-dev
program-missing-as-root|--program|0|cmake||apt-get update; apt-get install -y --no-install-recommends cmake
program-ignores-test-tools|--program|1000|xdotool lintian libgtest-dev||
package-all-installed|--package|1000|||
package-file-missing|--package|1000|file nettle-dev||sudo; apt-get update; sudo; apt-get install -y --no-install-recommends file
tests-missing|-|1000|xdotool libgtest-dev||sudo; apt-get update; sudo; apt-get install -y --no-install-recommends libgtest-dev xdotool
tests-and-program-missing|-|0|dpkg-dev cmake git||apt-get update; apt-get install -y --no-install-recommends cmake dpkg-dev git
CASES
[ "$failures" -eq 0 ] || { echo "install-deps-test: $failures failures"; exit 1; }
echo "install-deps-test: passed"
