#!/usr/bin/env bash
# Writes the regression suite's golden files again (tests/regression/golden)
# from the scripted games of tests/regression/scripts.txt. Run it on purpose,
# when a change of the game's behaviour or of the starter content is meant,
# and commit the new files with that change.
#
#   tools/regen-golden.sh [build folder]   (default build/test; configured
#                                           with the test preset when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "regen-golden.sh: unknown option \"$1\" (see --help)" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "regen-golden.sh: it takes one argument, the build folder (see --help)" >&2
  exit 2
fi
build="${1:-build/test}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset test -B "$build"
fi
cmake --build "$build" --target regen-golden -j "${JOBS:-3}"
