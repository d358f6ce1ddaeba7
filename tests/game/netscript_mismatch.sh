#!/usr/bin/env bash
# Two running quor programs that must not start their network game: the
# client's copy of the script that the computer kingdom plays differs from
# the host's. Each program runs headless in a program folder of its own (the
# starter content linked in, DATA\AI copied, its own quor.ini and loopback
# address); the host hosts one person besides itself and one computer
# kingdom, the client joins. The client must name the computer's slot (3) in
# its message, the host must give up the start, and neither may play.
#
#   tests/game/netscript_mismatch.sh QUOR
set -euo pipefail
quor="$1"
content="$(cd "$(dirname "$quor")" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/quor-netscript.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# One program folder; its scripts are copies, the rest of the content links.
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
    if [ "$name" = "AI" ]; then
      cp -r "$entry" "$dir/DATA/AI"
    else
      ln -s "$entry" "$dir/DATA/$name"
    fi
  done
  awk -v k="$k" '
    { sub(/\r$/, "") }
    /^USERNAME=/ { print "USERNAME=Player" k; next }
    { print }
    /^\[NET\]/ { print "BINDADDR=127.0.0." (20 + k); done = 1 }
    END { if (!done) { print "[NET]"; print "BINDADDR=127.0.0." (20 + k) } }' "$content/quor.ini" > "$dir/quor.ini"
}

make_folder 1
make_folder 2
# The client's default script gets one rule more than the host's.
printf '\nRULE extra_barrack\n    WHEN DIFFICULTY HARD\n    HAVE barrack\nEND\n' >> "$work/p2/DATA/AI/random.ais"

run() {
  local k="$1"
  shift
  (cd "$work/p$k" && exec env QUOR_HEADLESS=1 timeout 60 ./quor "$@" --net-map "Two Camps.wmp" -multiinst \
    >"$work/p$k/out.txt" 2>"$work/p$k/err.txt") &
  pids+=("$!")
}
run 1 --net-host 2 --net-computers 1
sleep 1
run 2 --net-join 127.0.0.21

status=(0 0)
for i in 0 1; do
  if wait "${pids[$i]}"; then status[$i]=0; else status[$i]=$?; fi
done
pids=()

failed=0
expect() {
  if ! grep -q "$2" "$work/p$1/err.txt"; then
    echo "program $1 did not say: $2" >&2
    failed=1
  fi
}
expect 1 "a client cannot play the network game"
expect 2 "differs from the host's. Slot: 3"
if grep -q "Slot: [12]" "$work/p2/err.txt"; then
  echo "the client named a person's slot" >&2
  failed=1
fi
for k in 1 2; do
  if [ "${status[$((k - 1))]}" -eq 0 ] || [ "${status[$((k - 1))]}" -eq 124 ]; then
    echo "program $k ended with status ${status[$((k - 1))]}, not as a start that failed" >&2
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  for k in 1 2; do
    echo "---- program $k, standard error:" >&2
    cat "$work/p$k/err.txt" >&2
  done
  echo "0 passed, 1 failed"
  exit 1
fi
echo "1 passed, 0 failed"
