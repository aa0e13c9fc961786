#!/bin/sh
# The card-by-card merge of three versions of a 100,000-card file (`talveron merge BASE OURS
# THEIRS`, as git runs it) against `git merge-file` on the same three files. Ours changes every
# thousandth card and adds twenty, theirs deletes a hundred and adds fourteen, some of them next
# to ours's changes (where git merge-file writes conflict markers and the card merge keeps both).
# Each round runs both, back to back, each on a fresh copy of ours; the figure is the median of
# the rounds' ratios (talveron / git merge-file; 2 or less meets the target), with the median
# times, after checking that the card merge lost no card.
#
#   sh bench/merge-vs-git.sh [BUILD_DIR [ROUNDS]]
#
# The files go to a fresh directory under TMPFS_DIR (default /dev/shm), so both run from memory
# (the merge's rewrite flushes its file, which costs nothing there).
set -eu
. "$(dirname "$0")/figures.shlib"
build=${1:-build}
rounds=${2:-11}
binary=$(program_in "$build")
command -v git >/dev/null || { echo "git is needed" >&2; exit 1; }

export LC_ALL=C
work=$(mktemp -d "${TMPFS_DIR:-/dev/shm}/talveron-merge-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"


awk 'BEGIN {
  for (i = 0; i < 100000; i++)
    printf "\"Card %06d\",\"%016d\",\"11/91\",\"Box %06d\",\"Town, ST 00000\",\"555-0100\",1500,20\r\n",
      i, 4000000000 + i, i
}' >base
awk '{ if (NR % 1000 == 1) sub(/11\/91/, "12/99"); print }
  NR % 5000 == 0 { printf "\"New ours %06d\",\"1\",\"1/30\",\"Box\",\"Town\",\"555\",100,5\r\n", NR }' \
  base >ours
awk 'NR % 1000 == 500 { next } { print }
  NR % 7000 == 0 { printf "\"New theirs %06d\",\"1\",\"1/30\",\"Box\",\"Town\",\"555\",100,5\r\n", NR }' \
  base >theirs

cp ours merged
status=0
"$binary" merge base merged theirs || status=$?
[ "$status" = 0 ] || { echo "talveron merge failed (status $status)" >&2; exit 1; }
# 100,000 cards, 100 deleted, 34 added; every change of ours in.
[ "$(wc -l <merged)" = 99934 ] || { echo "the merge does not hold every card" >&2; exit 1; }
[ "$(grep -c '12/99' merged)" = 100 ] || { echo "the merge lost a change" >&2; exit 1; }

ratios="" ts="" gs=""
round=1
while [ "$round" -le "$rounds" ]; do
  cp ours o-talveron
  cp ours o-git
  start=$(now)
  "$binary" merge base o-talveron theirs
  middle=$(now)
  git merge-file o-git base theirs || true
  end=$(now)
  t=$(ms "$start" "$middle")
  g=$(ms "$middle" "$end")
  ts="$ts $t" gs="$gs $g" ratios="$ratios $(ratio "$t" "$g")"
  round=$((round + 1))
done

echo "merging three versions of a 100,000-card file ($rounds rounds, $(wc -c <base) bytes each)"
echo "  talveron merge:  $(echo "$ts" | median) ms (median)"
echo "  git merge-file:  $(echo "$gs" | median) ms (median)"
echo "  ratio:           $(echo "$ratios" | median) (median of the rounds; target 2 or less)"
