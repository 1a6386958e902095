#!/usr/bin/env bash
# Builds the Debian package: a Release build of both programs in build-package/, then CPack's DEB
# generator (the libraries' package dependencies come from dpkg-shlibdeps). Prints the path of
# zazav_VERSION_ARCH.deb as its last line; everything else goes to stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build-package"
{
  bash "$root/scripts/setup.sh"
  bash "$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DZAZAV_TESTS=OFF \
    -DZAZAV_BENCH=OFF -DZAZAV_APP=ON
  rm -f "$dir"/zazav_*.deb
  (cd "$dir" && cpack -G DEB)
} >&2
packages=("$dir"/zazav_*.deb)
[[ -f "${packages[0]}" ]] || { echo "package: cpack made no zazav_*.deb in $dir" >&2; exit 1; }
dpkg-deb --field "${packages[0]}" Package Version Architecture Depends >&2
echo "${packages[0]}"
