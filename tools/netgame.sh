#!/usr/bin/env bash
# Plays one network game between running quor programs on this machine and
# checks that they stay in step. Each program runs headless in a program
# folder of its own (the starter content linked in, its own quor.ini) with
# its sockets on an address of its own (127.0.0.k through [NET] BINDADDR),
# so that all of them use the standard ports side by side. The first hosts
# the game (the program's test options --net-host, --net-computers and
# --net-map), the others join it (--net-join 127.0.0.1); every program logs
# each tick's synchronisation value (--sync-log) and plays an input script:
# the host sets the fastest game speed, and each quits once the game time is
# reached.
#
#   tools/netgame.sh [options]
#
#   -q PROGRAM   the built game (default: build/release/content/quor); its
#                folder must hold the starter content
#   -n COUNT     programs (people) in the game, 2 to 8 (default 4)
#   -c COUNT     computer kingdoms after them (default 2; at most 8 kingdoms)
#   -m MINUTES   game time to play (default 3)
#   -M MAP       the map (default "Eight Realms.wmp")
#   -l PERCENT   datagrams lost (default 0)
#   -d PERCENT   datagrams sent twice (default 0)
#   -j MS        datagrams delayed by up to MS milliseconds (default 0)
#   -k           kill the last program when a third of the game time is
#                played: the others must report it gone and play on
#   -t SECONDS   wall time allowed (default 600); a program still running
#                then is ended and the run fails
#   -o FOLDER    keep the program folders and logs there (default: a
#                temporary folder, removed at the end)
#
# Prints the figures of the run (wall time, each program's last tick and
# game time, whether the synchronisation values agree, the players dropped)
# and exits 0 only when every value of every tick agrees between the
# programs that played it, every program that was not killed ended normally
# and reached the game time, and a killed program was reported gone by all
# the others at the same tick.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

quor="$here/build/release/content/quor"
people=4
computers=2
minutes=3
map="Eight Realms.wmp"
loss=0
dup=0
jitter=0
kill_one=0
timeout=600
out=""
if [ "${1:-}" = "--help" ]; then
  sed -n '2,36p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
while getopts "q:n:c:m:M:l:d:j:kt:o:" opt; do
  case "$opt" in
    q) quor="$OPTARG" ;;
    n) people="$OPTARG" ;;
    c) computers="$OPTARG" ;;
    m) minutes="$OPTARG" ;;
    M) map="$OPTARG" ;;
    l) loss="$OPTARG" ;;
    d) dup="$OPTARG" ;;
    j) jitter="$OPTARG" ;;
    k) kill_one=1 ;;
    t) timeout="$OPTARG" ;;
    o) out="$OPTARG" ;;
    *) echo "netgame.sh: see --help" >&2; exit 2 ;;
  esac
done
for value in "$people" "$computers" "$minutes" "$loss" "$dup" "$jitter" "$timeout"; do
  case "$value" in
    ''|*[!0-9]*) echo "netgame.sh: \"$value\" is not a whole number" >&2; exit 2 ;;
  esac
done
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

