#!/bin/sh
# Adding one card with the real program (menu choice 3) to a data file of 1,000,000 cards on tmpfs,
# against `wc -l` counting the lines of the same file. The add's time runs from the ENTER at the
# data disk prompt (the scan that keeps the added card readable, then the append) until the file
# has grown by the card's line; wc's from its start to its end. Each round runs the add and then
# wc, back to back, the file cut back to its million cards before the next; the figure is the
# median of the rounds' ratios (add / wc; the target is 3 or less).
#
#   sh bench/add-vs-wc.sh [BUILD_DIR [ROUNDS]]
#
# The files go to a fresh directory under TMPFS_DIR (default /dev/shm).
set -eu
. "$(dirname "$0")/figures.shlib"
build=${1:-build}
rounds=${2:-9}
binary=$(program_in "$build")
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }

export LC_ALL=C
server="talveron-bench-$$"
dir=$(mktemp -d "${TMPFS_DIR:-/dev/shm}/talveron-add-XXXXXX")
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT INT TERM
. "$(dirname "$0")/tmux-helpers.shlib"


# The shapes the program writes itself.
awk 'BEGIN {
  for (i = 0; i < 1000000; i++)
    printf "\"Card %d\",\"%d\",\"11/91\",\"P.O. Box %d\",\"Springfield, ST 00000\",\"800-555-0100\",%d,20.5\r\n",
      i % 997, 4000000000 + i, i % 1000, 1000 + i % 9000
}' > "$dir/MDX.DAT"
size=$(wc -c < "$dir/MDX.DAT")

# Presses ENTER at the disk prompt and spins until the file is longer than $size; prints the
# milliseconds. Then wc -l's milliseconds, and cuts the file back.
timed_add() {
  python3 - "$server" "$dir/MDX.DAT" "$size" <<'PY'
import os, subprocess, sys, time
server, path, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
start = time.monotonic()
subprocess.run(["tmux", "-L", server, "send-keys", "Enter"], check=True)
deadline = start + 60
while os.stat(path).st_size <= size:
    if time.monotonic() > deadline:
        sys.exit("the card was not added")
added = time.monotonic()
print("%.1f" % ((added - start) * 1000))
PY
}
timed_wc() {
  python3 - "$dir/MDX.DAT" <<'PY'
import subprocess, sys, time
start = time.monotonic()
subprocess.run(["wc", "-l", sys.argv[1]], check=True, stdout=subprocess.DEVNULL)
print("%.1f" % ((time.monotonic() - start) * 1000))
PY
}

start_at_menu "$dir"

add_times="" wc_times="" ratios=""
round=0
while [ "$round" -lt "$rounds" ]; do
  round=$((round + 1))
  tm send-keys -l 3
  wait_for "Entry # : 1"
  for field in Bench 4000123412341234 1500 20 11/91 "Box 1" "Town, ST" 555-0100; do
    tm send-keys -l "$field"
    tm send-keys Enter
  done
  wait_for "Are Entries Correct (Y/N):"
  tm send-keys -l Y
  wait_for "Entry # : 2"
  tm send-keys -l END
  tm send-keys Enter
  wait_for "Insert data disk - press enter"
  added=$(timed_add)
  wait_for "MENU"
  counted=$(timed_wc)
  truncate -s "$size" "$dir/MDX.DAT"
  add_times="$add_times $added" wc_times="$wc_times $counted"
  ratios="$ratios $(ratio "$added" "$counted")"
done
tm send-keys -l 8

echo "file: 1,000,000 cards, $size bytes, on $(df -PT "$dir" | awk 'NR == 2 { print $2 }'); $rounds rounds"
echo "ratio add / wc -l: $(echo "$ratios" | median) (median of$ratios; target 3 or less)"
echo "  add ms:$add_times (median $(echo "$add_times" | median))"
echo "  wc -l ms:$wc_times (median $(echo "$wc_times" | median))"
