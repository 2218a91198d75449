#!/usr/bin/env bash
# Builds Tarnwick and starts it; an archive path, if given, is unpacked at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target tarnwick
exec "$root/build/src/app/tarnwick" "$@"
