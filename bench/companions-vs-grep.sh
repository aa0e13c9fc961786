#!/bin/sh
# find and expiring of the real program over data files of 1,000,000 and 10,000,000 cards on
# tmpfs: their times and peak memory, and find against `grep -ci` counting the lines that hold
# the same text. Each figure is the median of the rounds; each round runs the program and then
# grep, back to back. Three listings: find with a few cards found (one in 100,000), find with
# every card found and expiring with every card listed (the listings a second pass writes, as
# they are too long to hold), to show that memory does not grow with the file or the listing.
#
#   sh bench/companions-vs-grep.sh [BUILD_DIR [ROUNDS]]
#
# The files go to a fresh directory under TMPFS_DIR (default /dev/shm); SIZES (default
# "1000000 10000000") says how many cards each file holds.
set -eu
. "$(dirname "$0")/figures.shlib"
build=${1:-build}
rounds=${2:-5}
binary=$(program_in "$build")
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time, Debian's time) is needed" >&2; exit 1; }

export LC_ALL=C
dir=$(mktemp -d "${TMPFS_DIR:-/dev/shm}/talveron-companions-XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM



# Runs a command with its output to a file (GNU grep stops at the first line found when its
# output is /dev/null); sets `ms` (wall time) and `peak` (KiB, from GNU time, which runs it). A
# status of 3 (expiring listed a card) counts as success.
measure() {
  status=0
  start=$(now)
  /usr/bin/time -f "%M" -o "$dir/time" "$@" >"$dir/out" 2>"$dir/err" || status=$?
  end=$(now)
  [ "$status" -eq 0 ] || [ "$status" -eq 3 ] || { echo "$* failed ($status):" >&2; cat "$dir/err" >&2; exit 1; }
  ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1000000 }')
  peak=$(tail -n 1 "$dir/time")
}

# Rounds of the program, each followed by `grep -ci TEXT` on the same file when TEXT is given.
# Prints one line of figures.
compare() {
  label=$1 text=$2
  shift 2
  times="" greps="" ratios="" peaks=""
  round=0
  while [ "$round" -lt "$rounds" ]; do
    round=$((round + 1))
    measure "$binary" "$@" --data "$dir"
    times="$times $ms" peaks="$peaks $peak"
    if [ -n "$text" ]; then
      own=$ms
      measure grep -ci "$text" "$dir/MDX.DAT"
      greps="$greps $ms"
      ratios="$ratios $(ratio "$own" "$ms")"
    fi
  done
  peak=$(echo "$peaks" | median | awk '{ printf "%.1f", $1 / 1024 }')
  line="  $label: $(echo "$times" | median) ms, peak $peak MiB"
  [ -z "$text" ] || line="$line; grep -ci $(echo "$greps" | median) ms, ratio $(echo "$ratios" | median) (median of$ratios)"
  echo "$line"
}

for cards in ${SIZES:-1000000 10000000}; do
  # Card lines as the program writes them; one card in 100,000 is named Victim.
  awk -v n="$cards" 'BEGIN {
    for (i = 0; i < n; i++) {
      name = i % 100000 == 50000 ? "Victim" : "Card " (i % 997)
      printf "\"%s\",\"%d\",\"11/91\",\"P.O. Box %d\",\"Springfield, ST 00000\",\"800-555-0100\",%d,20.5\r\n",
        name, 4000000000 + i, i % 1000, 1000 + i % 9000
    }
  }' > "$dir/MDX.DAT"
  echo "$cards cards, $(wc -c < "$dir/MDX.DAT") bytes; $rounds rounds"
  compare "find victim (a few found)" victim find victim
  compare "find card --mask (every card found)" "" find card --mask
  compare "expiring (every card listed)" "" expiring
  rm -f "$dir/MDX.DAT"
done
