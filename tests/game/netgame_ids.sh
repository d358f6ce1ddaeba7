#!/usr/bin/env bash
# Ten fresh quor programs each create a network game through the screens (the
# title, "multiplayer", "create" on the browse screen) and must make ten
# different game ids: a game's id is the only thing that keeps strangers'
# datagrams out of its session, so nobody may guess it. Each program runs
# headless in a program folder of its own (the starter content linked in, its
# own quor.ini and loopback address 127.A.B.k) and names the id it made in its
# debug output; the low half of every id is the network version, 33. Ten
# draws of 16 bits share one value in about 1,500 runs, so one pair that
# chance made equal is let pass; a fixed or guessable id makes them all equal.
#
#   tests/game/netgame_ids.sh QUOR
set -euo pipefail
quor="$1"
count=10
content="$(cd "$(dirname "$quor")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quor-netids.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
net="127.$((RANDOM % 250 + 1)).$(($$ % 250 + 1))"

make_folder() {
  local k="$1" dir="$work/p$1" entry name
  mkdir -p "$dir/LOGS" "$dir/SAVE" "$dir/USER"
  ln "$quor" "$dir/quor" 2>/dev/null || cp "$quor" "$dir/quor"
  for entry in "$content"/*; do
    name="$(basename "$entry")"
    case "$name" in
      quor|quor.ini|LOGS|SAVE|USER|Logs) ;;
      *) ln -s "$entry" "$dir/$name" ;;
    esac
  done
  awk -v address="$net.$k" -v k="$k" '
    { sub(/\r$/, "") }
    /^USERNAME=/ { print "USERNAME=Player" k; next }
    { print }
    /^\[NET\]/ { print "BINDADDR=" address; done = 1 }
    END { if (!done) { print "[NET]"; print "BINDADDR=" address } }' "$content/quor.ini" > "$dir/quor.ini"
  # The title goes at a click, the main menu leads to the browse screen, and
  # "create" makes the game (the screens of 800 x 600 stand centred on the
  # display of 1024 x 768).
  cat > "$dir/script.txt" <<SCRIPT
wait-frames 10
click 200 200
wait-enabled 499 433
click 499 433
wait-frames 2
wait-enabled 517 637
click 517 637
wait-screen multi-setup 10000
quit
SCRIPT
}

for k in $(seq 1 "$count"); do
  make_folder "$k"
  (cd "$work/p$k" && exec env QUOR_HEADLESS=1 QUOR_DEBUG_OUTPUT=1 timeout 60 ./quor \
    --input-script "$work/p$k/script.txt" -multiinst >"$work/p$k/out.txt" 2>"$work/p$k/err.txt") &
  pids+=("$!")
done
failed=0
for k in $(seq 1 "$count"); do
  if ! wait "${pids[$((k - 1))]}"; then
    echo "program $k did not end normally" >&2
    failed=1
  fi
done
pids=()

ids=()
for k in $(seq 1 "$count"); do
  id="$(sed -n 's/^Game created: .*, id \([0-9A-F]\{8\}\)$/\1/p' "$work/p$k/err.txt" | head -n 1)"
  if [ -z "$id" ]; then
    echo "program $k named no game id" >&2
    tail -5 "$work/p$k/err.txt" >&2
    failed=1
    continue
  fi
  if [ "${id:4:4}" != "0021" ]; then
    echo "program $k: id $id does not end in the network version 0021" >&2
    failed=1
  fi
  ids+=("$id")
done
echo "game ids: ${ids[*]}"
distinct="$(printf '%s\n' "${ids[@]}" | sort -u | wc -l)"
if [ "${#ids[@]}" -ne "$count" ] || [ "$distinct" -lt $((count - 1)) ]; then
  echo "$distinct different ids of ${#ids[@]} named, $count programs" >&2
  failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
