#!/usr/bin/env bash
# Installs the missing dependencies, then builds and runs every test twice:
# an optimised build (with the long CPU exerciser, then the package checks and the
# README's steps on a fresh clone) and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (without it); last a
# ThreadSanitizer build of the tests that run the timer thread (owner, sound,
# platform, tape and the Qt window tests, those of an X server also
# offscreen) with the planted races that the suppressions must leave visible,
# also after a child process started; last the fuzz targets of the file readers
# for a short fixed time each (scripts/fuzz.sh runs them longer by hand).
# The sanitizer builds compile at -Og with line tables only (-g1): reports keep
# their files and lines, and the builds take a third of the time of -O2 -g.
# Each stage prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
run_start=$(date +%s)
stage_start=$run_start
stage() {
  local now
  now=$(date +%s)
  echo "stage $1: $((now - stage_start)) s (run so far $((now - run_start)) s)"
  stage_start=$now
}
bash scripts/install-deps.sh
stage dependencies
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
sanitizer_flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-Og -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-Og -g1 -DNDEBUG")

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVIK_WERROR=ON
cmake --build build -j "$jobs"
stage "optimised build"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 900
stage "optimised tests"
# The Debian package of the optimised build, with lintian, desktop-file-validate and appstreamcli.
bash scripts/package-test.sh build
stage package
# The README's steps on a fresh clone: the run command (without apt-get or sudo, as
# everything is installed), the package step and the install.
bash scripts/install-test.sh --readme
stage "README steps"

cmake -S . -B build-asan -G Ninja "${sanitizer_flags[@]}" -DORVIK_SANITIZE=ON -DORVIK_WERROR=ON
cmake --build build-asan -j "$jobs"
stage "AddressSanitizer build"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE long --timeout 900
stage "AddressSanitizer tests"

cmake -S . -B build-tsan -G Ninja "${sanitizer_flags[@]}" -DORVIK_TSAN=ON -DORVIK_WERROR=ON
cmake --build build-tsan -j "$jobs" --target orvik_tsan_tests
stage "ThreadSanitizer build"
# Child processes start as plain forks (tests/tsan/PlainFork.cpp, preloaded):
# Qt's vfork-style start would leave the main thread unchecked for the rest of
# the test. At verbosity 1 the runtime says so when it happens all the same,
# and the stage fails on that line, as on a report outside the planted races
# (one in a child process whose test passed). The window tests run in their X
# servers and, in a second registration, offscreen.
tsan_status=0
LD_PRELOAD="$PWD/build-tsan/tests/tsan_plain_fork.so" \
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=0 history_size=4 die_after_fork=0 verbosity=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 \
  -L '^(test_owner|test_sound|test_platform|test_tape|qt|tsan_selftest)$' || tsan_status=$?
# Every test's whole output, kept (the next ctest call starts a new LastTest.log).
cp build-tsan/Testing/Temporary/LastTest.log build-tsan/tsan-tests.log
# The tests whose output has a line matching $1, but those matching $2.
tsan_log_check() {
  awk -v pattern="$1" -v except="${2:-^$}" '/^[0-9]+\/[0-9]+ Testing: / { test = $3 }
    $0 ~ pattern && test !~ except && !seen[test]++ { print test }' build-tsan/tsan-tests.log
}
blind=$(tsan_log_check 'starting new threads after multi-threaded fork is not supported')
if [ -n "$blind" ]; then
  echo "ThreadSanitizer stopped following the main thread after a child process started in:" $blind \
    "(build-tsan/tsan-tests.log)" >&2
  exit 1
fi
reported=$(tsan_log_check 'WARNING: ThreadSanitizer:' '^tsan_planted_race')
if [ -n "$reported" ]; then
  echo "ThreadSanitizer reports in:" $reported "(build-tsan/tsan-tests.log)" >&2
  exit 1
fi
[ "$tsan_status" -eq 0 ] || exit "$tsan_status"
# The planted races must have run: without them a suppression could hide races.
ctest --test-dir build-tsan -N -L '^tsan_selftest$' | grep -q 'Total Tests: 2'
stage "ThreadSanitizer tests"

bash scripts/fuzz.sh 20
stage fuzz
