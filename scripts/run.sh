#!/usr/bin/env bash
# Installs what is needed, builds, starts the stand-in service on loopback and
# runs the client against it. The service stops when the client exits.
# QUORVANE_APP_DIR runs an installed copy instead of the build's client;
# QUORVANE_RELEASE_FEED is the folder the stand-in serves at /app-release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -f "$root/devserver/server.js" ]; then
  node "$root/devserver/server.js" --port 3917 ${QUORVANE_RELEASE_FEED:+--release-feed "$QUORVANE_RELEASE_FEED"} &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT
fi
"${QUORVANE_APP_DIR:-$build/src/app}/quorvane" "$@"
