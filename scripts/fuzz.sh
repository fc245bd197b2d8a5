#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer and the address and
# undefined-behaviour sanitizers into build-fuzz/, then runs every target for
# the given number of seconds (default 60), as many at once as there are
# cores. Each run first replays the target's seed corpus and its kept
# reproducers, so a reader that fails one of them again fails at once.
# Inputs that break a target are kept in fuzz/crashes/<target>/ and the
# script then exits with status 1. Logs: build-fuzz/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
build="${QUORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${QUORVANE_FUZZ_JOBS:-$(nproc)}"

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DQUORVANE_FUZZ=ON >/dev/null
mkdir -p "$build/logs"
if ! cmake --build "$build" --parallel "$jobs" >"$build/logs/build.log" 2>&1; then
  tail -n 60 "$build/logs/build.log"
  exit 1
fi

# Local dates are read and written in a zone that sets its clocks back, as
# the replay tests do.
export TZ=Europe/Madrid
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

dictionary_of() {
  case "$1" in
    moment) echo "$root/fuzz/dictionaries/iso_date.dict" ;;
    zip_preflight) echo "$root/fuzz/dictionaries/zip.dict" ;;
    configuration) ;;
    *) echo "$root/fuzz/dictionaries/json.dict" ;;
  esac
}

# One target: new inputs grow a scratch corpus in the build folder, the
# checked-in corpus and reproducers are only read.
run_target() {
  local target=$1
  local log="$build/logs/$target.log" scratch="$build/fuzz-corpus/$target"
  local crashes="$root/fuzz/crashes/$target"
  mkdir -p "$scratch" "$crashes" "$build/logs"
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536
              -print_final_stats=1 -artifact_prefix="$crashes/")
  local dictionary
  dictionary=$(dictionary_of "$target")
  [ -z "$dictionary" ] || args+=(-dict="$dictionary")
  local inputs=("$scratch" "$root/fuzz/corpus/$target")
  [ ! -d "$root/fuzz/regressions/$target" ] || inputs+=("$root/fuzz/regressions/$target")
  if "$build/fuzz/fuzz_$target" "${args[@]}" "${inputs[@]}" >"$log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: no finding in ${seconds} s (${runs:-?} inputs)"
    rmdir "$crashes" 2>/dev/null || true
  else
    echo "fuzz $target: FINDING, input kept in fuzz/crashes/$target/; end of $log:"
    tail -n 40 "$log"
    return 1
  fi
}

targets=()
for executable in "$build"/fuzz/fuzz_*; do
  [ -f "$executable" ] && [ -x "$executable" ] && targets+=("${executable##*/fuzz_}")
done
[ "${#targets[@]}" -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 1; }

status=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
exit "$status"
