#!/usr/bin/env bash
# Runs every journey under Xvfb with screenshots on: one PNG per step in
# build/screens/<journey>/NN-<step>-<width>x<height>-<language>.png, at
# 1100 x 800 and 1600 x 1000, in English and in Spanish. Extra arguments go to
# ctest (-R tst_journey_shell).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
rm -rf "$build/screens"
status=0
for size in 1100x800 1600x1000; do
  for language in en es; do
    echo "== journeys at $size in $language"
    QUORVANE_SCREENSHOTS="$build/screens" QUORVANE_SCREEN_VARIANT="$size-$language" \
    QUORVANE_WINDOW_SIZE="$size" QUORVANE_QPA_PLATFORM=xcb LANGUAGE="$language" LANG="$language.UTF-8" \
      xvfb-run -a -s "-screen 0 1920x1200x24" \
      dbus-run-session -- "$root/scripts/test-session.sh" \
      ctest --test-dir "$build" --output-on-failure -L journey "$@" || status=1
  done
done
echo "Screenshots: $build/screens"
exit "$status"
