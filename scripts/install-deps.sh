#!/usr/bin/env bash
# Installs the Debian packages that are missing (apt-get, through sudo when not
# root):
#   --program  what the program needs to build and run (the run command);
#   --package  what `cpack -G DEB` needs beyond that (the README's package step);
#   no option  all of those and the tools of the tests, the fuzz targets and the
#              package checks (the test command).
# When every package is installed it calls neither apt-get nor sudo, so an
# everyday start needs no root and no network.
set -euo pipefail
program_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libpugixml-dev portaudio19-dev zlib1g-dev libsdl2-dev nettle-dev)
package_packages=(dpkg-dev file)
test_packages=(
  libgtest-dev xvfb xauth openbox xdotool x11-utils
  lintian desktop-file-utils appstream
  shared-mime-info libglib2.0-bin git
  clang libclang-rt-14-dev
  pulseaudio libasound2-plugins)

case "${1:-}" in
  --program) packages=("${program_packages[@]}") ;;
  --package) packages=("${package_packages[@]}") ;;
  "") packages=("${program_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--program | --package]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
  echo "install-deps: no dpkg-query (not a Debian system?); make sure these are installed: ${packages[*]}" >&2
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  # One line per installed architecture; "config-files" and the like are not installed.
  status=$(dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null || true)
  grep -qx installed <<<"$status" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
