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
case "${1:-}" in
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
if [ $# -gt 2 ]; then
  echo "random-input.sh: it takes at most two arguments, the events and the first seed (see --help)" >&2
  exit 2
fi
events="${1:-100000}"
seed="${2:-1000}"
for value in "$events" "$seed"; do
  case "$value" in
    ''|*[!0-9]*) echo "random-input.sh: \"$value\" is not a whole number (see --help)" >&2; exit 2 ;;
  esac
done
build="${BUILD:-build/test}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset test -B "$build"
fi
cmake --build "$build" --target game_tests -j "${JOBS:-3}"
cd "$build/tests/game"
QUOR_RANDOM_INPUT_EVENTS="$events" QUOR_RANDOM_INPUT_SEED="$seed" \
  ./game_tests --gtest_filter='ProgramRandomInputTest.*'
