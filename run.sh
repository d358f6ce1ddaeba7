#!/usr/bin/env bash
# Builds the release configuration (the game, its tools and the starter
# content) when needed and starts the game in its program folder
# build/release/content. Installs the Debian packages the build needs first.
# The tools land in build/release/tools/<tool>/.
# Arguments are passed to the game (for example: ./run.sh -nofog x.wmp).
# --map-editor [map.wmp] and --campaign-editor build and start the editors
# instead, installing Qt 6 first when it is missing. A file named on the
# command line is found from the folder run.sh was started in, else from the
# program folder ("MAPS/Two Camps.wmp").
# QUOR_HEADLESS=1 runs it without a window; SIGINT or SIGTERM closes it.
# JOBS limits the build's parallelism (default: every core this process may
# use); objects go through the compiler cache (ccache) when it is installed.
set -euo pipefail
# Names of files that exist from the caller's folder are made absolute before
# the program starts in its own folder.
args=()
for a in "$@"; do
  if [ -e "$a" ]; then args+=("$(realpath -- "$a")"); else args+=("$a"); fi
done
set -- ${args[@]+"${args[@]}"}
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ ccache libsdl2-dev zlib1g-dev pkg-config libfluidsynth-dev timgm6mb-soundfont)
case "${1:-}" in
  # The editors' window layer: Qt 6 Widgets, its platform plugins (the X11 and
  # Wayland windows) and a font for their texts.
  --map-editor | --campaign-editor) PACKAGES+=(qt6-base-dev qt6-qpa-plugins qt6-wayland fonts-dejavu-core) ;;
esac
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
editor_missing() {
  echo "run.sh: the editors need Qt 6 (qt6-base-dev); the build found none." >&2
  exit 1
}
if [ "${1:-}" = "--campaign-editor" ]; then
  grep -q '^Qt6Widgets_DIR:PATH=/' build/release/CMakeCache.txt || editor_missing
  cmake --build build/release -j "${JOBS:-$(nproc)}" --target QuorCampaign
  cd build/release/content
  exec ./QuorCampaign
fi
if [ "${1:-}" = "--map-editor" ]; then
  # Further arguments go to the map editor (a map to open, -NOFILEVERSION).
  shift
  grep -q '^Qt6Widgets_DIR:PATH=/' build/release/CMakeCache.txt || editor_missing
  cmake --build build/release -j "${JOBS:-$(nproc)}" --target QuorEditApp
  cd build/release/content
  exec ./QuorEdit "$@"
fi
cmake --build build/release -j "${JOBS:-$(nproc)}"
cd build/release/content
exec ./quor "$@"
