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
keyring_pid=${GNOME_KEYRING_PID:-$(pgrep -n -u "$(id -u)" gnome-keyring-d || true)}
export GNOME_KEYRING_CONTROL
status=0
"$@" || status=$?
exit "$status"
