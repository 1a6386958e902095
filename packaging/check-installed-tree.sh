#!/usr/bin/env bash
# Installs a build tree into a scratch prefix and checks what a package would ship: both programs
# answer --version without a display, the manual pages (compressed) render without warnings, and the desktop
# entry, the icon and the AppStream metainfo are in place and pass their validators.
# Usage: check-installed-tree.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
  echo "check-installed-tree: $*" >&2
  exit 1
}
expect_file() { [[ -f "$prefix/$1" ]] || fail "$1 is not installed"; }

version=$(cd "$prefix" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bin/zazav --version)
[[ "$version" =~ ^zazav\ [0-9]+\.[0-9]+ ]] || fail "zazav --version printed '$version'"
version=$("$prefix/bin/zazav-cli" --version)
[[ "$version" =~ ^zazav-cli\ [0-9]+\.[0-9]+ ]] || fail "zazav-cli --version printed '$version'"

for page in share/man/man1/zazav.1.gz share/man/man1/zazav-cli.1.gz; do
  expect_file "$page"
  warnings=$(gzip -dc "$prefix/$page" | groff -man -ww -z 2>&1)
  [[ -z "$warnings" ]] || fail "$page: $warnings"
done

desktop=share/applications/org.zazav.zazav.desktop
expect_file "$desktop"
desktop-file-validate "$prefix/$desktop" || fail "$desktop does not validate"
for type in image/gif image/jpeg image/bmp image/png image/webp image/heic image/heif image/avif; do
  grep -q "^MimeType=.*$type;" "$prefix/$desktop" || fail "$desktop does not offer $type"
done
icon=$(sed -n 's/^Icon=//p' "$prefix/$desktop")
expect_file "share/icons/hicolor/scalable/apps/$icon.svg"

metainfo=share/metainfo/org.zazav.zazav.metainfo.xml
expect_file "$metainfo"
appstreamcli validate --pedantic --no-net "$prefix/$metainfo" || fail "$metainfo does not validate"
echo "check-installed-tree: every installed file is in place and valid"
