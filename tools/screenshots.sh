#!/usr/bin/env bash
# Takes screenshots of the game in a real SDL window under a virtual X server
# (Xvfb), driven by input scripts (the program's test option --input-script;
# the steps are listed in game/session/InputScript.h).
#
#   tools/screenshots.sh --all [-o FOLDER] [--docs]
#   tools/screenshots.sh [-o FOLDER] [-s SCRIPT] [GAME-ARGUMENTS...]
#
# --all writes the whole set: it plays the scripts of tools/screenshots/ (the
# main menu; the custom-map setup of "Eight Realms", then that game: the
# orders panel with a soldier selected and a battle, whose side panel gives
# the minimap's picture), opens the map editor on "Four Fords" and takes its
# window, and turns every picture into a PNG (FOLDER/*.png beside the .bmp
# and .xwd files). --docs also writes the README's small pictures into
# docs/screenshots/.
#
# Otherwise it plays one SCRIPT into the game started with GAME-ARGUMENTS
# (a saved game .wsv, a demo .wdm, a campaign .wcm, -map FILE, or nothing for
# the main menu). Without -s the script waits for the game, takes a
# screenshot, clicks the middle of the minimap (of the starter layout), takes
# another and quits. A script's @OUT@ stands for FOLDER.
#
# The screenshots (.bmp, in the screen's 16-bit format) land in FOLDER
# (default: screenshots/ in the current folder). The game is the release build
# in build/release/content (./run.sh builds it; the map editor too, with Qt 6),
# or the program named by QUOR (its folder must be a program folder with the
# starter content).
#
# Xvfb is a Debian package (xvfb) that this script does not install; without
# it the script says so and stops, unless QUOR_HEADLESS=1 asks for the same
# game runs on the memory terminal instead of a window. --all also needs
# python3 (the PNGs) and, for the map editor, xwd (package x11-apps) and the
# Qt platform plugins (qt6-qpa-plugins); a step that cannot run is reported
# and skipped.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
out="$PWD/screenshots"
script=""
all=0
docs=0
usage() { sed -n '2,34p' "$0" | sed 's/^# \{0,1\}//'; }
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --help | -h) usage; exit 0 ;;
    --all) all=1 ;;
    --docs) docs=1 ;;
    -o) [ $# -ge 2 ] || { usage >&2; exit 2; }
        out="$(mkdir -p "$2" && cd "$2" && pwd)"; shift ;;
    -s) [ $# -ge 2 ] || { usage >&2; exit 2; }
        script="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift ;;
    *) args=("$@"); break ;;
  esac
  shift
done

game="${QUOR:-$here/build/release/content/quor}"
if [ ! -x "$game" ]; then
  echo "screenshots.sh: no game at $game: build it with ./run.sh (or name one with QUOR=...)" >&2
  exit 1
fi
folder="$(cd "$(dirname "$game")" && pwd)"
mkdir -p "$out"
work="$(mktemp -d "${TMPDIR:-/tmp}/quor-shots.XXXXXX")"
xvfb=""
# shellcheck disable=SC2317 # run by the trap
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

headless=0
[ "${QUOR_HEADLESS:-0}" = "0" ] || headless=1
if [ "$headless" = 0 ]; then
  if ! command -v Xvfb >/dev/null 2>&1; then
    cat >&2 <<'EOF'
