#!/usr/bin/env bash
# Installs what is needed, builds, starts the stand-in service on loopback and
# runs the client against it. The service keeps running after the client
# exits (an update hands over to a relaunched client, which needs it) until
# run.sh is ended with Ctrl+C.
# QUORVANE_APP_DIR runs an installed copy instead of the build's client;
# QUORVANE_RELEASE_FEED is the folder the stand-in serves at /app-release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
server_pid=
if [ -f "$root/devserver/server.js" ]; then
  node "$root/devserver/server.js" --port 3917 ${QUORVANE_RELEASE_FEED:+--release-feed "$QUORVANE_RELEASE_FEED"} &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM
fi
status=0
"${QUORVANE_APP_DIR:-$build/src/app}/quorvane" "$@" || status=$?
if [ -n "$server_pid" ]; then
  echo "The client has ended; the stand-in keeps serving 127.0.0.1:3917 for a relaunched client. Press Ctrl+C to stop it." >&2
  wait "$server_pid" || true
fi
exit "$status"
