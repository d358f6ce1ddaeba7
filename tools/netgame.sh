#!/usr/bin/env bash
# Plays one network game between running quor programs on this machine and
# checks that they stay in step. Each program runs headless in a program
# folder of its own (the starter content linked in, its own quor.ini) with
# its sockets on an address of its own (127.A.B.k through [NET] BINDADDR,
# A.B drawn for the run), so that all of them use the standard ports side by
# side, beside the programs of another run on the same machine. Every program
# logs each tick's synchronisation value (--sync-log) and plays an input
# script (--input-script) that this script writes, as a player would:
#
# - the host clicks the title away, "multiplayer" in the main menu and
#   "create" on the browse screen; on the setup screen it makes the rows
#   after the people computer kingdoms (slot selector), accepts the map in
#   the settings dialog and marks itself ready;
# - once the host's game stands, each client clicks its way to the browse
#   screen, types the host's address (127.A.B.1) into the address field,
#   searches, joins the game found and marks itself ready;
# - once every client is ready, the host presses "play".
#
# The programs tell this script how far they are by screenshots into their
# folders, and it tells the host to start by a file (the script steps
# screenshot and wait-file). In the game the host sets the fastest game speed
# (the key "+" of the number pad twice), and each program quits once the
# game time is reached.
#
#   tools/netgame.sh [options]
#
#   -q PROGRAM   the built game (default: build/release/content/quor); its
#                folder must hold the starter content
#   -n COUNT     programs (people) in the game, 2 to 8 (default 4)
#   -c COUNT     computer kingdoms after them (default 2; at most 8 kingdoms)
#   -m MINUTES   game time to play (default 3)
#   -g SECONDS   game time to play in seconds (in place of -m)
#   -M MAP       the map (default "Eight Realms.wmp")
#   -l PERCENT   datagrams lost (default 0)
#   -d PERCENT   datagrams sent twice (default 0)
#   -j MS        datagrams delayed by up to MS milliseconds (default 0)
#   -k           kill the last program when a third of the game time is
#                played: the others must report it gone and play on, each
#                within 10% of the session's wait for a silent player (a
#                tick length and 419 retry intervals of a third of it, at
#                the tick length the game had when it was killed)
#   -x           one program more, through the screens, a latecomer only
#                (also with -b, where it gets no role of its own): it finds
#                the game before it starts, and once the game runs its join
#                is refused with the message of a full game and its next
#                search no longer lists the game
#   -u           the last program surrenders through the in-game menu when
#                a sixth of the game time is played, and from its end-game
#                dialog goes back to the title and the main menu: it must
#                end normally
#                there, and every other program must see it gone within 1 s
#                of its choice, at one tick, and play on 60 ticks and more
#   -z           the lobby's doors instead of a game (through the screens):
#                once every client is ready the last one is stopped
#                (SIGSTOP) and the host presses "play"; the start check must
#                end its wait within its 8 s and name the stopped player,
#                and the host must let that player go within 12 s of the
#                stop (10 s of silence, asked every second)
#   -e           the programs that played to the end must end within 5 s
#                of the first (without it the spread is only printed)
#   -s COUNT     COUNT idle connections to the host's game port, opened
#                before the clients join and held while they do: they
#                must keep nobody out
#   -b           past the screens: the program's test options --net-host,
#                --net-computers, --net-join and --net-map set up the game
#   -t SECONDS   wall time allowed (default 600); a program still running
#                then is ended and the run fails
#   -o FOLDER    keep the program folders and logs there (default: a
#                temporary folder, removed at the end)
#
# Prints the figures of the run (wall time, the time the screens took, the
# game time a second of wall time over the whole run and while the game ran, each
# program's last tick and game time, whether the synchronisation values
# agree, the players dropped, how long the others waited for a killed
# program, how far apart the programs ended) and exits 0 only when every
# program reached the game, every value of every tick agrees between the
# programs that played it, every program that was not killed ended normally
# and reached the game time, a killed program was reported gone by all the
# others at the same tick and in time, with -e every program that played to
# the end ended within 5 s of the first, and the program more (-x) saw what
# it should.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

quor="$here/build/release/content/quor"
people=4
computers=2
minutes=3
seconds=""
surrender=0
lobby_stop=0
map="Eight Realms.wmp"
loss=0
dup=0
jitter=0
kill_one=0
by_options=0
timeout=600
out=""
extra=0
squatters=0
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  sed -n '2,76p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
end_check=0
while getopts "q:n:c:m:g:M:l:d:j:kbt:o:xs:euz" opt; do
  case "$opt" in
    q) quor="$OPTARG" ;;
    n) people="$OPTARG" ;;
    c) computers="$OPTARG" ;;
    m) minutes="$OPTARG" ;;
    g) seconds="$OPTARG" ;;
    u) surrender=1 ;;
    z) lobby_stop=1 ;;
    M) map="$OPTARG" ;;
    l) loss="$OPTARG" ;;
    d) dup="$OPTARG" ;;
    j) jitter="$OPTARG" ;;
    k) kill_one=1 ;;
    b) by_options=1 ;;
    t) timeout="$OPTARG" ;;
    o) out="$OPTARG" ;;
    x) extra=1 ;;
    s) squatters="$OPTARG" ;;
    e) end_check=1 ;;
    *) echo "netgame.sh: see --help" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -gt 0 ]; then
  echo "netgame.sh: unknown argument \"$1\" (see --help)" >&2
  exit 2
