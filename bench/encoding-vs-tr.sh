#!/bin/sh
# Encoding and decoding a 64 MiB data file with the real program, driven through menu choice 7 in
# a private tmux server, against `tr` applying the same byte map to the same file in the same run.
# Prints the times, the ratios (program / tr; 1 or less meets the target) and the program's peak
# memory, after checking that the program and tr wrote the same bytes.
#
#   sh bench/encoding-vs-tr.sh [BUILD_DIR]
#
# The files go to a fresh directory under BENCH_DIR (default: TMPDIR or /tmp), on whatever disk
# that is; the program flushes its target to the disk before renaming it into place, tr does not.
set -eu
. "$(dirname "$0")/figures.shlib"
build=${1:-build}
binary=$(program_in "$build")
command -v tmux >/dev/null || { echo "tmux is needed" >&2; exit 1; }

export LC_ALL=C
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/talveron-encoding-XXXXXX")
server="talveron-bench-$$"
cleanup() {
  tmux -L "$server" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
. "$(dirname "$0")/tmux-helpers.shlib"


# 524288 card lines of exactly 128 bytes: 64 MiB of a well-formed data file without byte 255.
awk 'BEGIN {
  tail = "\",\"4000-1234-5678\",\"11/91\",\"P.O. Box 15\",\"Springfield, ST 00000\",\"800-555-0100\",1500,20\r\n"
  for (i = 0; i < 524288; i++) {
    name = sprintf("Card %06d ", i)
    while (length(name) < 128 - 1 - length(tail)) name = name "x"
    printf "\"%s%s", name, tail
  }
}' > "$work/MDX.DAT"
cp "$work/MDX.DAT" "$work/original"
size=$(wc -c < "$work/MDX.DAT")
[ "$size" -eq 67108864 ] || { echo "data file is $size bytes, not 64 MiB" >&2; exit 1; }

# The byte maps as tr sets: every byte in order, and its encoded or decoded byte, as octal
# escapes. The shift is the code of the password "k" (107), modulo 255.
p=107
byte_set() {
  awk -v p="$p" -v map="$1" 'BEGIN {
    for (c = 0; c < 256; c++) {
      b = c
      if (map == "encode") { b = c + p; if (b > 255) b -= 255 }
      if (map == "decode") { b = c - p; if (b < 0) b += 255 }
      printf "\\%03o", b
    }
  }'
}
all=$(byte_set none)
enc=$(byte_set encode)
dec=$(byte_set decode)

# Waits, without sleeping, until a file exists: the program renames its target into place
# once it is written whole and flushed to the disk.
wait_file() {
  spins=0
  until [ -e "$1" ]; do
    spins=$((spins + 1))
    [ "$spins" -lt 20000000 ] || { echo "timed out waiting for $1" >&2; tm capture-pane -p >&2; exit 1; }
  done
}

start_at_menu "$work"
tm send-keys -l 7
wait_for "Enter selection:"

# One direction: the choice, the password, then ENTER at the disk prompt starts the clock.
run_program() {
  tm send-keys -l "$1"
  tm send-keys Enter
  wait_for "Enter password:"
  tm send-keys -l k
  tm send-keys Enter
  wait_for "Insert data disk"
  start=$(now)
  tm send-keys Enter
  wait_file "$work/$2"
  end=$(now)
  wait_for "$3"
  ms "$start" "$end"
}

program_encode=$(run_program 1 MDX.ENC "File has been ENCODED")
start=$(now)
tr "$all" "$enc" < "$work/MDX.DAT" > "$work/tr.enc"
tr_encode=$(ms "$start" "$(now)")
# The same again, flushed to the disk as the program flushes its target (for comparison only).
start=$(now)
tr "$all" "$enc" < "$work/MDX.DAT" > "$work/tr.synced" && sync --data "$work/tr.synced"
tr_synced=$(ms "$start" "$(now)")
rm -f "$work/tr.synced"
cmp -s "$work/MDX.ENC" "$work/tr.enc" || { echo "MDX.ENC differs from tr's encoding" >&2; exit 1; }

tm send-keys -l Y  # delete MDX.DAT, so that its return marks the end of decoding
wait_for "Enter selection:"
[ ! -e "$work/MDX.DAT" ] || { echo "MDX.DAT was not deleted" >&2; exit 1; }
program_decode=$(run_program 2 MDX.DAT "File has been DECODED")
start=$(now)
tr "$all" "$dec" < "$work/MDX.ENC" > "$work/tr.dec"
tr_decode=$(ms "$start" "$(now)")
cmp -s "$work/MDX.DAT" "$work/original" || { echo "decoding did not give MDX.DAT back" >&2; exit 1; }
cmp -s "$work/tr.dec" "$work/original" || { echo "tr's decoding differs" >&2; exit 1; }

peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
tm send-keys -l n
wait_for "Enter selection:"
tm send-keys -l 3
tm send-keys Enter
wait_for "MENU"
tm send-keys -l 8

echo "file: 64 MiB in $work"
echo "encode: program ${program_encode} ms, tr ${tr_encode} ms, ratio $(ratio "$program_encode" "$tr_encode")"
echo "decode: program ${program_decode} ms, tr ${tr_decode} ms, ratio $(ratio "$program_decode" "$tr_decode")"
echo "for comparison: tr with its output flushed to the disk ${tr_synced} ms (encode)"
echo "program peak memory: $((peak_kib / 1024)) MiB (${peak_kib} KiB)"
