#!/bin/sh
# The deletion pass of the real program (menu choice 6) over a data file of 1,000,000 cards with
# one card dropped, against `grep -v` removing the same line from the same file. Each round runs
# the pass and then grep, back to back; the figure is the median of the rounds' ratios (program /
# grep), on tmpfs and on the disk. On the disk grep's time includes an fsync of its output, as the
# program flushes its new file before renaming it into place. Prints the ratios, the median times
# and the program's peak memory before the first pass and after the last, after checking that the
# program and grep wrote the same bytes.
#
#   sh bench/deletion-vs-grep.sh [BUILD_DIR [ROUNDS]]
#
# The tmpfs files go to a fresh directory under TMPFS_DIR (default /dev/shm), the disk files to a
# fresh directory under DISK_DIR (default: the build directory).
set -eu
. "$(dirname "$0")/figures.shlib"
build=${1:-build}
rounds=${2:-5}
binary=$(program_in "$build")
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }

export LC_ALL=C
server="talveron-bench-$$"
tmpfs=$(mktemp -d "${TMPFS_DIR:-/dev/shm}/talveron-deletion-XXXXXX")
disk=$(mktemp -d "${DISK_DIR:-$(cd "$build" && pwd)}/talveron-deletion-XXXXXX")
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$tmpfs" "$disk"
}
trap cleanup EXIT INT TERM
. "$(dirname "$0")/tmux-helpers.shlib"


# 1,000,000 card lines, the dropped one in the middle: the shapes the program writes itself.
awk 'BEGIN {
  for (i = 0; i < 1000000; i++) {
    name = i == 500000 ? "Victim" : "Card " (i % 997)
    printf "\"%s\",\"%d\",\"11/91\",\"P.O. Box %d\",\"Springfield, ST 00000\",\"800-555-0100\",%d,20.5\r\n",
      name, 4000000000 + i, i % 1000, 1000 + i % 9000
  }
}' > "$tmpfs/original"
cp "$tmpfs/original" "$disk/original"
sync
size=$(wc -c < "$tmpfs/original")

# Spins, without sleeping, until the new data file's temporary file beside it (a name that
# starts with MDX.DAT and goes on, or a hidden one) appears, then until it is gone; the first by
# its patterns, the second by its name alone. Sets `appeared` to the time it was first seen.
wait_for_replacement() {
  spins=0
  while :; do
    found=
    for candidate in "$1"/MDX.DAT?* "$1"/.MDX.DAT*; do
      [ ! -e "$candidate" ] || { found=$candidate; break; }
    done
    [ -z "$found" ] || break
    spins=$((spins + 1))
    [ "$spins" -lt 2000000 ] || { echo "no temporary file appeared in $1" >&2; tm capture-pane -p >&2; exit 1; }
  done
  appeared=$(now)
  spins=0
  while [ -e "$found" ]; do
    spins=$((spins + 1))
    [ "$spins" -lt 50000000 ] || { echo "$found stayed" >&2; tm capture-pane -p >&2; exit 1; }
  done
}
peak_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

# Rounds on one medium; sets pass_times, grep_times, ratios, peak_before and peak_after.
run_medium() {
  dir=$1
  synced=$2
  cp "$dir/original" "$dir/MDX.DAT"
  start_at_menu "$dir"
  peak_before=$(peak_kib "$pid")
  pass_times="" grep_times="" ratios="" lead_times=""
  round=0
  while [ "$round" -lt "$rounds" ]; do
    round=$((round + 1))
    [ "$round" -eq 1 ] || cp "$dir/original" "$dir/MDX.DAT"
    rm -f "$dir/grep.out"
    sync
    tm send-keys -l 6
    wait_for "Credit card name:"
    tm send-keys -l Victim
    wait_for "Credit card name: Victim"
    # The name's ENTER starts the pass; the answer waits in the keyboard queue for the card. The
    # pass has written its new file whole, flushed it and renamed it into place when the
    # temporary file is gone. The time from the keys to the temporary file's appearing (the
    # keys' way through tmux, opening the file) is shown apart as well.
    start=$(now)
    tm send-keys Enter Y Enter
    wait_for_replacement "$dir"
    end=$(now)
    pass=$(ms "$start" "$end")
    lead_times="$lead_times $(ms "$start" "$appeared")"
    wait_for "Press ENTER to continue"
    tm send-keys Enter
    wait_for "MENU"

    start=$(now)
    grep -v '^"Victim",' "$dir/original" > "$dir/grep.out"
    [ "$synced" = no ] || sync "$dir/grep.out"
    end=$(now)
    grepped=$(ms "$start" "$end")
    cmp -s "$dir/MDX.DAT" "$dir/grep.out" || { echo "the pass and grep disagree in $dir" >&2; exit 1; }

    pass_times="$pass_times $pass"
    grep_times="$grep_times $grepped"
    ratios="$ratios $(ratio "$pass" "$grepped")"
  done
  peak_after=$(peak_kib "$pid")
  tm send-keys -l 8
  tm kill-server 2>/dev/null || true
}

report() {
  echo "$1: ratio $(echo "$ratios" | median) (median of$ratios; target $2 or less)"
  echo "  program ms:$pass_times (median $(echo "$pass_times" | median))"
  echo "    of which from the keys to the temporary file:$lead_times"
  echo "  $3 ms:$grep_times (median $(echo "$grep_times" | median))"
  echo "  program peak memory: $((peak_before / 1024)) MiB before the first pass," \
    "$((peak_after / 1024)) MiB after the last (${peak_before} / ${peak_after} KiB)"
}

echo "file: 1,000,000 cards, $size bytes; $rounds rounds on each medium"
run_medium "$tmpfs" no
report "tmpfs ($tmpfs)" 1.0 "grep -v"
run_medium "$disk" yes
report "disk ($disk)" 0.8 "grep -v + fsync"
