#!/usr/bin/env bash
# Takes screenshots of the game in a real SDL window under a virtual X server
# (Xvfb), driven by an input script (the program's test option
# --input-script; the steps are listed in game/session/InputScript.h).
#
#   tools/screenshots.sh [-o FOLDER] [-s SCRIPT] GAME-ARGUMENTS...
#
# GAME-ARGUMENTS name what the game starts on (a saved game .wsv, a demo
# .wdm or a campaign .wcm). Without -s the script waits for the game, takes a
# screenshot, clicks the middle of the minimap (of the starter layout), takes
# another and quits. The screenshots (.bmp, in the screen's 16-bit format)
# land in FOLDER (default: screenshots/ in the current folder). The game is the release
# build in build/release/content (./run.sh builds it), or the program named
# by QUOR (its folder must be a program folder with the starter content).
#
# Xvfb is a Debian package (xvfb) that this script does not install; without
# it the script says so and stops, unless QUOR_HEADLESS=1 asks for the same
# run on the memory terminal instead of a window.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$PWD/screenshots"
script=""
if [ "${1:-}" = "--help" ]; then
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
while getopts "o:s:h" opt; do
  case "$opt" in
    o) out="$(mkdir -p "$OPTARG" && cd "$OPTARG" && pwd)" ;;
    s) script="$(cd "$(dirname "$OPTARG")" && pwd)/$(basename "$OPTARG")" ;;
    *) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

game="${QUOR:-$here/build/release/content/quor}"
if [ ! -x "$game" ]; then
  echo "screenshots.sh: no game at $game: build it with ./run.sh (or name one with QUOR=...)" >&2
  exit 1
fi
mkdir -p "$out"

args=("$@")
if [ -z "$script" ]; then
  script="$(mktemp "${TMPDIR:-/tmp}/quor-script.XXXXXX")"
  trap 'rm -f "$script"' EXIT
  # The starter configuration shows LAYOUT1024L: the minimap's box is
  # 11, 34, 128, 128.
  cat >"$script" <<EOF
wait-game
wait-frames 30
screenshot $out/game.bmp
click 75 98
wait-frames 30
screenshot $out/minimap-click.bmp
quit
EOF
fi
if [ ${#args[@]} -eq 0 ]; then
  echo "screenshots.sh: name what the game starts on (a saved game, demo or campaign); see --help" >&2
  exit 2
fi

cd "$(dirname "$game")"
if [ "${QUOR_HEADLESS:-0}" != "0" ]; then
  exec env QUOR_HEADLESS=1 "$game" --input-script "$script" "${args[@]}"
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  cat >&2 <<'EOF'
screenshots.sh: Xvfb (the virtual X server) is not installed, so the game
cannot open a window here. Install the Debian package "xvfb"
(apt-get install xvfb), or run with QUOR_HEADLESS=1 to take the same
screenshots on the memory terminal without a window.
EOF
  exit 3
fi

display=":$((100 + RANDOM % 400))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -f "${script:-}"' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
status=0
env DISPLAY="$display" QUOR_HEADLESS=0 SDL_AUDIODRIVER=dummy "$game" --input-script "$script" "${args[@]}" || status=$?
echo "screenshots in $out" >&2
exit "$status"
