#!/usr/bin/env bash
# Three running quor programs in one network game, of which one goes out of
# step with the others: its copy of the object data trains a worker in a
# quarter of the time (the "time" of the worker in each civilisation's
# "units.txt"), which no check before the start looks at, so once the
# computer kingdom trains its first worker that program's game runs apart.
# Each program runs headless in a program folder of its own (the starter
# content linked in, the changed tables copied, its own quor.ini with the
# player's name and a loopback address); the host hosts three people and one
# computer kingdom on "Wild Meadow", the clients join, and the host sets the
# fastest speed.
#
# The program out of step must say that the games ran apart and that it is
# the one that left, in a paragraph of its own, once; show the end of the game
# with "You have left." and its reason, "Out of step.", never a victory,
# also while its game goes on for 100 ticks more; and end normally. The
# other two must say once that the games ran apart (and not that they left),
# in a box that does not hold the game: the host closes it at once, program 2
# keeps it open for a minute, and neither is dropped for it; they must name
# the player who left by his name ("Cleo has left the game.", nobody else,
# whichever of the two clients' slots he joined in), see him gone at one
# tick, play on in step with each other for 100 ticks and more without an
# end of their game, and end normally. The logs of the synchronisation
# values show that the programs really ran apart before the drop.
#
#   tests/game/netgame_desync.sh QUOR [FOLDER]
#
# FOLDER keeps the program folders, logs and screenshots (default: a
# temporary folder, removed at the end).
set -euo pipefail
quor="$1"
out="${2:-}"
content="$(cd "$(dirname "$quor")" && pwd)"
if [ -n "$out" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  work="$(cd "$out" && pwd)"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/quor-netdesync.XXXXXX")"
fi
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  [ -n "$out" ] || rm -rf "$work"
}
trap cleanup EXIT
# The run's addresses: 127.A.B.1 for the host, .2 and .3 for the clients.
net="127.$((RANDOM % 250 + 1)).$(($$ % 250 + 1))"
names=(Anna Bert Cleo)
odd=3

