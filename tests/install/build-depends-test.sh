#!/bin/sh
# What tools/install-deps installs against what the Debian package builds with: every package of
# its build set is in debian/control's Build-Depends, every package of its test set too, marked
# <!nocheck> (the package build runs the tests from Build-Depends alone), and Build-Depends names
# nothing else. README.md names every package that install-deps can install.
# Usage: build-depends-test.sh SOURCE_DIR
set -eu

source=$1
failures=0

fail() {
  echo "build-depends-test: $*" >&2
  failures=$((failures + 1))
}

# The packages of the sets named, one a line.
sets() { sh "$source/tools/install-deps" --list "$@"; }
build=$(sets)
tests=$(sets test)
everything=$(sets test bench fuzz lint deb bare-root)
if [ -z "$build" ] || [ -z "$tests" ]; then fail "install-deps --list printed nothing"; fi

# Build-Depends as "name always" or "name nocheck", one a line.
depends=$(awk '
  /^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next }
  on && /^[ \t]/ { print; next }
  { on = 0 }' "$source/debian/control" |
  tr ',' '\n' | awk 'NF {
    kind = "always"
    if (index($0, "<!nocheck>")) kind = "nocheck"
    if (index($0, "|")) kind = "alternatives"
    print $1, kind
  }')
[ -n "$depends" ] || fail "debian/control has no Build-Depends"

in_list() { printf '%s\n' "$2" | grep -qxF -- "$1"; }
# How Build-Depends names a package: always, nocheck or "" (not at all).
depended() { printf '%s\n' "$depends" | awk -v name="$1" '$1 == name { print $2 }'; }

for package in $build; do
  case $package in g++ | make) continue ;; esac # build-essential brings them
  kind=$(depended "$package")
  [ "$kind" = always ] ||
    fail "the build set's $package is ${kind:-missing} in Build-Depends (want it without <!nocheck>)"
done
for package in $tests; do
  in_list "$package" "$build" && continue
  kind=$(depended "$package")
  [ "$kind" = nocheck ] ||
    fail "the test set's $package is ${kind:-missing} in Build-Depends (want it with <!nocheck>)"
done
for package in $(printf '%s\n' "$depends" | awk '{ print $1 }'); do
  [ "$package" = debhelper-compat ] && continue
  in_list "$package" "$tests" ||
    fail "Build-Depends names $package, which tools/install-deps does not install for the tests"
done

# Every word inside backquotes in README.md, one a line (a quote may span lines).
quoted=$(tr '\n' ' ' <"$source/README.md" | awk -F'`' '{ for (i = 2; i <= NF; i += 2) print $i }' |
  tr ' ' '\n')
for package in $everything; do
  in_list "$package" "$quoted" || fail "README.md does not name $package in backquotes"
done

[ "$failures" = 0 ] || exit 1
echo "build-depends-test: passed"
