#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then builds the engines with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the headless tests again. The last line
# counts the tests of both runs that were skipped, and says why (RAR tests skip when the shared
# fixtures are absent: see the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# A line of capitals and underscores alone is a placeholder that was never filled in.
if grep -n -E '^[[:space:]]*[A-Z_]+[[:space:]]*$' "$root/README.md"; then
    echo "test.sh: the placeholder lines above were never filled in" >&2
    exit 1
fi

bash "$root/scripts/install-deps.sh" --tests
jobs=$(nproc)

cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure --no-tests=error -j "$jobs" \
    --output-junit "$root/build/ctest-results.xml"

cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WERROR=ON \
    -DTARNWICK_SANITIZE=ON -DTARNWICK_HEADLESS_ONLY=ON
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$root/build-asan" --output-on-failure --no-tests=error -j "$jobs" -L headless \
    --output-junit "$root/build-asan/ctest-results.xml"

python3 "$root/scripts/skip_summary.py" "$root/build/ctest-results.xml" \
    "$root/build-asan/ctest-results.xml"
