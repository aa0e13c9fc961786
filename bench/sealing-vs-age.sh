#!/bin/sh
# Sealing and opening a 64 MiB card file: `talveron seal` and `talveron unseal` against Debian's
# `age -p` and `age -d` on the same bytes, both with scrypt's work factor 18 (log2 N), the
# passphrases typed at each program's prompt in a private tmux server. Prints the median of
# ROUNDS rounds (default 5) of each, side by side, and the ratios (TALVERON / age; 1 or less meets
# the target), after checking that both ways give back the exact bytes.
#
#   sh bench/sealing-vs-age.sh [BUILD_DIR]
#
# Each time runs from the command's start to its end, the typing of the passphrase included for
# both programs alike (the prompt is polled every 10 ms).
set -eu
build=${1:-build}
binary=$(cd "$build" && pwd)/talveron
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
command -v age >/dev/null || { echo "Debian's age is needed (tools/install-deps test)" >&2; exit 1; }

export LC_ALL=C
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/talveron-sealing-XXXXXX")
server="talveron-bench-$$"
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
. "$(dirname "$0")/tmux-helpers.shlib"

rounds=${ROUNDS:-5}
passphrase="bench words 42"

# 524288 card lines of exactly 128 bytes: 64 MiB.
awk 'BEGIN {
  for (i = 0; i < 524288; i++)
    printf "\"Card %06d\",\"%016d\",\"11/91\",\"Box %06d\",\"Town, ST 00000\",\"555-0100\",1500,20%s\r\n",
      i, i, i, substr("                                   ", 1, 128 - 95)
}' >"$work/plain"
mkdir "$work/cards"
cp "$work/plain" "$work/cards/MDX.DAT"

tm new-session -d -s bench -x 200 -y 50 "sh"
tm set-option -t bench remain-on-exit on >/dev/null

# Runs a command in the tmux shell, typing the passphrase at each prompt named; prints its
# milliseconds.
timed() {
  command=$1
  shift
  tm send-keys -t bench "clear; s=\$(date +%s%N); $command; echo \"took \$(( (\$(date +%s%N) - s) / 1000000 )) ms\"" Enter
  for prompt in "$@"; do
    wait_for "$prompt"
    tm send-keys -t bench -l "$passphrase"
    tm send-keys -t bench Enter
  done
  wait_for "^took [0-9]* ms"
  tm capture-pane -p -t bench | sed -n 's/^took \([0-9]*\) ms$/\1/p' | tail -n 1
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

baseline=${BASELINE:-}
# Seals MDX.DAT of the cards directory with the program named and opens it again; appends both
# times to the variables named.
talveron_round() {
  program=$1
  seal_times=$2
  open_times=$3
  seal=$(timed "$program seal $work/cards/" "^Passphrase:" "Passphrase again:")
  open=$(timed "$program unseal $work/cards/" "^Passphrase:")
  eval "$seal_times=\"\$$seal_times $seal\"; $open_times=\"\$$open_times $open\""
  last_seal=$seal last_open=$open
}

seal_t="" open_t="" seal_b="" open_b="" seal_a="" open_a="" seal_f="" open_f=""
seal_r="" open_r="" seal_rf="" open_rf=""
round=1
while [ "$round" -le "$rounds" ]; do
  talveron_round "$binary" seal_t open_t
  st=$last_seal ot=$last_open
  [ -z "$baseline" ] || talveron_round "$baseline" seal_b open_b
  rm -f "$work/age.age"
  sa=$(timed "age -p -o $work/age.age $work/plain" "Enter passphrase" "Confirm passphrase")
  rm -f "$work/age.out"
  oa=$(timed "age -d -o $work/age.out $work/age.age" "Enter passphrase")
  rm -f "$work/age.age"
  sf=$(timed "age -p -o $work/age.age $work/plain && sync $work/age.age" "Enter passphrase" "Confirm passphrase")
  rm -f "$work/age.out"
  of=$(timed "age -d -o $work/age.out $work/age.age && sync $work/age.out" "Enter passphrase")
  seal_a="$seal_a $sa" open_a="$open_a $oa" seal_f="$seal_f $sf" open_f="$open_f $of"
  seal_r="$seal_r $(ratio "$st" "$sa")" open_r="$open_r $(ratio "$ot" "$oa")"
  seal_rf="$seal_rf $(ratio "$st" "$sf")" open_rf="$open_rf $(ratio "$ot" "$of")"
  round=$((round + 1))
done

cmp -s "$work/plain" "$work/cards/MDX.DAT" || { echo "talveron unseal gave other bytes" >&2; exit 1; }
cmp -s "$work/plain" "$work/age.out" || { echo "age -d gave other bytes" >&2; exit 1; }

echo "64 MiB card file, work factor 18, median of $rounds rounds, in $(df -P "$work" | awk 'NR == 2 { print $1 }')"
printf '%-6s %9s %9s %9s %9s %13s\n' "" "TALVERON" "age" "ratio" "age+sync" "ratio to that"
printf '%-6s %9s %9s %9s %9s %13s\n' "seal" "$(echo "$seal_t" | median)" "$(echo "$seal_a" | median)" \
  "$(echo "$seal_r" | median)" "$(echo "$seal_f" | median)" "$(echo "$seal_rf" | median)"
printf '%-6s %9s %9s %9s %9s %13s\n' "open" "$(echo "$open_t" | median)" "$(echo "$open_a" | median)" \
  "$(echo "$open_r" | median)" "$(echo "$open_f" | median)" "$(echo "$open_rf" | median)"
if [ -n "$baseline" ]; then
  echo "baseline $baseline: seal $(echo "$seal_b" | median) ms, open $(echo "$open_b" | median) ms"
fi
echo "(times in ms; ratios are medians of each round's TALVERON / age)"
