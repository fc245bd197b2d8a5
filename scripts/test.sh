#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test inside a private
# session bus with a throw-away keyring (see test-session.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec dbus-run-session -- "$root/scripts/test-session.sh" \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
