#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs every test. Installs the Debian packages the build needs first.
# JOBS limits the build's and the tests' parallelism (default: every core this
# process may use). Objects go through the compiler cache (ccache) when it is
# installed; CCACHE_DIR moves the cache (default ~/.cache/ccache). Prints the
# wall time of each stage at the end.
set -euo pipefail
cd "$(dirname "$0")"

stage_start=$SECONDS
stages=()
stage_done() {
  stages+=("$1 $((SECONDS - stage_start)) s")
  stage_start=$SECONDS
}
report() {
  echo "test.sh stages: ${stages[*]}"
}
trap report EXIT

PACKAGES=(cmake ninja-build g++ ccache qt6-base-dev qt6-qpa-plugins libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev zlib1g-dev pkg-config libfluidsynth-dev timgm6mb-soundfont)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi

stage_done packages

jobs="${JOBS:-$(nproc)}"
cmake --preset test
stage_done configure
cmake --build build/test -j "$jobs"
stage_done build
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
# Leaks inside system libraries (tests/lsan.supp) are not ours to mend.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j "$jobs"
stage_done tests
