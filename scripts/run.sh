#!/usr/bin/env bash
# Installs what the program needs to build and run when something of it is
# missing (scripts/install-deps.sh --program), builds a Release build and starts
# the emulator from build/bin/, where it keeps its configuration (Orvik.xml beside
# the program). Arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --program
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target orvik
exec build/bin/orvik "$@"
