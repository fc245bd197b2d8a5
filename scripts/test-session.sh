#!/usr/bin/env bash
# Runs a command inside the current (private) session bus with a fresh
# gnome-keyring unlocked by a throw-away password, and a private home and XDG
# folders so that tests never touch the user's keyrings, settings or caches.
# The test command runs all of CTest in one such session; a test that keeps a
# session in the keyring or owns a bus name runs in one of its own as well
# (QUORVANE_PRIVATE_SESSION, cmake/QuorvaneHelpers.cmake), so that such tests
# run side by side.
set -euo pipefail
scratch=$(mktemp -d /tmp/quorvane-test-session.XXXXXX)
keyring_pid=
cleanup() {
  if [ -n "$keyring_pid" ]; then kill "$keyring_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'throwaway-test-password' | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
export GNOME_KEYRING_CONTROL
# The unlocked daemon is the one that owns the secrets name on this private bus.
# Waiting for it keeps the bus from starting a second, locked daemon for an
# early client, and its pid is never the daemon of another session running
# beside this one, so the clean-up ends only this session's keyring. On a busy
# machine that can take a while; a keyring that never owns the name is an error.
for _ in $(seq 1 600); do
  keyring_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
    awk '/uint32/ { print $2 }' || true)
  [ -n "$keyring_pid" ] && break
  sleep 0.1
done
if [ -z "$keyring_pid" ]; then
  echo "test-session: the keyring never took its name on the session bus" >&2
  exit 1
fi
# A service the bus starts on demand gets no display: a notification server it
# started for a test without one of its own (dunst) would stay and hold the
# name that later tests' servers need.
dbus-update-activation-environment DISPLAY= WAYLAND_DISPLAY=
# scripts/screens.sh gives each session an X server of its own of that screen
# ("1366x768x24"): journeys side by side then never take each other's keyboard
# focus or pointer.
if [ -n "${QUORVANE_SESSION_SCREEN:-}" ]; then
  set -- env QUORVANE_DISPLAY_SCREEN="$QUORVANE_SESSION_SCREEN" \
    "$(cd "$(dirname "$0")/.." && pwd)/tests/peers/private_display.sh" "$@"
fi
status=0
"$@" || status=$?
exit "$status"
