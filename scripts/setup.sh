#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test zazav. Idempotent: when
# everything is present it only checks and returns.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang pkg-config
  clang-format-14 libclang-rt-14-dev
  libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgif-dev libpng-dev
  qt6-base-dev qt6-l10n-tools fonts-nanum
  libspng-dev libwebp-dev libheif-dev
  qt6-webengine-dev xdg-utils xvfb
  qt6-translations-l10n
  appstream desktop-file-utils groff-base
  dpkg-dev file
)
# Extra packages for one job only, e.g. ZAZAV_EXTRA_PACKAGES="imagemagick" for the benchmarks.
if [[ -n "${ZAZAV_EXTRA_PACKAGES:-}" ]]; then
  read -r -a extra <<<"${ZAZAV_EXTRA_PACKAGES}"
  packages+=("${extra[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
