#!/usr/bin/env bash
# Runs the test cases whose names (Suite.Case, with their parameter suffix) match an extended
# regular expression, from every test binary of a test build, each in the folder CTest runs it in:
#   bash scripts/cases.sh "Gal|Atf" [build-test]
# CTest runs each binary whole (or in shards); this is for a group of cases across binaries.
set -uo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 <regex> [build folder, default build-test]" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
pattern=$1
build=$(realpath "${2:-build-test}")
list="$build/test-binaries.txt"
if [ ! -f "$list" ]; then
  echo "$list is missing: configure and build the tests first (scripts/test.sh)" >&2
  exit 2
fi
status=0
matched=0
while IFS=$'\t' read -r name dir; do
  exe="$build/bin/$name"
  [ -n "$name" ] && [ -x "$exe" ] || continue
  cases=$("$exe" --gtest_list_tests | awk '/^[^ ]/ { suite = $1; next } { print suite $1 }' | grep -E -- "$pattern")
  [ -n "$cases" ] || continue
  matched=$((matched + $(wc -l <<<"$cases")))
  echo "== $name: $(wc -l <<<"$cases") cases"
  (cd "$dir" && QT_QPA_PLATFORM=offscreen "$exe" --gtest_filter="$(paste -sd: <<<"$cases")" --gtest_brief=1) || status=1
done <"$list"
if [ "$matched" -eq 0 ]; then
  echo "no test case matches: $pattern" >&2
  exit 1
fi
exit $status
