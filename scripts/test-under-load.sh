#!/usr/bin/env bash
# Runs the test command (scripts/test.sh, with these arguments) with every CPU
# kept busy beside it by stress-ng (--cpu $(nproc)), as on a loaded machine: a
# case that passes only on a quiet machine shows here. QUORVANE_LOAD_RUNS
# (default 3) runs it that many times in a row; a run is green only when the
# test command passes and no test needed its retry. Each run's CTest output is
# kept as build/ctest-output-under-load-N.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
runs="${QUORVANE_LOAD_RUNS:-3}"
command -v stress-ng >/dev/null 2>&1 || "$root/scripts/install-deps.sh"

load=
cleanup() {
  if [ -n "$load" ]; then
    kill "$load" 2>/dev/null || true
    wait "$load" 2>/dev/null || true
  fi
}
trap cleanup EXIT
stress-ng --cpu "$(nproc)" --quiet &
load=$!

status=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs beside stress-ng --cpu $(nproc)"
  started=$(date +%s)
  run_status=0
  "$root/scripts/test.sh" "$@" || run_status=1
  cp "$build/ctest-output.log" "$build/ctest-output-under-load-$run.log"
  if "$root/scripts/retried-tests.sh" "$build/ctest-output.log" | grep -q RETRIED; then
    run_status=1
  fi
  echo "== run $run: $([ "$run_status" -eq 0 ] && echo green || echo red) in $(($(date +%s) - started)) s"
  [ "$run_status" -eq 0 ] || status=1
done
exit "$status"