screenshots.sh: Xvfb (the virtual X server) is not installed, so the game
cannot open a window here. Install the Debian package "xvfb"
(apt-get install xvfb), or run with QUOR_HEADLESS=1 to take the same
screenshots on the memory terminal without a window.
EOF
    exit 3
  fi
  # A display number may be given (QUOR_XVFB_DISPLAY=:12); else one is picked.
  display="${QUOR_XVFB_DISPLAY:-:$((100 + RANDOM % 400))}"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X${display#:}" ] && break
    sleep 0.1
  done
fi

# Plays a script (its @OUT@ replaced by the output folder) into the game
# started with the arguments that follow.
play() {
  local source="$1"
  shift
  sed "s|@OUT@|$out|g" "$source" >"$work/script"
  local status=0
  # A sanitizer build leaves out the leaks inside system libraries (the ones
  # a window loads), named in tests/lsan.supp; a leak of ours still fails.
  local lsan="suppressions=$here/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  if [ "$headless" = 1 ]; then
    (cd "$folder" && env QUOR_HEADLESS=1 SDL_AUDIODRIVER=dummy LSAN_OPTIONS="$lsan" \
      "$game" --input-script "$work/script" "$@") || status=$?
  else
    (cd "$folder" && env DISPLAY="$display" QUOR_HEADLESS=0 SDL_AUDIODRIVER=dummy LSAN_OPTIONS="$lsan" \
      "$game" --input-script "$work/script" "$@") || status=$?
  fi
  return "$status"
}

# The map editor on a starter map, its window taken by xwd when it has drawn.
editor_shot() {
  local editor="$folder/QuorEdit"
  if [ "$headless" = 1 ]; then
    echo "screenshots.sh: the map editor needs a window: skipped headless" >&2
    return 0
  fi
  if [ ! -x "$editor" ]; then
    echo "screenshots.sh: no map editor at $editor (it is built with Qt 6): skipped" >&2
    return 0
  fi
  if ! command -v xwd >/dev/null 2>&1; then
    echo "screenshots.sh: xwd (package x11-apps) is not installed: the map editor is skipped" >&2
    return 0
  fi
  # Its settings go to a home of their own, so that the picture shows the
  # editor's first layout and a person's settings stay as they are.
  mkdir -p "$work/home"
  (cd "$folder" && env DISPLAY="$display" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    QT_QPA_PLATFORM=xcb ./QuorEdit -nologo "MAPS/Four Fords.wmp") >"$work/editor.log" 2>&1 &
  local pid=$!
  sleep "${EDITOR_WAIT:-6}"
  if kill -0 "$pid" 2>/dev/null; then
    xwd -root -silent -display "$display" >"$out/map-editor.xwd" || true
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  else
    echo "screenshots.sh: the map editor ended before its picture:" >&2
    cat "$work/editor.log" >&2
  fi
}

# The .bmp and .xwd pictures as PNGs beside them; with --docs the README's
# small ones too.
pictures() {
  if ! command -v python3 >/dev/null 2>&1; then
    echo "screenshots.sh: python3 is not installed: the pictures stay .bmp and .xwd" >&2
    return 0
  fi
  local topng="$here/tools/screenshots/topng.py"
  for f in "$out"/*.bmp "$out"/*.xwd; do
    [ -e "$f" ] || continue
    python3 "$topng" "$f" "${f%.*}.png"
  done
  # The minimap: the top of the side panel of the battle (LAYOUT1024L).
  [ ! -e "$out/battle.bmp" ] || python3 "$topng" --crop 0,26,150,146 "$out/battle.bmp" "$out/minimap.png"
  if [ "$docs" = 1 ]; then
    local docdir="$here/docs/screenshots"
    mkdir -p "$docdir"
    # Name, then how it is cut: the orders show the side panel beside the
    # selected soldier.
    local shot name cut f
    for shot in "main-menu" "setup" "battle" "map-editor" "orders --crop 0,40,640,400"; do
      read -r name cut <<<"$shot"
      for f in "$out/$name.bmp" "$out/$name.xwd"; do
        # shellcheck disable=SC2086
        [ ! -e "$f" ] || python3 "$topng" $cut --width 560 --colours 256 "$f" "$docdir/$name.png"
      done
    done
  fi
}

if [ "$all" = 1 ]; then
  set +e
  status=0
  shots="$here/tools/screenshots"
  play "$shots/menu.script" || status=$?
  play "$shots/game.script" -map "Eight Realms.wmp" || status=$?
  editor_shot
  pictures
  echo "screenshots in $out" >&2
  exit "$status"
fi

if [ -z "$script" ]; then
  script="$work/default.script"
  if [ ${#args[@]} -eq 0 ]; then
    echo "screenshots.sh: name what the game starts on (a saved game, demo or campaign), or a script with -s; see --help" >&2
    exit 2
  fi
  # The starter configuration shows LAYOUT1024L: the minimap's box is
  # 11, 34, 128, 128.
  cat >"$script" <<'EOF'
wait-game
wait-frames 30
screenshot @OUT@/game.bmp
click 75 98
wait-frames 30
screenshot @OUT@/minimap-click.bmp
quit
EOF
fi
status=0
play "$script" "${args[@]}" || status=$?
echo "screenshots in $out" >&2
exit "$status"
