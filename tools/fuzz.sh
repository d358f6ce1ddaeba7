#!/usr/bin/env bash
# tools/fuzz.sh [SECONDS] [TARGET...]
#
# Builds the libFuzzer targets of fuzz/ with clang (preset `fuzz`, build/fuzz),
# writes the seed corpus (starter content and files made by the writers the
# tests use), then runs each target (all by default) for SECONDS (default 60)
# under AddressSanitizer and UndefinedBehaviorSanitizer, with libFuzzer's
# memory limit (2 GB) and a limit of 10 s per input.
#
# What a run learns is kept in build/fuzz/work/<target>/; an input that broke a
# target lands in build/fuzz/artifacts/<target>/ (crash-*, leak-*, timeout-*,
# oom-*). Once its fault is fixed, copy it into fuzz/regressions/<target>/,
# where the test build replays it.
#
# FUZZ_PARALLEL=N runs N targets at once (default 1); FUZZ_JOBS sets the build
# jobs; extra libFuzzer flags go in FUZZ_FLAGS.
set -euo pipefail
cd "$(dirname "$0")/.."

ALL=(ini pack lzssblock lzssfile blockfile bmp rle wave midi mapfile campaign defs aiscript airuleset movie
  netaddress netrecords netsession netbrowse font objecthash commandline hudlayout inputscript playersetup program scriptnode kingdoms land worldsave
  definitionsave commandpacket savedgame sessiondata demo demochunk viewchunk peonchunk fishchunk expression rulechunk mapsections
  syncmessage conv randommap gamemap aiareas aiplayer editorsettings editorresources editmap campaigneditor editscript taunts editdoc
  maptexts chatcommand setupslots cellfile multisetup)

case "${1:-}" in
  -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
seconds=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${ALL[@]}")
fi
for t in "${targets[@]}"; do
  if [[ ! " ${ALL[*]} " =~ " $t " ]]; then
    echo "fuzz.sh: unknown target '$t' (targets: ${ALL[*]})" >&2
    exit 2
  fi
done

build=build/fuzz
CC=clang CXX=clang++ cmake --preset fuzz >/dev/null
programs=()
for t in "${targets[@]}"; do
  programs+=("fuzz_$t")
done
cmake --build "$build" -j "${FUZZ_JOBS:-${JOBS:-$(nproc)}}" --target content fuzz_seeds "${programs[@]}"

seeds=$build/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds"

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
  local t=$1
  local work=$build/work/$t artifacts=$build/artifacts/$t log=$build/logs/$t.log
  mkdir -p "$work" "$artifacts" "$(dirname "$log")" "$seeds/$t"
  local corpus=("$work" "$seeds/$t")
  [ -d "fuzz/corpus/$t" ] && corpus+=("fuzz/corpus/$t")
  local start=$SECONDS
  local status=0
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} "${corpus[@]}" >"$log" 2>&1 || status=$?
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  if [ $status -eq 0 ]; then
    echo "fuzz.sh: $t: clean after $((SECONDS - start)) s, $runs inputs"
  else
    echo "fuzz.sh: $t: FAILED after $((SECONDS - start)) s (see $log, inputs in $artifacts/)"
  fi
  return $status
}

failed=()
parallel=${FUZZ_PARALLEL:-1}
declare -A pids=()
for t in "${targets[@]}"; do
  while [ "${#pids[@]}" -ge "$parallel" ]; do
    for p in "${!pids[@]}"; do
      if ! kill -0 "$p" 2>/dev/null; then
        wait "$p" || failed+=("${pids[$p]}")
        unset "pids[$p]"
      fi
    done
    [ "${#pids[@]}" -ge "$parallel" ] && sleep 1
  done
  run_target "$t" &
  pids[$!]=$t
done
for p in "${!pids[@]}"; do
  wait "$p" || failed+=("${pids[$p]}")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: faults found in: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: every target ran $seconds s without a fault"
