#!/usr/bin/env bash
# Installs the desktop entry for the current user so that "quorvane://" links
# open the client: the entry (with Exec pointing at the given binary), the icon,
# and the scheme handler registration. Usage: install-desktop-entry.sh [binary]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
binary=$(realpath "${1:-$root/build/src/app/quorvane}")
data="${XDG_DATA_HOME:-$HOME/.local/share}"
mkdir -p "$data/applications" "$data/icons/hicolor/scalable/apps"
sed "s|^Exec=quorvane |Exec=\"$binary\" |" "$root/packaging/quorvane.desktop" > "$data/applications/quorvane.desktop"
cp "$root/assets/icon.svg" "$data/icons/hicolor/scalable/apps/quorvane.svg"
update-desktop-database "$data/applications" 2>/dev/null || true
xdg-mime default quorvane.desktop x-scheme-handler/quorvane
