#!/usr/bin/env bash
# Times CI on this machine the way CI runs it: a fresh clone of the current
# commit runs `.ci/run` on a few cores only (taskset), first with an empty
# compiler cache, then, in a second fresh clone, with the cache the first run
# filled. Prints the wall time of each run and of its stages (the stages come
# from test.sh), and what the compiler cache served.
#
#   tools/ci-time.sh [CORES]   (default 2, the smallest CI machine)
#
# CPUS=6-7 picks which processors to use (default the first CORES of them), so
# that other work can be kept off them with taskset.
#
# Only committed work is timed. The caches and clones live in a temporary
# folder that is removed at the end; the user's own compiler cache is not
# touched. Everything else the machine runs at the same time slows the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

case "${1:-}" in
  -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
esac
if [ $# -gt 1 ]; then
  echo "ci-time.sh: it takes one argument, the number of cores (see --help)" >&2
  exit 2
fi
cores="${1:-2}"
case "$cores" in
  ''|*[!0-9]*) echo "ci-time.sh: the number of cores must be a whole number, not \"$cores\"" >&2; exit 2 ;;
esac
available=$(nproc --all)
if [ "$cores" -lt 1 ] || [ "$cores" -gt "$available" ]; then
  echo "ci-time.sh: this machine has $available cores; asked for $cores" >&2
  exit 2
fi
for tool in taskset ccache git; do
  command -v "$tool" >/dev/null 2>&1 || { echo "ci-time.sh: $tool is not installed" >&2; exit 2; }
done

cpus="${CPUS:-0-$((cores - 1))}"
work=$(mktemp -d "${TMPDIR:-/tmp}/quor-ci-time.XXXXXX")
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache"
commit=$(git rev-parse --short HEAD)
echo "Timing .ci/run of commit $commit on $cores core(s) (processors $cpus)"

run() {
  local name="$1"
  local clone="$work/$name"
  git clone -q --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout -q "$commit"
  ccache -z >/dev/null
  local start=$SECONDS
  local status=0
  (cd "$clone" && taskset -c "$cpus" bash .ci/run >"$work/$name.log" 2>&1) || status=$?
  local seconds=$((SECONDS - start))
  local stages
  stages=$(grep '^test.sh stages:' "$work/$name.log" | tail -1 | sed 's/^test.sh stages: //')
  local hits
  hits=$(ccache --print-stats | awk -F'\t' '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} $1=="cache_miss"{m=$2} END{printf "%d hits, %d misses", h, m}')
  printf '%-11s %4d min %02d s  (%s)  exit %d\n' "$name" $((seconds / 60)) $((seconds % 60)) "${stages:-no stages}" "$status"
  printf '            compiler cache: %s\n' "$hits"
  if [ "$status" -ne 0 ]; then
    echo "--- the end of its log:"
    tail -30 "$work/$name.log"
  fi
  rm -rf "$clone"
}

run cold-cache
run warm-cache
