#!/usr/bin/env bash
# Installs the desktop entry for the current user so that "quorvane://" links
# open the client: the entry, the icon, the scheme handler registration and
# the session bus's service file. Desktops with D-Bus activation hand a link
# to the client over the bus (the service file starts it when it does not
# run); the others run the entry's Exec, which points at quorvane-open beside
# the given binary (it takes a link off its arguments before anything else
# runs and starts the launcher beside it when there is one, else the binary:
# a copy that updates itself has the launcher, which puts back the previous
# version of an interrupted update even when the new executable cannot
# start). The bus starts the launcher or the binary the same way.
# Usage: install-desktop-entry.sh [binary]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
id=app.quorvane.Quorvane
binary=$(realpath "${1:-$root/build/src/app/quorvane}")
opener="$(dirname "$binary")/quorvane-open"
[ -x "$opener" ] || { echo "install-desktop-entry.sh: no quorvane-open beside $binary" >&2; exit 1; }
started="$(dirname "$binary")/quorvane-launcher"
[ -x "$started" ] || started=$binary
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps" "$data/dbus-1/services"
sed "s|^Exec=quorvane-open |Exec=\"$opener\" |" "$root/packaging/$id.desktop" > "$data/applications/$id.desktop"
# The bus runs Exec without a shell: a path with spaces cannot be quoted there.
sed "s|^Exec=.*|Exec=$started|" "$root/packaging/$id.service" > "$data/dbus-1/services/$id.service"
cp "$root/assets/icon.svg" "$data/icons/hicolor/scalable/apps/quorvane.svg"
# The entry this script installed under its earlier name would show twice.
rm -f "$data/applications/quorvane.desktop"
update-desktop-database "$data/applications" 2>/dev/null || true
# Without xdg-utils the entry still declares the handler for desktops that read it.
if command -v xdg-mime >/dev/null; then
  xdg-mime default "$id.desktop" x-scheme-handler/quorvane
fi
