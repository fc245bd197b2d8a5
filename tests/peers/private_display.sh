#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own (DISPLAY set), 1600x1200 unless
# QUORVANE_DISPLAY_SCREEN says otherwise. The X server picks a free number
# itself and writes it out (-displayfd), so runs side by side never race for
# one number as `xvfb-run -a` does.
set -euo pipefail
scratch=$(mktemp -d /tmp/quorvane-display.XXXXXX)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
mkfifo "$scratch/number"
Xvfb -displayfd 3 -screen 0 "${QUORVANE_DISPLAY_SCREEN:-1600x1200x24}" -nolisten tcp \
  3>"$scratch/number" 2>"$scratch/server.log" &
server=$!
# The read ends with the number once the server listens, or empty when it ended first.
read -r number <"$scratch/number" || true
if [ -z "${number:-}" ]; then
  echo "private-display: Xvfb did not start:" >&2
  cat "$scratch/server.log" >&2
  exit 1
fi
export DISPLAY=":$number"
unset WAYLAND_DISPLAY
status=0
"$@" || status=$?
exit "$status"
