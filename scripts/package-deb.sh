#!/usr/bin/env bash
# Builds the Debian package of a laid-out application folder; called by
# scripts/package-release.sh --deb.
#
#   scripts/package-deb.sh APP_FOLDER VERSION BUILD|- OUT_DIR
#
# The folder goes to /opt/quorvane (root's, as every file of the package),
# /usr/bin/quorvane starts it, /usr/bin/quorvane-open is the desktop entry's
# command (it takes a link off its arguments before anything else runs and
# hands it to the client in a pipe), and the desktop entry (with the quorvane://
# scheme handler and D-Bus activation), the session bus's service file that
# starts /usr/bin/quorvane for a link the desktop sends over the bus, the icon
# and the copyright file go under /usr/share. Depends lists the Debian
# packages of the libraries the executable links (dpkg-shlibdeps) and those
# it loads at run time. The executable is stripped. The update helper and
# the launcher are left out: the package manager updates this copy. QUORVANE_DEB_COMPRESSION
# picks dpkg-deb's compressor (default xz); QUORVANE_DEB_MAINTAINER the
# Maintainer field.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 4 ] || { echo "usage: $0 APP_FOLDER VERSION BUILD|- OUT_DIR" >&2; exit 2; }
app=$1 version=$2 buildNumber=$3 out=$4

# Debian sorts "~" before anything, as semantic versions sort a pre-release
# before its release; the build number becomes the Debian revision.
debVersion=${version//-/\~}
[ "$buildNumber" = "-" ] || debVersion="$debVersion-$buildNumber"
arch=$(dpkg --print-architecture)

# Loaded at run time, so no linked library names them: the QML modules, the
# platform plugins (X11 and, for a native Wayland session, qt6-wayland), the
# image and media plugins, the fonts the theme draws with.
runtimeDepends=(
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtqml-workerscript
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtquick-dialogs
  qml6-module-qt-labs-folderlistmodel qml6-module-qtmultimedia qml6-module-qtwebengine
  qml6-module-qtwebchannel qt6-qpa-plugins qt6-wayland libqt6svg6 qt6-image-formats-plugins
  gstreamer1.0-plugins-good gstreamer1.0-plugins-base
  fonts-material-design-icons-iconfont fonts-bebas-neue
)
# Wanted but not needed to start: the keyring behind the secure store, the
# opener of web addresses, and pkexec, which starts the LAN's helper daemon.
recommends="gnome-keyring, xdg-utils, pkexec"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/debian/quorvane"
opt="$tree/opt/quorvane"
id=app.quorvane.Quorvane
mkdir -p "$tree/opt" "$tree/usr/bin" "$tree/usr/share/applications" "$tree/usr/share/dbus-1/services" \
  "$tree/usr/share/icons/hicolor/scalable/apps" "$tree/DEBIAN"
cp -R "$app" "$opt"
rm -f "$opt/quorvane-update-helper" "$opt/quorvane-launcher"
# Tells the client's updater that the package manager updates this copy.
: > "$opt/data/assets/packaged"
ln -s /opt/quorvane/quorvane "$tree/usr/bin/quorvane"
ln -s /opt/quorvane/quorvane-open "$tree/usr/bin/quorvane-open"
# quorvane-open is static on purpose: a dynamic loader would run before it
# could take the reset link off its arguments, which every local user reads.
mkdir -p "$tree/usr/share/lintian/overrides"
printf '%s\n' "# No loader, C library or constructor may run before the link leaves the arguments." \
  "quorvane: statically-linked-binary [opt/quorvane/quorvane-open]" > "$tree/usr/share/lintian/overrides/quorvane"
cp "$root/packaging/$id.desktop" "$tree/usr/share/applications/$id.desktop"
cp "$root/packaging/$id.service" "$tree/usr/share/dbus-1/services/$id.service"
cp "$root/assets/icon.svg" "$tree/usr/share/icons/hicolor/scalable/apps/quorvane.svg"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$opt/quorvane" "$opt"/lib/*.so
maintainer=${QUORVANE_DEB_MAINTAINER:-Quorvane <support@quorvane.app>}
mkdir -p "$tree/usr/share/doc/quorvane"
cp "$root/packaging/copyright" "$tree/usr/share/doc/quorvane/copyright"
printf 'quorvane (%s) stable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
  "$debVersion" "$version" "$maintainer" "$(date -R)" | gzip -9n > "$tree/usr/share/doc/quorvane/changelog.Debian.gz"

# Only root may change what the package installs: the LAN runs its helper
# programs with administrator rights only from such a folder.
find "$tree" -type d -exec chmod 0755 {} +
find "$tree" -type f -exec chmod 0644 {} +
chmod 0755 "$opt/quorvane" "$opt/quorvane-open" "$opt"/assets/bin/linux/*

printf 'Source: quorvane\n\nPackage: quorvane\nArchitecture: any\n' > "$work/debian/control"
shlibdepsArguments=(-e"$opt/quorvane")
for module in "$opt"/lib/*.so; do shlibdepsArguments+=(-e"$module"); done
linked=$(cd "$work" && dpkg-shlibdeps -O -l"$opt/lib" "${shlibdepsArguments[@]}")
linked=${linked#shlibs:Depends=}
depends="$linked$(printf ', %s' "${runtimeDepends[@]}")"
size=$(du -sk --exclude=DEBIAN "$tree" | cut -f1)
# What dpkg --verify and debsums check the installed files against.
(cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 md5sum) \
  > "$tree/DEBIAN/md5sums"
chmod 0644 "$tree/DEBIAN/md5sums"
cat > "$tree/DEBIAN/control" <<CONTROL
Package: quorvane
Version: $debVersion
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Recommends: $recommends
Section: net
Priority: optional
Homepage: https://quorvane.app
Description: desktop client for scheduling matches with other players
 Pick your platforms, browse games, schedule matches, invite friends, chat
 directly and in each match's group chat, and join a match's voice and
 video room and its virtual LAN.
CONTROL

mkdir -p "$out"
package="$out/quorvane_${debVersion}_${arch}.deb"
dpkg-deb --root-owner-group -Z"${QUORVANE_DEB_COMPRESSION:-xz}" --build "$tree" "$package" >/dev/null
echo "packaged $version as $package"
