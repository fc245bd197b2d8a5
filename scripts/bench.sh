#!/usr/bin/env bash
# Builds one benchmark of bench/ in Release (build-release/) and runs it:
#   scripts/bench.sh startup|idle_memory|chat_scroll|long_message|message_burst|long_texts|closed_chat_burst|request_flood|cache_paging|record_reading|updater_json|pictures|live_frame [runs]
# The application benchmarks (startup, idle_memory, chat_scroll, long_message,
# message_burst, long_texts, closed_chat_burst, request_flood) start the stand-in service and the client inside a private
# session bus and keyring (scripts/test-session.sh), on each platform of QUORVANE_BENCH_PLATFORMS:
# "offscreen" and "xvfb" (xcb under Xvfb); startup runs on both by default,
# the others offscreen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?"which benchmark: startup, idle_memory, chat_scroll, long_message, message_burst, long_texts, closed_chat_burst, request_flood, cache_paging, record_reading, updater_json, pictures or live_frame"}
shift
build="${QUORVANE_BENCH_BUILD_DIR:-$root/build-release}"
"$root/scripts/install-deps.sh"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "${QUORVANE_BENCH_JOBS:-$(nproc)}" --target "bench_$name"
program="$build/bench/$name/bench_$name"

case "$name" in
  startup) platforms=${QUORVANE_BENCH_PLATFORMS:-offscreen xvfb} ;;
  idle_memory | chat_scroll | long_message | message_burst | long_texts | closed_chat_burst | request_flood) platforms=${QUORVANE_BENCH_PLATFORMS:-offscreen} ;;
  *) exec "$program" "$@" ;;
esac

session=(dbus-run-session -- "$root/scripts/test-session.sh")
for platform in $platforms; do
  echo "== $name on $platform"
  case "$platform" in
    offscreen) QT_QPA_PLATFORM=offscreen "${session[@]}" "$program" "$@" ;;
    xvfb) QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" "${session[@]}" "$program" "$@" ;;
    *) echo "unknown platform $platform (offscreen or xvfb)" >&2; exit 2 ;;
  esac
done
