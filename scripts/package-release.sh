#!/usr/bin/env bash
# Builds the application folder of one release and publishes it.
#
#   scripts/package-release.sh [--build 2] [--feed DIR] [--install DIR] [--deb DIR]
#                              [--base-url URL] [--mandatory] [--executables DIR] [--version V]
#
# The release's version is the one in the file VERSION at the top of the
# tree, which the build reads too: the folder's version file, the package and
# the release descriptor carry it, and the client reports it. --version V
# lays out a folder of another version from the same executables (the tests
# make the releases of an update road so); the folder's client then reports V.
# The private release key (the base64 text of a 32-byte Ed25519 seed) comes
# from the file named by --key FILE or QUORVANE_RELEASE_PRIVATE_KEY_FILE, or
# from the text in QUORVANE_RELEASE_PRIVATE_KEY; it never enters the
# repository. `quorvane-release-tool keygen FILE` makes one. The application
# is built (in build-release/) trusting only that key's public half.
#
# --install DIR      lays the application folder at DIR (an installed copy that
#                    can update itself: run DIR/quorvane-launcher, or DIR/quorvane).
# --feed DIR         zips the folder into DIR and writes DIR/release.json and the
#                    index DIR/app-archive.json, both signed; the stand-in serves
#                    DIR at <base-url>/app-release (default base http://127.0.0.1:3917).
# --deb DIR          writes the Debian package DIR/quorvane_<version>_amd64.deb: the
#                    folder in /opt/quorvane, /usr/bin/quorvane, the desktop entry and
#                    icon; it updates through the package manager, not by itself.
#                    Needs no key unless --feed is given too.
# --executables DIR  takes quorvane, quorvane-open, quorvane-update-helper, quorvane-launcher,
#                    quorvane-release-tool and the modules of lib/ the client loads on first use
#                    from DIR as they are instead of building build-release/; they
#                    must trust the key that signs the feed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${QUORVANE_RELEASE_BUILD_DIR:-$root/build-release}"
version=$(head -n 1 "$root/VERSION") buildNumber="-" feed="" install="" deb="" executables="" baseUrl="http://127.0.0.1:3917" mandatory=""
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    --build) buildNumber="$2"; shift 2 ;;
    --key) export QUORVANE_RELEASE_PRIVATE_KEY_FILE="$2"; shift 2 ;;
    --feed) feed="$2"; shift 2 ;;
    --install) install="$2"; shift 2 ;;
    --deb) deb="$2"; shift 2 ;;
    --executables) executables="$2"; shift 2 ;;
    --base-url) baseUrl="${2%/}"; shift 2 ;;
    --mandatory) mandatory="mandatory"; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
if [ -z "$version" ] || { [ -z "$feed" ] && [ -z "$install" ] && [ -z "$deb" ]; }; then
  echo "usage: $0 [--version V] [--build N] [--key FILE] (--feed DIR | --install DIR | --deb DIR)... [--base-url URL] [--mandatory] [--executables DIR]" >&2
  exit 2
fi
haveKey() { [ -n "${QUORVANE_RELEASE_PRIVATE_KEY_FILE:-}" ] || [ -n "${QUORVANE_RELEASE_PRIVATE_KEY:-}" ]; }

if [ -n "$executables" ]; then
  bin=$(realpath "$executables")
  client="$bin/quorvane" helper="$bin/quorvane-update-helper" launcher="$bin/quorvane-launcher"
  opener="$bin/quorvane-open" tool="$bin/quorvane-release-tool"
  modules="$bin/lib"
else
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  tool="$build/src/updater/quorvane-release-tool"
  if haveKey || [ -n "$feed$install" ]; then
    cmake --build "$build" --target quorvane-release-tool >/dev/null
    read -r keyId publicKey < <("$tool" public-key)
    cmake -S "$root" -B "$build" -DQUORVANE_RELEASE_KEY_ID="$keyId" -DQUORVANE_RELEASE_PUBLIC_KEY="$publicKey" >/dev/null
  fi
  cmake --build "$build" --target quorvane quorvane_open quorvane-update-helper quorvane-launcher \
    quorvane_media_devices quorvane_daemon_driver
  client="$build/src/app/quorvane" opener="$build/src/app/quorvane-open"
  helper="$build/src/updater/quorvane-update-helper"
  launcher="$build/src/updater/quorvane-launcher" modules="$build/lib"
fi

[ -n "$feed" ] && feed=$(realpath -m "$feed")
[ -n "$install" ] && install=$(realpath -m "$install")
[ -n "$deb" ] && deb=$(realpath -m "$deb")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app="$work/quorvane"
mkdir -p "$app/data/assets"
# quorvane-open is the desktop entry's command (packaging/install-desktop-entry.sh);
# it starts the launcher beside it, which starts the client.
cp "$client" "$opener" "$helper" "$launcher" "$app/"
# The room's device lists and the LAN driver, loaded from lib/ on first use
# (a copy without them runs, and says so when a page needs one).
if [ -d "$modules" ]; then
  mkdir -p "$app/lib"
  cp -L "$modules"/*.so "$app/lib/"
fi
cp -RL "$root/assets" "$app/assets"
buildJson=$([ "$buildNumber" = "-" ] && echo null || echo "$buildNumber")
printf '{"version":"%s","build_number":%s}\n' "$version" "$buildJson" > "$app/data/assets/version.json"

if [ -n "$install" ]; then
  rm -rf "$install"
  mkdir -p "$(dirname "$install")"
  cp -R "$app" "$install"
  echo "installed $version in $install"
fi
if [ -n "$feed" ]; then
  mkdir -p "$feed"
  zipName="quorvane-$version.zip"
  rm -f "$feed/$zipName"
  (cd "$app" && zip -q -r -X -y "$feed/$zipName" .)
  "$tool" descriptor "$feed/release.json" "$version" "$buildNumber" "$baseUrl/app-release/$zipName" "$feed/$zipName"
  "$tool" index "$feed/app-archive.json" "$version" "$buildNumber" "$baseUrl/app-release/release.json" $mandatory
  echo "published $version in $feed"
fi
if [ -n "$deb" ]; then
  "$root/scripts/package-deb.sh" "$app" "$version" "$buildNumber" "$deb"
fi
