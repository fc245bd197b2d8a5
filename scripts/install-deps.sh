#!/usr/bin/env bash
# Installs every Debian package the project needs, then the Node packages of the
# stand-in service and the test peers. Safe to run again: apt-get skips what is there.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git python3
  # the LLVM linker: it links the test executables several times faster than ld
  lld
  # fuzzing: clang with libFuzzer and the sanitizers' runtimes, llvm-symbolizer
  clang libclang-rt-dev llvm
  # the format check and scripts/format.sh
  clang-format-14
  # Qt 6 and its modules
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-websockets-dev qt6-svg-dev qt6-tools-dev qt6-l10n-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick-dialogs qml6-module-qttest
  # the file dialog drawn in QML lists folders through this module
  qml6-module-qt-labs-folderlistmodel
  qt6-qpa-plugins libqt6svg6 qt6-image-formats-plugins
  # camera and microphone: Qt Multimedia over GStreamer (V4L2 cameras), microphones through PulseAudio
  qt6-multimedia-dev qml6-module-qtmultimedia gstreamer1.0-plugins-good gstreamer1.0-plugins-base
  pulseaudio pulseaudio-utils
  # voice and video room: the room client's browser bundle runs in Qt WebEngine, bridged through QWebChannel
  qt6-webengine-dev qt6-webengine-dev-tools qml6-module-qtwebengine qt6-webchannel-dev qml6-module-qtwebchannel
  # fonts: Material icon glyphs and the bold display face
  fonts-material-design-icons-iconfont fonts-bebas-neue
  # libraries
  qcoro-qt6-dev libsqlite3-dev qtkeychain-qt6-dev libsodium-dev zlib1g-dev
  # the X display's XEmbed tray selection (core protocol only)
  libxcb1-dev
  # helper-daemon protocol: gRPC C++ and protobuf with their code generators
  libgrpc++-dev libprotobuf-dev protobuf-compiler protobuf-compiler-grpc
  # test peers: session bus, keyring, notification server, X server, signature checks
  dbus dbus-daemon gnome-keyring libsecret-tools python3-dbusmock python3-nacl
  xvfb xauth x11-apps imagemagick
  # a real notification server for the notification tests (it draws on an Xvfb display), and
  # notify-send to play another program that raises notifications on the same server
  dunst libnotify-bin
  # the screen reader's road: the accessibility bus and its registry, and pyatspi to walk the
  # client's tree over it as Orca does
  at-spi2-core python3-pyatspi
  # trayer: an XEmbed-only tray (the _NET_SYSTEM_TRAY selection, no status notifier) for the tray tests
  trayer
  # stand-in service
  nodejs npm
  # release folders and packages: scripts/package-release.sh zips a release, and --deb
  # reads the linked libraries' packages with dpkg-shlibdeps (dpkg-deb comes with dpkg)
  zip dpkg-dev
  # the package test checks the package with lintian and its desktop entry with desktop-file-validate
  lintian desktop-file-utils
  # scripts/test-under-load.sh keeps every CPU busy beside the tests
  stress-ng
  # the pictures benchmark writes its progressive JPEGs without colour subsampling with cjpeg
  libjpeg-turbo-progs
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# A machine that already has Node 20 keeps it; Debian's own nodejs is only the fallback.
if command -v node >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

root=$(cd "$(dirname "$0")/.." && pwd)
for dir in "$root/devserver" "$root/tests/peers" "$root/tests/peers/livekit" "$root/src/call/web"; do
  if [ -f "$dir/package-lock.json" ] && [ ! -d "$dir/node_modules" -o "$dir/package-lock.json" -nt "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
done
