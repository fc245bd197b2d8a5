#!/usr/bin/env bash
# Runs every journey under Xvfb with screenshots on: one PNG per step in
# build/screens/<journey>/NN-<step>-<variant>-<language>.png, in English and in
# Spanish, for each screen below:
#   1100x800, 1600x1000   the window at that size on a 1920 x 1200 screen;
#   1366x768              a laptop's screen, the window filling it;
#   1600x1000-scale1.5    a 1600 x 1000 screen at QT_SCALE_FACTOR=1.5 (1066 x 666
#                         logical pixels), the window as the client fits it.
# QUORVANE_SCREEN_VARIANTS picks some of them ("1366x768 1600x1000-scale1.5"),
# QUORVANE_SCREEN_LANGUAGES some languages ("es"). Every journey runs on an X
# server of its own (QUORVANE_SESSION_SCREEN, scripts/test-session.sh), so
# journeys may run side by side. Extra arguments go to ctest
# (-R tst_journey_shell, --parallel 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
rm -rf "$build/screens"
# variant, the X screen, the window's size (empty: the client's own), the scale
variants=(
  "1100x800 1920x1200 1100x800 1"
  "1600x1000 1920x1200 1600x1000 1"
  "1366x768 1366x768 1366x768 1"
  "1600x1000-scale1.5 1600x1000 - 1.5"
)
wanted=${QUORVANE_SCREEN_VARIANTS:-}
status=0
for entry in "${variants[@]}"; do
  read -r variant screen size scale <<<"$entry"
  if [ -n "$wanted" ] && ! [[ " $wanted " == *" $variant "* ]]; then continue; fi
  [ "$size" = "-" ] && size=
  for language in ${QUORVANE_SCREEN_LANGUAGES:-en es}; do
    echo "== journeys at $variant in $language"
    QUORVANE_SCREENSHOTS="$build/screens" QUORVANE_SCREEN_VARIANT="$variant-$language" \
    QUORVANE_WINDOW_SIZE="$size" QT_SCALE_FACTOR="$scale" QUORVANE_QPA_PLATFORM=xcb \
    QUORVANE_SESSION_SCREEN="${screen}x24" LANGUAGE="$language" LANG="$language.UTF-8" \
      dbus-run-session -- "$root/scripts/test-session.sh" \
      ctest --test-dir "$build" --output-on-failure -L journey "$@" || status=1
  done
done
echo "Screenshots: $build/screens"
exit "$status"
