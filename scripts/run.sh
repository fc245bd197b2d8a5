#!/usr/bin/env bash
# Installs what is needed, builds, starts the stand-in service on loopback and
# runs the client against it. The service stops when the client exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -f "$root/devserver/server.js" ]; then
  node "$root/devserver/server.js" --port 3917 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT
fi
"$build/src/app/quorvane" "$@"
