#!/usr/bin/env bash
# Reads a ctest log and names each test that failed and then passed on its
# retry (ctest --repeat until-pass). Prints nothing when no test needed one.
set -euo pipefail
awk '
  match($0, /Test +#[0-9]+: [^ ]+/) {
    name = substr($0, RSTART, RLENGTH); sub(/.*: /, "", name)
    if ($0 ~ /\*\*\*|Not Run|Exception/) failed[name] = 1
    else if ($0 ~ / Passed / && (name in failed)) retried[name] = 1
  }
  END {
    n = 0; for (t in retried) n++
    if (n == 0) exit
    printf "\n%d test(s) passed only on their retry (a flaky case to mend, not a pass):\n", n
    for (t in retried) print "  RETRIED  " t | "sort"
  }' "$1"
