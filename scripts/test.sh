#!/usr/bin/env bash
# Installs what is needed, checks that every C++ file is formatted by
# .clang-format (scripts/format.sh --check), builds, runs the short fuzzing
# pass (every fuzz target for QUORVANE_FUZZ_SECONDS, default 15, after
# replaying its corpus and kept reproducers) and then every test inside a
# private session bus with a throw-away keyring (see test-session.sh). Extra
# arguments go to ctest and leave the fuzzing pass out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
status=0
"$root/scripts/format.sh" --check || status=1
"$root/scripts/build.sh"
if [ "$#" -eq 0 ]; then
  "$root/scripts/fuzz.sh" "${QUORVANE_FUZZ_SECONDS:-15}" || status=1
fi
# A test that fails is run once more as a safety net for a loaded machine; a
# fault that shows twice in a row stays red, and every test that needed its
# retry is named at the end, so a flaky case never passes unseen.
log="$build/ctest-output.log"
set +e
dbus-run-session -- "$root/scripts/test-session.sh" \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --repeat until-pass:2 "$@" 2>&1 | tee "$log"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
set -e
"$root/scripts/retried-tests.sh" "$log"
exit "$status"
