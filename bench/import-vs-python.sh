#!/bin/sh
# The import of 1,000,000 cards in each format against Python doing the same job, with the
# program's peak memory: see bench/import_vs_python.py.
#
#   sh bench/import-vs-python.sh [BUILD_DIR [ROUNDS [CARDS]]]
set -eu
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }
exec python3 "$(dirname "$0")/import_vs_python.py" "$@"
