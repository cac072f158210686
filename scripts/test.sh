#!/usr/bin/env bash
# Installs what is missing, builds Quillvoice with AddressSanitizer and UndefinedBehaviorSanitizer
# and warnings as errors, and runs every test inside a private desktop session.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# ccache keys on paths relative to the checkout, so a fresh clone elsewhere on the same machine
# (as CI makes) reuses what earlier builds compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

bash scripts/setup.sh

# Dependencies between the areas of src/ must point down; fails before a long build.
python3 scripts/check-layers.py

# -g1 keeps the line tables, so every sanitizer report still gives file:line for each frame, but
# leaves out the local variables' locations, which cost a fifth of the compile time. The unity
# build compiles the files of a target in groups of eight, so the Qt, standard library and
# GoogleTest headers and their templates are compiled once a group rather than once a file: less
# than half the compile time of a cold build. The benchmarks are not built here: they are run from
# a release tree (README), and under the sanitizers their figures would mean nothing. The tests'
# own code is compiled without optimisation, which saves a fifth of its compile time and none of
# the run time: the tests spend it in the code under test. The screens (the Qt Widgets areas) are
# compiled the same way, a third less compile time for 6 % more run time of the heaviest screen
# tests, which spend it in Qt's drawing and layout; the engine, storage and services keep -O1.
build=build/ci
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DQV_WERROR=ON -DQV_SANITIZE=ON -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCHMARKS=OFF -DCMAKE_UNITY_BUILD=ON -DQV_TEST_CODE_FLAGS=-O0 \
  -DQV_SCREEN_CODE_FLAGS=-O0
cmake --build "$build" -j "$jobs"

# intercept_strndup=0: with strict_string_checks the strndup check reads up to a terminating NUL,
# past the end of the unterminated names libxkbcommon-x11 copies out of X replies when Qt connects
# to the X server.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_strndup=0"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Every test runs once: a failure fails the run.
bash scripts/test-session.sh ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

# Every parser of outside input under libFuzzer for a bounded time (QV_FUZZ_SECONDS each).
bash scripts/fuzz.sh
