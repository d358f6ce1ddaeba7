#!/usr/bin/env bash
# Plays the real program, headless and under the sanitizers of the test
# build, from its start under a seeded stream of random input for as long as
# asked: the test ProgramRandomInputTest with more events than CI gives it.
# A seed that fails is printed by the test; add it to the test's
# kRegressionSeeds so that CI plays it from then on.
#
#   tools/random-input.sh [events] [first seed]   (default 100000 events,
#                                                  seed 1000; build/test)
set -euo pipefail
cd "$(dirname "$0")/.."
events="${1:-100000}"
seed="${2:-1000}"
build="${BUILD:-build/test}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset test -B "$build"
fi
cmake --build "$build" --target game_tests -j "${JOBS:-3}"
cd "$build/tests/game"
QUOR_RANDOM_INPUT_EVENTS="$events" QUOR_RANDOM_INPUT_SEED="$seed" \
  ./game_tests --gtest_filter='ProgramRandomInputTest.*'
