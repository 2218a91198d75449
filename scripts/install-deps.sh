#!/usr/bin/env bash
# Installs the Debian packages Tarnwick needs, in two parts:
#   install-deps.sh          what building and running the program need (scripts/run.sh)
#   install-deps.sh --tests  that, and on top what the tests, the benchmark, the differential
#                            check and the package checks need (scripts/test.sh)
# Safe to run again: when everything is present it only checks and returns.
set -euo pipefail

# Building and running.
packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # translations: lrelease builds the .qm files, lupdate refreshes the .ts files
  qt6-tools-dev qt6-l10n-tools
  libzip-dev libarchive-dev libunarr-dev libssl-dev zlib1g-dev libbz2-dev
  liblzma-dev libzstd-dev libuchardet-dev libdeflate-dev libisal-dev libseccomp-dev
  # run: a font, since Qt draws no text on a system without one; Qt's own texts (the OK button,
  # the file dialogs) in German and Russian
  fonts-dejavu-core qt6-translations-l10n
)

# Tests, benchmark, differential check and package checks, on top.
test_packages=(
  # tests
  googletest libgtest-dev libgmock-dev
  zip unzip p7zip-full unar libarchive-tools python3 dbus dbus-x11
  # benchmark comparison (bench/compare.sh); its peer bsdtar comes with libarchive-tools
  time
  # formatting before a commit (clang-format -i)
  clang-format
  # running under a virtual display and looking at it
  xvfb xauth x11-apps imagemagick
  # the Debian package: CPack's library dependencies (dpkg-shlibdeps, file) and its checks
  dpkg-dev file lintian appstream desktop-file-utils man-db
)

if [ "${1:-}" = "--tests" ]; then
  packages+=("${test_packages[@]}")
fi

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