fi
for value in "$people" "$computers" "$minutes" "${seconds:-0}" "$loss" "$dup" "$jitter" "$timeout" "$squatters"; do
  case "$value" in
    ''|*[!0-9]*) echo "netgame.sh: \"$value\" is not a whole number" >&2; exit 2 ;;
  esac
done
if [ "$squatters" -gt 0 ] && [ "$by_options" -eq 1 ]; then
  echo "netgame.sh: idle connections (-s) go with the screens, not with -b" >&2
  exit 2
fi
if [ "$lobby_stop" -eq 1 ] && { [ "$by_options" -eq 1 ] || [ "$people" -lt 3 ]; }; then
  echo "netgame.sh: the lobby's doors (-z) go through the screens, with two clients at least" >&2
  exit 2
fi
if [ "$surrender" -eq 1 ] && { [ "$people" -lt 3 ] || [ "$kill_one" -eq 1 ]; }; then
  echo "netgame.sh: a surrender (-u) leaves two players at least, and goes without -k" >&2
  exit 2
fi
if [ "$extra" -eq 1 ] && [ "$people" -ge 8 ]; then
  echo "netgame.sh: the program more (-x) needs an address beside the players' (-n 7 at most)" >&2
  exit 2
fi
if [ "$people" -lt 2 ] || [ $((people + computers)) -gt 8 ]; then
  echo "netgame.sh: a game has 2 to 8 programs and at most 8 kingdoms" >&2
  exit 2
fi
if [ ! -x "$quor" ]; then
  echo "netgame.sh: no game program at $quor (./run.sh builds it, or name one with -q)" >&2
  exit 2
fi
content="$(cd "$(dirname "$quor")" && pwd)"
if [ ! -f "$content/quor.ini" ]; then
  echo "netgame.sh: $content holds no quor.ini: not a program folder" >&2
  exit 2
fi
if [ ! -f "$content/MAPS/$map" ]; then
  echo "netgame.sh: $content/MAPS holds no map \"$map\"" >&2
  exit 2
fi

if [ -n "$out" ]; then
  mkdir -p "$out"
  work="$(cd "$out" && pwd)"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/quor-netgame.XXXXXX")"
fi
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  if [ -z "$out" ]; then
    rm -rf "$work"
  fi
}
trap cleanup EXIT

game_ms=$((minutes * 60000))
[ -n "$seconds" ] && game_ms=$((seconds * 1000))
# The surrender comes when a sixth of the game time is played.
surrender_ms=$((game_ms / 6))
# The run's addresses: 127.A.B.1 for the host, .2 and on for the clients.
net="127.$((RANDOM % 250 + 1)).$(($$ % 250 + 1))"

# Where the screens' controls lie on the display of 1024 x 768: the screens
# of 800 x 600 (main menu, browse screen, setup screen) stand centred at
# (112, 84), the map settings dialog of 600 x 480 at (212, 144). Each point
# is the middle of its control (the screens' code gives the places).
title_x=200; title_y=200                   # on the title picture, beside the menu's buttons
multi_x=499; multi_y=433                   # main menu: "multiplayer"
address_x=287; address_y=425               # browse screen: the address field
search_x=517; search_y=517                 # browse screen: "search"
join_x=757; join_y=517                     # browse screen: "join"
create_x=517; create_y=637                 # browse screen: "create"
play_x=257; play_y=647                     # setup screen: "play" (host)
settings_x=512; settings_y=647             # setup screen: "settings" (host)
# "disconnect", at the right end of the button: the browse screen's "back"
# stands in the same row and ends 10 pixels further left, at x 861.
disconnect_x=867; disconnect_y=637
check_x=167; check_y=179                   # setup screen: row 0's ready mark
slot_x=292; slot_y=180                     # setup screen: row 0's slot button
row_step=35
computer_dx=-40; computer_dy=36            # the slot selector's "computer" from the slot button
accept_x=377; accept_y=587                 # settings dialog: "accept"
# The game's dialogs, centred on the display: the in-game menu (276 x 380,
# 60 pixels higher over a bottom bar) and the end-game dialog (480 x 310).
surr_x=511; surr_y=452                     # in-game menu: "surrender"
endmenu_x=610; endmenu_y=453               # end-game dialog: "main menu"