# One program folder: the object tables are copies, the rest of the content
# links.
make_folder() {
  local k="$1" dir="$work/p$1" entry name
  mkdir -p "$dir/DATA" "$dir/LOGS" "$dir/SAVE" "$dir/USER"
  ln "$quor" "$dir/quor" 2>/dev/null || cp "$quor" "$dir/quor"
  for entry in "$content"/*; do
    name="$(basename "$entry")"
    case "$name" in
      quor|quor.ini|DATA|LOGS|SAVE|USER|Logs) ;;
      *) ln -s "$entry" "$dir/$name" ;;
    esac
  done
  for entry in "$content"/DATA/*; do
    name="$(basename "$entry")"
    case "$name" in
      *" units.txt") cp "$entry" "$dir/DATA/$name" ;;
      *) ln -s "$entry" "$dir/DATA/$name" ;;
    esac
  done
  awk -v name="${names[$((k - 1))]}" -v address="$net.$k" '
    { sub(/\r$/, "") }
    /^USERNAME=/ { print "USERNAME=" name; next }
    { print }
    /^\[NET\]/ { print "BINDADDR=" address; done = 1 }
    END { if (!done) { print "[NET]"; print "BINDADDR=" address } }' "$content/quor.ini" > "$dir/quor.ini"
}

for k in 1 2 3; do
  make_folder "$k"
done
# The odd program's workers take 4 s to train instead of 16.
changed=0
for table in "$work/p$odd"/DATA/*" units.txt"; do
  awk 'BEGIN { FS = OFS = "\t" } $2 == "peon" { $4 = 4; n++ } { print } END { exit n != 1 }' \
    "$table" > "$table.new" && changed=$((changed + 1))
  mv "$table.new" "$table"
done
if [ "$changed" -ne 3 ]; then
  echo "the worker's line was not found in the three civilisations' tables" >&2
  echo "0 passed, 1 failed"
  exit 1
fi

left_name="${names[$((odd - 1))]}"
# How long program 2 keeps the box open.
hold_ms=60000
for k in 1 2 3; do
  dir="$work/p$k"
  {
    echo "wait-game"
    echo "wait-ticks 5"
    if [ "$k" -eq 1 ]; then
      # The fastest game speed: a click into the battlefield for the focus,
      # then the key "+" of the number pad twice; a speed takes effect two
      # ticks after its key.
      echo "click 512 300"
      echo "key 107"
      echo "wait-ticks 4"
      echo "key 107"
    fi
    if [ "$k" -eq "$odd" ]; then
      # The box that says so stands over the end of its game; closed, the
      # end shows.
      echo "wait-screen message 180000"
      echo "expect-text Your game is the one that differs"
      echo "key return"
      echo "wait-screen end-game 5000"
      echo "wait-frames 5"
      echo "expect-text You have left."
      echo "expect-text Out of step."
      echo "expect-no-text Victory"
      echo "screenshot $dir/left.bmp"
      # Its game goes on behind the dialog, alone: still no victory.
      echo "wait-ticks 100"
      echo "expect-screen end-game"
      echo "expect-text You have left."
      echo "expect-no-text Victory"
      echo "screenshot $dir/later.bmp"
    else
      # The box that tells it does not hold the game: the host closes it at
      # once, program 2 reads it for a minute while the game goes on for
      # everyone, and nobody is dropped for it.
      echo "wait-screen message 180000"
      echo "expect-text run out of step"
      echo "expect-no-text Your game is the one that differs"
      if [ "$k" -eq 1 ]; then
        echo "key return"
      fi
      echo "wait-text 180000 $left_name has left the game."
      # The line is drawn at the next frames.
      echo "wait-frames 5"
      echo "expect-text $left_name has left the game."
      # Only the player who left is named.
      echo "expect-no-text ${names[0]} has left"
      echo "expect-no-text ${names[1]} has left"
      echo "screenshot $dir/gone.bmp"
      if [ "$k" -eq 2 ]; then
        echo "wait-ms $hold_ms"
        echo "expect-screen message"
        echo "screenshot $dir/box.bmp"
        echo "key return"
        echo "wait-frames 2"
        echo "expect-screen game"
        echo "screenshot $dir/closed.bmp"
      else
        echo "expect-screen game"
        # Both end at about one tick, after program 2 closed its box.
        echo "wait-file $work/p2/closed.bmp"
      fi
      echo "wait-ticks 100"
      echo "expect-screen game"
      echo "screenshot $dir/later.bmp"
    fi
    echo "quit"
  } > "$dir/script.txt"
done

run() {
  local k="$1"
  shift
  (cd "$work/p$k" && exec env QUOR_HEADLESS=1 timeout 360 ./quor "$@" --net-map "Wild Meadow.wmp" \
    --sync-log "$work/p$k/sync.log" --input-script "$work/p$k/script.txt" -multiinst \
    >"$work/p$k/out.txt" 2>"$work/p$k/err.txt") &
  pids+=("$!")
}
run 1 --net-host 3 --net-computers 1
# The host first: its clients look for it as they start.
sleep 1
run 2 --net-join "$net.1"
run 3 --net-join "$net.1"

status=(0 0 0)
for i in 0 1 2; do
  if wait "${pids[$i]}"; then status[$i]=0; else status[$i]=$?; fi
done
pids=()

failed=0
fail() {
  echo "$*" >&2
  failed=1
}
for k in 1 2 3; do
  [ "${status[$((k - 1))]}" -eq 0 ] || fail "program $k ended with status ${status[$((k - 1))]}"
  told=$(grep -c "^\[message box\] [^:]*: The players' games have run out of step" "$work/p$k/err.txt" || true)
  [ "$told" -eq 1 ] || fail "program $k said $told times that the games ran out of step (once is right)"
done
# Only the odd one is told that it left, in a paragraph of its own.
grep -q "^Your game is the one that differs: it has left the network game" "$work/p$odd/err.txt" ||
  fail "program $odd was not told on a line of its own that it left the game"
for k in 1 2; do
  if grep -q "Your game is the one that differs" "$work/p$k/err.txt"; then
    fail "program $k was told that it is the one that left"
  fi
done

# The values of the synchronisation logs: the host and the other client agree
# on every tick; the odd program ran apart from them before it left.
tick_lines() { awk '$1 != "gone"' "$1"; }
gone_tick() { awk -v slot="$2" '$1 == "gone" && $2 == slot { print $3; exit }' "$1"; }
last_tick() { awk '$1 != "gone" { t = $1 } END { print t + 0 }' "$1"; }
for k in 1 2 3; do
  [ -s "$work/p$k/sync.log" ] || fail "program $k logged no tick"
done
if [ "$failed" -eq 0 ]; then
  differ=$(awk 'FNR == NR { if ($1 != "gone") line[$1] = $0; next }
                $1 != "gone" && ($1 in line) && line[$1] != $0 { n++ } END { print n + 0 }' \
    "$work/p1/sync.log" "$work/p2/sync.log")
  [ "$differ" -eq 0 ] || fail "the host and program 2 differ at $differ ticks"
  apart=$(awk 'FNR == NR { if ($1 != "gone") line[$1] = $2; next }
               $1 != "gone" && ($1 in line) && line[$1] != $2 { print $1; exit }' \
    "$work/p1/sync.log" "$work/p$odd/sync.log")
  [ -n "$apart" ] || fail "program $odd never ran apart from the host"
  # The clients join in either order: the odd program's slot is the one
  # that it did not drop itself.
  odd_slot=""
  for slot in 0 1 2; do
    if [ -z "$(gone_tick "$work/p$odd/sync.log" "$slot")" ]; then
      odd_slot="$slot"
      break
    fi
  done
  gone=()
  for k in 1 2; do
    t="$(gone_tick "$work/p$k/sync.log" "${odd_slot:-none}")"
    if [ -z "$t" ]; then
      fail "program $k did not see program $odd go"
      continue
    fi
    gone+=("$t")
    last="$(last_tick "$work/p$k/sync.log")"
    printf 'program %d saw slot %d gone at tick %s and played to tick %s\n' "$k" "$odd_slot" "$t" "$last"
    [ $((last - t)) -ge 100 ] || fail "program $k played fewer than 100 ticks after the drop"
    if awk -v slot="$odd_slot" '$1 == "gone" && $2 != slot { found = 1 } END { exit !found }' \
      "$work/p$k/sync.log"; then
      fail "program $k dropped another player too"
    fi
  done
  if [ "${#gone[@]}" -eq 2 ] && [ "${gone[0]}" != "${gone[1]}" ]; then
    fail "the two saw program $odd go at different ticks: ${gone[*]}"
  fi
  if [ -n "$apart" ] && [ "${#gone[@]}" -ge 1 ]; then
    printf 'program %d ran apart from the host at tick %s\n' "$odd" "$apart"
    [ "$apart" -le "${gone[0]}" ] || fail "program $odd left before it ran apart (tick $apart)"
  fi
fi

if [ "$failed" -ne 0 ]; then
  for k in 1 2 3; do
    echo "---- program $k, standard error:" >&2
    grep -v "^\s*$" "$work/p$k/err.txt" | grep -iv "^ *[a-z ]*: *[0-9]" | tail -20 >&2
  done
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
