#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tarnwick need.
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libzip-dev libarchive-dev libunarr-dev libssl-dev zlib1g-dev libbz2-dev
  liblzma-dev libzstd-dev libuchardet-dev libdeflate-dev libisal-dev libseccomp-dev
  # tests
  googletest libgtest-dev libgmock-dev
  zip unzip p7zip-full unar libarchive-tools python3 dbus dbus-x11
  # benchmark comparison (bench/compare.sh); its peer bsdtar comes with libarchive-tools
  time
  # running under a virtual display and looking at it
  xvfb x11-apps imagemagick fonts-dejavu-core
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