# One program folder: the program, the content linked in (the folders the
# program writes to are its own, and MAPS holds the game's map alone, so
# that the settings dialog and the setup screen take it as their first),
# quor.ini with the player's name and colour, the address and the datagram
# faults in [NET].
make_folder() {
  local k="$1" dir="$work/p$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  ln "$quor" "$dir/quor" 2>/dev/null || cp "$quor" "$dir/quor"
  local entry name
  for entry in "$content"/*; do
    name="$(basename "$entry")"
    case "$name" in
      quor|quor.ini|LOGS|SAVE|USER|Logs|MAPS) ;;
      *) ln -s "$entry" "$dir/$name" ;;
    esac
  done
  mkdir -p "$dir/LOGS" "$dir/SAVE" "$dir/USER" "$dir/MAPS"
  for entry in "$content"/MAPS/*; do
    name="$(basename "$entry")"
    case "$name" in
      *.wmp|*.WMP) [ "$name" = "$map" ] && ln -s "$entry" "$dir/MAPS/$name" ;;
      *) ln -s "$entry" "$dir/MAPS/$name" ;;
    esac
  done
  # The keys go first into [NET] and [DEFAULTS] (sections of their own when
  # there are none); each player takes a colour of his own.
  awk -v k="$k" -v net="$net" -v loss="$loss" -v dup="$dup" -v jitter="$jitter" '
    function netkeys() { printf "BINDADDR=%s.%d\nDROPPERCENT=%d\nDUPPERCENT=%d\nJITTERMS=%d\n", net, k, loss, dup, jitter }
    function defaults() { printf "COLOR=%d\nGAMENAME=Game of Player%d\n", (k - 1) % 8, k }
    { sub(/\r$/, "") }
    /^USERNAME=/ { print "USERNAME=Player" k; next }
    /^COLOR=/ { next }
    /^GAMENAME=/ { next }
    { print }
    /^\[NET\]/ { netkeys(); has_net = 1 }
    /^\[DEFAULTS\]/ { defaults(); has_defaults = 1 }
    END {
      if (!has_net) { print "[NET]"; netkeys() }
      if (!has_defaults) { print "[DEFAULTS]"; defaults() }
    }' "$content/quor.ini" > "$dir/quor.ini"
  if [ "$k" -gt "$people" ]; then
    extra_script "$dir" > "$dir/script.txt"
    return
  fi
  {
    if [ "$by_options" -eq 0 ]; then
      # The title picture goes at a click; the main menu leads to the
      # browse screen.
      echo "wait-frames 10"
      echo "click $title_x $title_y"
      echo "wait-enabled $multi_x $multi_y"
      echo "click $multi_x $multi_y"
      echo "wait-frames 2"
      if [ "$k" -eq 1 ]; then
        echo "wait-enabled $create_x $create_y"
        echo "click $create_x $create_y"
        echo "wait-frames 2"
        # The rows after the people play for the computer.
        local row
        for row in $(seq "$people" $((people + computers - 1))); do
          echo "wait-enabled $slot_x $((slot_y + row * row_step))"
          echo "click $slot_x $((slot_y + row * row_step))"
          echo "wait-frames 3"
          echo "click $((slot_x + computer_dx)) $((slot_y + row * row_step + computer_dy))"
          echo "wait-frames 3"
        done
        # The map: the first (and only) one of MAPS, as the dialog offers it.
        echo "wait-enabled $settings_x $settings_y"
        echo "click $settings_x $settings_y"
        echo "wait-frames 2"
        echo "wait-enabled $accept_x $accept_y"
        echo "click $accept_x $accept_y"
        echo "wait-frames 3"
        echo "wait-enabled $check_x $check_y"
        echo "click $check_x $check_y"
        echo "wait-frames 3"
        echo "screenshot $dir/created.bmp"
        # The clients are in and ready: play.
        echo "wait-file $work/go"
        echo "wait-enabled $play_x $play_y"
        echo "screenshot $dir/play.bmp"
        echo "click $play_x $play_y"
        if [ "$lobby_stop" -eq 1 ]; then
          # A client is stopped: the start check gives up on it, and the
          # lobby lets it go a little later; its row is open again.
          echo "wait-ms 14000"
          echo "expect-no-text Player$people"
          echo "screenshot $dir/letgo.bmp"
          echo "quit"
        fi
      else
        echo "wait-enabled $address_x $address_y"
        echo "click $address_x $address_y"
        echo "type $net.1"
        echo "key return"
        echo "wait-enabled $search_x $search_y"
        echo "click $search_x $search_y"
        echo "wait-frames 2"
        echo "wait-enabled $join_x $join_y"
        echo "click $join_x $join_y"
        echo "wait-frames 2"
        echo "wait-enabled $disconnect_x $disconnect_y"
        echo "wait-frames 3"
        # Only the own row's ready mark takes a click on a client.
        for row in $(seq 0 7); do
          echo "click $check_x $((check_y + row * row_step))"
        done
        echo "wait-frames 3"
        echo "screenshot $dir/ready.bmp"
      fi
    fi
    # No tick runs before every program has loaded the game, and the wait
    # for the others closes with the first tick: each program begins to
    # count at the same tick, so that all of them end after the same one.
    echo "wait-game"
    # The map's greeting opens in speech balloons over every program's
    # paused game as it starts, in the first place of the screen whatever
    # the kingdom: each player clicks the first balloon, then the second
    # answer ("Leave"), which ends the talk (the first program to end it
    # resumes the game for all).
    # The game stands paused until the talk ends, so a slow machine is given
    # time enough for each balloon to show before its click.
    echo "wait-frames 80"
    echo "click 240 150"
    echo "wait-frames 80"
    echo "click 240 253"
    echo "wait-frames 20"
    echo "wait-ticks 5"
    if [ "$k" -eq 1 ]; then
      # The fastest game speed: a click into the battlefield for the focus,
      # then the key "+" of the number pad twice (normal 10, 15, fastest 20).
      # A speed takes effect two ticks after its key: a second key before
      # that would ask for 15 again.
      echo "click 512 300"
      echo "key 107"
      echo "wait-ticks 4"
      echo "key 107"
    else
      # The others wait as long, so that every program begins to count the
      # game time at the same tick. A program may play one tick past the
      # last of those who left (they sent that tick's datagrams before they
      # quit); a count that ended later would wait for the datagrams of
      # players who have left, and end seconds after them.
      echo "wait-ticks 4"
    fi
    if [ "$surrender" -eq 1 ] && [ "$k" -eq "$people" ]; then
      # The in-game menu (F10) and its "surrender"; the defeat's picture,
      # then the end-game dialog, whose "main menu" leaves the game.
      echo "wait-game-ms $surrender_ms"
      echo "key f10"
      echo "wait-screen game-menu 5000"
      echo "wait-enabled $surr_x $surr_y"
      echo "screenshot $dir/surrender.bmp"
      echo "click $surr_x $surr_y"
      echo "wait-screen end-game 20000"
      echo "wait-enabled $endmenu_x $endmenu_y"
      echo "wait-frames 5"
      echo "screenshot $dir/leaving.bmp"
      echo "click $endmenu_x $endmenu_y"
      # The front end starts again as a program does: the title picture
      # over the main menu.
      echo "wait-screen title 15000"
      echo "click $title_x $title_y"
      echo "wait-screen main-menu 10000"
      echo "wait-frames 3"
      echo "screenshot $dir/menu.bmp"
      echo "quit"
    else
      echo "wait-game-ms $game_ms"
      echo "quit"
    fi
  } > "$dir/script.txt"
}

# The program more (-x): through the screens to the browse screen, where it
# searches the host's address and finds the game; once the game runs (the
# file "started") it asks to join and is refused with the message of a full
# game (a headless program writes its message boxes to standard error); its
# next search lists the game no longer.
extra_script() {
  local dir="$1" game="Game of Player1"
  [ "$by_options" -eq 1 ] && game="Test game"
  cat <<SCRIPT
wait-frames 10
click $title_x $title_y
wait-enabled $multi_x $multi_y
click $multi_x $multi_y
wait-frames 2
wait-enabled $address_x $address_y
click $address_x $address_y
type $net.1
key return
wait-enabled $search_x $search_y
click $search_x $search_y
wait-frames 2
wait-enabled $join_x $join_y
expect-text $game
screenshot $dir/found.bmp
wait-file $work/started
click $join_x $join_y
wait-ms 3000
screenshot $dir/refused.bmp
wait-enabled $search_x $search_y
click $search_x $search_y
wait-ms 8000
expect-no-text $game
screenshot $dir/searched.bmp
quit
SCRIPT
}

# Opens the idle connections (-s) to the host's game port; they stay open
# until close_squatters.
squatter_fds=()
open_squatters() {
  local port i fd
  port="$(sed -n 's/\r$//; s/^PORT2=//p' "$content/quor.ini" | head -n 1)"
  port="${port:-40445}"
  for i in $(seq 1 "$squatters"); do
    if exec {fd}<>"/dev/tcp/$net.1/$port"; then
      squatter_fds+=("$fd")
    fi
  done 2>/dev/null
  echo "idle connections opened: ${#squatter_fds[@]} of $squatters"
}
close_squatters() {
  local fd
  for fd in "${squatter_fds[@]}"; do
    exec {fd}>&- 2>/dev/null || true
  done
  squatter_fds=()
}

start_program() {
  local k="$1" dir="$work/p$1"
  local role=()
  # The program more is a latecomer only: it finds its way through the
  # screens and never races a player for a slot.
  if [ "$by_options" -eq 1 ] && [ "$k" -le "$people" ]; then
    role=(--net-join "$net.1" --net-map "$map")
    if [ "$k" -eq 1 ]; then
      role=(--net-host "$people" --net-computers "$computers" --net-map "$map")
    fi
  fi
  (cd "$dir" && exec env QUOR_HEADLESS=1 QUOR_DEBUG_OUTPUT="$lobby_stop" ./quor "${role[@]}" --sync-log "$dir/sync.log" \
    --input-script "$dir/script.txt" -multiinst >"$dir/out.txt" 2>"$dir/err.txt") &
  pids+=("$!")
}

# Waits until every named file exists; false, after a message, when a
# program ended first or the run's time is up.
await_files() {
  local what="$1"
  shift
  local file missing
  while :; do
    missing=0
    for file in "$@"; do
      [ -f "$file" ] || missing=1
    done
    [ "$missing" -eq 0 ] && return 0
    for pid in "${pids[@]}"; do
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "a program ended before $what"
        return 1
      fi
    done
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "the run took longer than $timeout s before $what"
      return 1
    fi
    sleep 0.2
  done
}

# The game time of a program's last logged tick (0 before the first).
game_time_of() {
  local log="$work/p$1/sync.log"
  [ -f "$log" ] || { echo 0; return; }
  awk '$1 != "gone" { t = $4 } END { print t + 0 }' "$log"
}

programs=$((people + extra))
for k in $(seq 1 "$programs"); do
  make_folder "$k"
done
start=$(date +%s.%N)
deadline=$(( $(date +%s) + timeout ))
set_up=1
if [ "$by_options" -eq 1 ]; then
  for k in $(seq 1 "$people"); do
    start_program "$k"
    # The host first: its clients look for it as they start.
    [ "$k" -eq 1 ] && sleep 1
  done
  [ "$extra" -eq 1 ] && start_program "$programs"
else
  # The host's game stands before a client looks for it; the host plays
  # once every client has joined and is ready.
  start_program 1
  if await_files "the host's game stood" "$work/p1/created.bmp"; then
    [ "$squatters" -gt 0 ] && open_squatters
    ready=()
    for k in $(seq 2 "$people"); do
      start_program "$k"
      ready+=("$work/p$k/ready.bmp")
    done
    if [ "$extra" -eq 1 ]; then
      start_program "$programs"
      ready+=("$work/p$programs/found.bmp")
    fi
    if await_files "every client was ready" "${ready[@]}"; then
      if [ "$lobby_stop" -eq 1 ]; then
        kill -STOP "${pids[$((people - 1))]}"
        stopped_at="$(date +%s.%N)"
      fi
      touch "$work/go"
    else
      set_up=0
    fi
    close_squatters
  else
    set_up=0
  fi
fi
screens=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')

# The lobby's doors (-z): the host's start check and its lobby give up on the
# stopped client in time; the run ends there.
if [ "$lobby_stop" -eq 1 ]; then
  ok=1
  waited_at="" let_go_at=""
  host_err="$work/p1/err.txt"
  while kill -0 "${pids[0]}" 2>/dev/null; do
    if [ -z "$waited_at" ] && grep -q "No answer came in time from" "$host_err" 2>/dev/null; then
      waited_at="$(date +%s.%N)"
    fi
    if [ -z "$let_go_at" ] && grep -q "was let go" "$host_err" 2>/dev/null; then
      let_go_at="$(date +%s.%N)"
    fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "the run took longer than $timeout s"
      ok=0
      break
    fi
    sleep 0.05
  done
  host_status=0
  if [ "$set_up" -eq 1 ]; then
    wait "${pids[0]}" 2>/dev/null || host_status=$?
  fi
  for pid in "${pids[@]}"; do
    kill -CONT "$pid" 2>/dev/null || true
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
  [ "$set_up" -eq 1 ] || { echo "the lobby was not set up through the screens"; ok=0; }
  message="$(sed -n 's/^\[message box\] [^:]*: //p' "$host_err" 2>/dev/null | grep "No answer came in time" | head -n 1)"
  if [ -n "$waited_at" ] && [ -n "${stopped_at:-}" ]; then
    printf 'the start check gave up %.1f s after the stop: "%s"\n' \
      "$(awk -v a="$stopped_at" -v b="$waited_at" 'BEGIN { print b - a }')" "$message"
    awk -v a="$stopped_at" -v b="$waited_at" 'BEGIN { exit !(b - a <= 10) }' ||
      { echo "  later than the check's 8 s (and 2 s to press play)"; ok=0; }
    case "$message" in
      *"Player$people"*) ;;
      *) echo "  the message does not name Player$people"; ok=0 ;;
    esac
  else
    echo "the start check did not give up with its message"
    ok=0
  fi
  if [ -n "$let_go_at" ] && [ -n "${stopped_at:-}" ]; then
    printf 'the lobby let the stopped player go %.1f s after the stop\n' \
      "$(awk -v a="$stopped_at" -v b="$let_go_at" 'BEGIN { print b - a }')"
    awk -v a="$stopped_at" -v b="$let_go_at" 'BEGIN { exit !(b - a <= 12) }' ||
      { echo "  later than 12 s"; ok=0; }
  else
    echo "the lobby did not let the stopped player go"
    ok=0
  fi
  if [ "$host_status" != 0 ]; then
    echo "the host ended with status $host_status (its row of the stopped player is not open again)"
    sed 's/^/  | /' "$host_err" 2>/dev/null | grep -v '^  | \[message box\]' | grep -iv "^  | [a-z ]*:" | tail -5
    ok=0
  fi
  [ -n "$out" ] && echo "program folders and logs: $work"
  echo "result: $([ "$ok" -eq 1 ] && echo pass || echo FAIL)"
  [ "$ok" -eq 1 ]
  exit
fi

killed=0
killed_at=""
kill_tick_ms=0
# The surrendering program (-u), when it chose to leave, and when each other
# program first logged a player gone after that.
surrenderer=0
[ "$surrender" -eq 1 ] && surrenderer="$people"
left_at=""
declare -A left_seen=()
declare -A ended=() gone_seen=()
statuses=()
timed_out=0
now() { date +%s.%N; }
pace_skip_ms=10000
pace_from="" pace_from_ms=0 pace_to="" pace_to_ms=""
while [ "$set_up" -eq 1 ]; do
  running=0
  for i in "${!pids[@]}"; do
    if kill -0 "${pids[$i]}" 2>/dev/null; then
      running=$((running + 1))
    elif [ -z "${ended[$((i + 1))]:-}" ]; then
      ended[$((i + 1))]="$(now)"
    fi
  done
  [ "$running" -eq 0 ] && break
  # The pace while the game runs: the host's game time at two moments, the
  # first once the speed has been set and the first ticks measured, the
  # last the latest seen while the host still played.
  host_ms="$(game_time_of 1)"
  if [ "$host_ms" -ge "$pace_skip_ms" ] && [ "$host_ms" != "${pace_to_ms:-}" ] && kill -0 "${pids[0]}" 2>/dev/null; then
    if [ -z "$pace_from" ]; then
      pace_from="$(now)"; pace_from_ms="$host_ms"
    else
      pace_to="$(now)"; pace_to_ms="$host_ms"
    fi
  fi
  # The program more asks to join once the game runs.
  if [ "$extra" -eq 1 ] && [ ! -f "$work/started" ] && [ "$(game_time_of 1)" -gt 0 ]; then
    touch "$work/started"
  fi
  if [ "$kill_one" -eq 1 ] && [ "$killed" -eq 0 ] && [ "$(game_time_of "$people")" -ge $((game_ms / 3)) ]; then
    kill -KILL "${pids[$((people - 1))]}" 2>/dev/null || true
    killed="$people"
    killed_at="$(now)"
  fi
  # The surrender: when its program chose "main menu" (the screenshot just
  # before the click) and when each other program logged it gone.
  rest=0.2
  if [ "$surrenderer" -ne 0 ]; then
    if [ -z "$left_at" ] && [ -f "$work/p$surrenderer/leaving.bmp" ]; then
      left_at="$(date -r "$work/p$surrenderer/leaving.bmp" +%s.%N)"
    fi
    if [ -f "$work/p$surrenderer/surrender.bmp" ]; then
      for k in $(seq 1 "$people"); do
        [ "$k" -eq "$surrenderer" ] && continue
        if [ -z "${left_seen[$k]:-}" ]; then
          rest=0.05
          if grep -q '^gone ' "$work/p$k/sync.log" 2>/dev/null; then
            left_seen[$k]="$(now)"
          fi
        fi
      done
    fi
  fi
  # When each other program first reports a player gone after the kill.
  if [ "$killed" -ne 0 ]; then
    for k in $(seq 1 "$people"); do
      [ "$k" -eq "$killed" ] && continue
      if [ -z "${gone_seen[$k]:-}" ] && grep -q '^gone ' "$work/p$k/sync.log" 2>/dev/null; then
        gone_seen[$k]="$(now)"
      fi
    done
  fi
  if [ "$(date +%s)" -ge "$deadline" ]; then
    timed_out=1
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    sleep 2
    break
  fi
  sleep "$rest"
done
if [ "$set_up" -eq 0 ]; then
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  sleep 2
fi
for pid in "${pids[@]}"; do
  status=0
  wait "$pid" 2>/dev/null || status=$?
  statuses+=("$status")
done
pids=()
wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')

# The figures.
ok=1
printf 'programs %d at %s.1-%d, computer kingdoms %d, map %s, %d%% lost, %d%% doubled, jitter %d ms\n' \
  "$people" "$net" "$people" "$computers" "$map" "$loss" "$dup" "$jitter"
printf 'wall time %.1f s\n' "$wall"
if [ "$by_options" -eq 0 ]; then
  printf 'set up through the screens in %.1f s\n' "$screens"
fi
[ "$set_up" -eq 1 ] || { echo "the game was not set up through the screens"; ok=0; }
# The pace of the game: how much game time the host's ticks carried at the
# start and at the end (twice the tick's length at the fastest speed), and
# the game time played for a second of wall time.
awk -v wall="$wall" -v screens="$screens" '$1 != "gone" {
    if (last != "") { step = $4 - last; if (!first) first = step }
    last = $4 }
  END { if (first) printf "game time a tick: %d ms at the start, %d ms at the end; %.2f s of game time a second\n",
          first, step, last / 1000 / (wall - screens) }' "$work/p1/sync.log" 2>/dev/null || true
if [ -n "$pace_to" ]; then
  awk -v a="$pace_from" -v b="$pace_to" -v ga="$pace_from_ms" -v gb="$pace_to_ms" -v skip="$pace_skip_ms" \
    'BEGIN { printf "while the game ran (from %d s of game time on): %.2f s of game time a second\n",
               skip / 1000, (gb - ga) / 1000 / (b - a) }'
fi
[ "$timed_out" -eq 1 ] && { echo "the run took longer than $timeout s"; ok=0; }
if [ "$extra" -eq 1 ]; then
  status="${statuses[$((programs - 1))]:-none (not started)}"
  full="$(sed -n 's/^\[message box\] [^:]*: //p' "$work/p$programs/err.txt" 2>/dev/null | grep -c "That game is full" || true)"
  if [ "$status" = 0 ] && [ -f "$work/p$programs/searched.bmp" ] && [ "$full" -ge 1 ]; then
    echo "program $programs (more): found the game before it started, refused once it ran, not found then"
  else
    echo "program $programs (more): exit $status, did not see its join refused and the game unlisted"
    sed 's/^/  | /' "$work/p$programs/err.txt" 2>/dev/null | grep -v '^  | \[message box\]' | tail -8
    ok=0
  fi
fi
for k in $(seq 1 "$people"); do
  log="$work/p$k/sync.log"
  ticks=$(awk '$1 != "gone" { t = $1 } END { print t + 0 }' "$log" 2>/dev/null || echo 0)
  status="${statuses[$((k - 1))]:-none (not started)}"
  printf 'program %d: exit %s, last tick %s, game time %s ms%s\n' "$k" "$status" "$ticks" \
    "$(game_time_of "$k")" "$([ "$k" -eq "$killed" ] && echo ", killed" || true)"
  if [ "$k" -ne "$killed" ]; then
    if [ "$status" != 0 ]; then ok=0; sed 's/^/  | /' "$work/p$k/err.txt" 2>/dev/null | tail -5; fi
    if [ "$k" -ne "$surrenderer" ] && [ "$(game_time_of "$k")" -lt "$game_ms" ]; then ok=0; fi
  fi
done

# Every tick that two programs logged carries the same line in both.
equal=1
for k in $(seq 2 "$people"); do
  differ=$(awk 'FNR == NR { if ($1 != "gone") line[$1] = $0; next }
                $1 != "gone" && ($1 in line) && line[$1] != $0 { n++; if (n == 1) first = $1 }
                END { if (n) print n " ticks differ from tick " first }' \
    "$work/p1/sync.log" "$work/p$k/sync.log" 2>/dev/null || echo "no log")
  common=$(awk 'FNR == NR { if ($1 != "gone") seen[$1] = 1; next } $1 != "gone" && ($1 in seen) { n++ }
                END { print n + 0 }' "$work/p1/sync.log" "$work/p$k/sync.log" 2>/dev/null || echo 0)
  if [ -n "$differ" ] || [ "$common" -eq 0 ]; then
    equal=0
    echo "program $k against the host: ${differ:-no common ticks}"
  fi
done
echo "sync values equal: $([ "$equal" -eq 1 ] && echo yes || echo no)"
[ "$equal" -eq 1 ] || ok=0

# Who the others dropped, and at which tick. A program that reached the game
# time quits and leaves the game with its goodbye: the others, in their last
# ticks (the goodbye's short wait, up to 15 ticks), see it go; that is no drop.
drops=""
for k in $(seq 1 "$people"); do
  [ "$k" -eq "$killed" ] && continue
  drops="$drops$(awk -v k="$k" '$1 != "gone" { last = $1 } $1 == "gone" { gone[++n] = $0 }
      END { for (i = 1; i <= n; i++) { split(gone[i], f, " ")
              if (f[3] + 15 < last) printf "program %d: slot %s gone at tick %s\n", k, f[2], f[3] } }' \
    "$work/p$k/sync.log" 2>/dev/null)"$'\n'
done
drops="$(printf '%s' "$drops" | sed '/^$/d')"
# The surrender: its program reached the main menu and ended there; every
# other program logged it gone at one tick, within 1 s of its choice, and
# played 60 ticks and more after it (their values agree, above).
if [ "$surrenderer" -ne 0 ]; then
  if [ -f "$work/p$surrenderer/menu.bmp" ] && [ "${statuses[$((surrenderer - 1))]:-}" = 0 ]; then
    echo "program $surrenderer surrendered through the in-game menu and went back to the main menu"
  else
    echo "program $surrenderer did not surrender and reach the main menu"
    sed 's/^/  | /' "$work/p$surrenderer/err.txt" 2>/dev/null | grep -v '^  | \[message box\]' | tail -5
    ok=0
  fi
  gone_ticks=""
  for k in $(seq 1 "$people"); do
    [ "$k" -eq "$surrenderer" ] && continue
    log="$work/p$k/sync.log"
    gone_tick=$(awk '$1 == "gone" { print $3; exit }' "$log" 2>/dev/null)
    last=$(awk '$1 != "gone" { t = $1 } END { print t + 0 }' "$log" 2>/dev/null || echo 0)
    if [ -z "$gone_tick" ] || [ -z "$left_at" ] || [ -z "${left_seen[$k]:-}" ]; then
      echo "program $k did not see the surrendered program go"
      ok=0
      continue
    fi
    gone_ticks="$gone_ticks $gone_tick"
    seen=$(awk -v a="$left_at" -v b="${left_seen[$k]}" 'BEGIN { printf "%.2f", b - a }')
    printf 'program %d saw it gone %s s after its choice, at tick %s, and played %d ticks after\n' \
      "$k" "$seen" "$gone_tick" $((last - gone_tick))
    awk -v s="$seen" 'BEGIN { exit !(s <= 1.0) }' || { echo "  later than 1 s"; ok=0; }
    [ $((last - gone_tick)) -ge 60 ] || { echo "  fewer than 60 ticks after"; ok=0; }
  done
  if [ "$(printf '%s\n' $gone_ticks | sort -u | sed '/^$/d' | wc -l)" -gt 1 ]; then
    echo "the others saw it gone at different ticks:$gone_ticks"
    ok=0
  fi
  drops="$(printf '%s\n' "$drops" | awk -v t="$(printf '%s\n' $gone_ticks | head -n 1)" '$8 != t' | sed '/^$/d')"
fi
echo "drops: $([ -n "$drops" ] && echo "$(printf '%s\n' "$drops" | wc -l)" || echo none)"
[ -n "$drops" ] && printf '%s\n' "$drops" | sed 's/^/  /'
if [ "$killed" -ne 0 ]; then
  reported=$(printf '%s\n' "$drops" | awk 'NF { print $4, $8 }' | sort -u)
  if [ "$(printf '%s\n' "$drops" | sed '/^$/d' | wc -l)" -ne $((people - 1)) ] ||
    [ "$(printf '%s\n' "$reported" | sed '/^$/d' | wc -l)" -ne 1 ]; then
    echo "the killed program was not reported gone by every other program at one tick"
    ok=0
  fi
elif [ "$kill_one" -eq 1 ]; then
  echo "the game ended before a program could be killed"
  ok=0
fi
# How long the others waited for the killed program: a tick length and 419
# retry intervals (a third of a tick length each), within 10%, at the tick
# length each of them waited with (the last field of its "gone" line).
if [ "$killed" -ne 0 ]; then
  for k in $(seq 1 "$people"); do
    [ "$k" -eq "$killed" ] && continue
    kill_tick_ms=$(awk '$1 == "gone" { print $4 + 0; found = 1; exit } END { if (!found) print 0 }' \
      "$work/p$k/sync.log" 2>/dev/null || echo 0)
    wait_ms=$((kill_tick_ms + 419 * (kill_tick_ms / 3)))
    waited=$(awk -v a="$killed_at" -v b="${gone_seen[$k]:-0}" 'BEGIN { if (b == 0) print -1; else printf "%d", (b - a) * 1000 }')
    printf 'program %d dropped the killed program after %d ms (the wait at a tick of %d ms: %d ms)\n' \
      "$k" "$waited" "$kill_tick_ms" "$wait_ms"
    if [ "$waited" -lt $((wait_ms * 90 / 100)) ] || [ "$waited" -gt $((wait_ms * 110 / 100)) ]; then
      echo "  not within 10% of the wait"
      ok=0
    fi
  done
fi
# The programs that played to the end ended within 5 s of each other.
first_end=""
last_end=""
for k in $(seq 1 "$people"); do
  [ "$k" -eq "$killed" ] && continue
  [ "$k" -eq "$surrenderer" ] && continue
  [ -n "${ended[$k]:-}" ] || continue
  first_end=$(awk -v a="${first_end:-${ended[$k]}}" -v b="${ended[$k]}" 'BEGIN { print (b < a) ? b : a }')
  last_end=$(awk -v a="${last_end:-${ended[$k]}}" -v b="${ended[$k]}" 'BEGIN { print (b > a) ? b : a }')
done
if [ -n "$first_end" ] && [ "$set_up" -eq 1 ] && [ "$timed_out" -eq 0 ]; then
  spread=$(awk -v a="$first_end" -v b="$last_end" 'BEGIN { printf "%.1f", b - a }')
  echo "the programs ended within $spread s of each other"
  if awk -v s="$spread" 'BEGIN { exit !(s > 5) }'; then
    echo "  more than 5 s apart: a program waited for one that had left"
    if [ "$end_check" -eq 1 ]; then ok=0; fi
  fi
fi
if [ -n "$out" ]; then
  echo "program folders and logs: $work"
fi
echo "result: $([ "$ok" -eq 1 ] && echo pass || echo FAIL)"
[ "$ok" -eq 1 ]
