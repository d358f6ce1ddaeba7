#!/usr/bin/env bash
# Builds the release configuration (the game, its tools and the starter
# content) when needed and starts the game in its program folder
# build/release/content. Installs the Debian packages the build needs first.
# The tools land in build/release/tools/<tool>/.
# Arguments are passed to the game (for example: ./run.sh -nofog x.wmp).
# QUOR_HEADLESS=1 runs it without a window; SIGINT or SIGTERM closes it.
# JOBS limits the build's parallelism (default: every core this process may
# use); objects go through the compiler cache (ccache) when it is installed.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ ccache libsdl2-dev zlib1g-dev pkg-config libfluidsynth-dev timgm6mb-soundfont)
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

cmake --preset release >/dev/null
if [ "${1:-}" = "--campaign-editor" ]; then
  cmake --build build/release -j "${JOBS:-$(nproc)}" --target QuorCampaign
  cd build/release/content
  exec ./QuorCampaign
fi
if [ "${1:-}" = "--map-editor" ]; then
  # Further arguments go to the map editor (a map to open, -NOFILEVERSION).
  shift
  cmake --build build/release -j "${JOBS:-$(nproc)}" --target QuorEditApp
  cd build/release/content
  exec ./QuorEdit "$@"
fi
cmake --build build/release -j "${JOBS:-$(nproc)}"
cd build/release/content
exec ./quor "$@"