# One program folder: the program, the content linked in (the folders the
# program writes to are its own), quor.ini with the address and the
# datagram faults in [NET].
make_folder() {
  local k="$1" dir="$work/p$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  ln "$quor" "$dir/quor" 2>/dev/null || cp "$quor" "$dir/quor"
  local entry name
  for entry in "$content"/*; do
    name="$(basename "$entry")"
    case "$name" in
      quor|quor.ini|LOGS|SAVE|USER|Logs) ;;
      *) ln -s "$entry" "$dir/$name" ;;
    esac
  done
  mkdir -p "$dir/LOGS" "$dir/SAVE" "$dir/USER"
  # The keys go first into [NET] (a section of their own when there is none).
  awk -v k="$k" -v loss="$loss" -v dup="$dup" -v jitter="$jitter" '
    function keys() { printf "BINDADDR=127.0.0.%d\nDROPPERCENT=%d\nDUPPERCENT=%d\nJITTERMS=%d\n", k, loss, dup, jitter }
    { sub(/\r$/, "") }
    /^USERNAME=/ { print "USERNAME=Player" k; next }
    { print }
    /^\[NET\]/ { keys(); done = 1 }
    END { if (!done) { print "[NET]"; keys() } }' "$content/quor.ini" > "$dir/quor.ini"
  {
    # No tick runs before every program has loaded the game, and the wait
    # for the others closes with the first tick: each program begins to
    # count at the same tick, so that all of them end after the same one.
    echo "wait-game"
    echo "wait-ticks 5"
    if [ "$k" -eq 1 ]; then
      # The fastest game speed: a click into the battlefield for the focus,
      # then the key "+" of the number pad twice.
      echo "click 512 300"
      echo "key 107"
      echo "key 107"
    fi
    echo "wait-game-ms $game_ms"
    echo "quit"
  } > "$dir/script.txt"
}

start_program() {
  local k="$1" dir="$work/p$1"
  local role=(--net-join 127.0.0.1)
  if [ "$k" -eq 1 ]; then
    role=(--net-host "$people" --net-computers "$computers")
  fi
  (cd "$dir" && exec env QUOR_HEADLESS=1 ./quor "${role[@]}" --net-map "$map" --sync-log "$dir/sync.log" \
    --input-script "$dir/script.txt" -multiinst >"$dir/out.txt" 2>"$dir/err.txt") &
  pids+=("$!")
}

# The game time of a program's last logged tick (0 before the first).
game_time_of() {
  local log="$work/p$1/sync.log"
  [ -f "$log" ] || { echo 0; return; }
  awk '$1 != "gone" { t = $4 } END { print t + 0 }' "$log"
}

for k in $(seq 1 "$people"); do
  make_folder "$k"
done
start=$(date +%s.%N)
for k in $(seq 1 "$people"); do
  start_program "$k"
  # The host first: its clients look for it as they start.
  [ "$k" -eq 1 ] && sleep 1
done

killed=0
statuses=()
deadline=$(( $(date +%s) + timeout ))
timed_out=0
while :; do
  running=0
  for pid in "${pids[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then running=$((running + 1)); fi
  done
  [ "$running" -eq 0 ] && break
  if [ "$kill_one" -eq 1 ] && [ "$killed" -eq 0 ] && [ "$(game_time_of "$people")" -ge $((game_ms / 3)) ]; then
    kill -KILL "${pids[$((people - 1))]}" 2>/dev/null || true
    killed="$people"
  fi
  if [ "$(date +%s)" -ge "$deadline" ]; then
    timed_out=1
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    sleep 2
    break
  fi
  sleep 0.2
done
for pid in "${pids[@]}"; do
  status=0
  wait "$pid" 2>/dev/null || status=$?
  statuses+=("$status")
done
pids=()
wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')

# The figures.
ok=1
printf 'programs %d, computer kingdoms %d, map %s, %d%% lost, %d%% doubled, jitter %d ms\n' \
  "$people" "$computers" "$map" "$loss" "$dup" "$jitter"
printf 'wall time %.1f s\n' "$wall"
[ "$timed_out" -eq 1 ] && { echo "the run took longer than $timeout s"; ok=0; }
for k in $(seq 1 "$people"); do
  log="$work/p$k/sync.log"
  ticks=$(awk '$1 != "gone" { t = $1 } END { print t + 0 }' "$log" 2>/dev/null || echo 0)
  printf 'program %d: exit %s, last tick %s, game time %s ms%s\n' "$k" "${statuses[$((k - 1))]}" "$ticks" \
    "$(game_time_of "$k")" "$([ "$k" -eq "$killed" ] && echo ", killed" || true)"
  if [ "$k" -ne "$killed" ]; then
    if [ "${statuses[$((k - 1))]}" -ne 0 ]; then ok=0; sed 's/^/  | /' "$work/p$k/err.txt" | tail -5; fi
    if [ "$(game_time_of "$k")" -lt "$game_ms" ]; then ok=0; fi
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
# time quits and leaves the game: the others, in their last ticks, see it go;
# that is no drop.
drops=""
for k in $(seq 1 "$people"); do
  [ "$k" -eq "$killed" ] && continue
  drops="$drops$(awk -v k="$k" '$1 != "gone" { last = $1 } $1 == "gone" { gone[++n] = $0 }
      END { for (i = 1; i <= n; i++) { split(gone[i], f, " ")
              if (f[3] + 2 < last) printf "program %d: slot %s gone at tick %s\n", k, f[2], f[3] } }' \
    "$work/p$k/sync.log" 2>/dev/null)"$'\n'
done
drops="$(printf '%s' "$drops" | sed '/^$/d')"
echo "drops: $([ -n "$drops" ] && echo "$(printf '%s\n' "$drops" | wc -l)" || echo none)"
[ -n "$drops" ] && printf '%s\n' "$drops" | sed 's/^/  /'
if [ "$killed" -ne 0 ]; then
  reported=$(printf '%s\n' "$drops" | awk 'NF { print $3, $7 }' | sort -u)
  if [ "$(printf '%s\n' "$drops" | sed '/^$/d' | wc -l)" -ne $((people - 1)) ] ||
    [ "$(printf '%s\n' "$reported" | sed '/^$/d' | wc -l)" -ne 1 ]; then
    echo "the killed program was not reported gone by every other program at one tick"
    ok=0
  fi
elif [ "$kill_one" -eq 1 ]; then
  echo "the game ended before a program could be killed"
  ok=0
fi
if [ -n "$out" ]; then
  echo "program folders and logs: $work"
fi
echo "result: $([ "$ok" -eq 1 ] && echo pass || echo FAIL)"
[ "$ok" -eq 1 ]
