#!/usr/bin/env bash
# Runs a command inside the current (private) session bus with a fresh
# gnome-keyring unlocked by a throw-away password, and private XDG folders so
# that tests never touch the user's keyrings, settings or caches.
set -euo pipefail
scratch=$(mktemp -d /tmp/quorvane-test-session.XXXXXX)
keyring_pid=
cleanup() {
  if [ -n "$keyring_pid" ]; then kill "$keyring_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
eval "$(printf 'throwaway-test-password' | gnome-keyring-daemon --unlock --components=secrets --daemonize)"
export GNOME_KEYRING_CONTROL
# The unlocked daemon is the one that owns the secrets name on this private bus.
# Waiting for it keeps the bus from starting a second, locked daemon for an
# early client, and its pid is never the daemon of another session running
# beside this one, so the clean-up ends only this session's keyring.
for _ in $(seq 1 100); do
  keyring_pid=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
    awk '/uint32/ { print $2 }' || true)
  [ -n "$keyring_pid" ] && break
  sleep 0.1
done
# A service the bus starts on demand gets no display: a notification server it
# started for a test without one of its own (dunst) would stay and hold the
# name that later tests' servers need.
dbus-update-activation-environment DISPLAY= WAYLAND_DISPLAY=
status=0
"$@" || status=$?
exit "$status"
