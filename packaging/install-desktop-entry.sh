#!/usr/bin/env bash
# Installs the desktop entry for the current user so that "quorvane://" links
# open the client: the entry, the icon, and the scheme handler registration.
# Exec points at quorvane-open beside the given binary (it takes a link off
# its arguments before anything else runs and starts the launcher beside it
# when there is one, else the binary: a copy that updates itself has the
# launcher, which puts back the previous version of an interrupted update even
# when the new executable cannot start). Usage: install-desktop-entry.sh [binary]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/src/app/quorvane}")
opener="$(dirname "$binary")/quorvane-open"
[ -x "$opener" ] || { echo "install-desktop-entry.sh: no quorvane-open beside $binary" >&2; exit 1; }
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
sed "s|^Exec=quorvane-open |Exec=\"$opener\" |" "$root/packaging/quorvane.desktop" > "$data/applications/quorvane.desktop"
cp "$root/assets/icon.svg" "$data/icons/hicolor/scalable/apps/quorvane.svg"
update-desktop-database "$data/applications" 2>/dev/null || true
# Without xdg-utils the entry still declares the handler for desktops that read it.
if command -v xdg-mime >/dev/null; then
  xdg-mime default quorvane.desktop x-scheme-handler/quorvane
fi
