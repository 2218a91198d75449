#!/usr/bin/env bash
# Redraws the committed artwork under res/images from res/artwork/DrawArtwork.cpp.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
cmake --build "$root/build" --target tarnwick_artwork
QT_QPA_PLATFORM=offscreen "$root/build/res/tarnwick_artwork" "$root/res/images"
