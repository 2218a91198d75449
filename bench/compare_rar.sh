#!/usr/bin/env bash
# Runs tarnwick-bench unpack-rar side by side with unar on RAR archives of the shared fixtures and
# prints a Markdown table: median wall time of RUNS runs, throughput on the unpacked size, and the
# peak memory of the median run, all as /usr/bin/time -v reports them.
#
# usage: bench/compare_rar.sh BENCH_BINARY FIXTURES_FOLDER WORK_FOLDER [RUNS]
set -euo pipefail
bench=$(realpath "$1")
fixtures=$(realpath "$2")
work=$(realpath -m "$3")
runs=${4:-3}
source "$(dirname "$0")/timing.sh"

# compare LABEL FIRST_VOLUME VOLUME...: one row per tool, each unpacking into a fresh copy.
compare() {
    local label=$1 first=$2
    shift
    local ours=$work/tarnwick/$label theirs=$work/unar/$label
    mkdir -p "$ours" "$theirs"
    for volume in "$@"; do cp "$fixtures/$volume" "$ours/" && cp "$fixtures/$volume" "$theirs/"; done
    chmod u+w "$ours"/* "$theirs"/*
    "$bench" unpack-rar "$ours/$first" >/dev/null 2>&1
    local bytes
    bytes=$(find "$ours" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
    bytes=$((bytes - $(cd "$fixtures" && cat "$@" | wc -c)))
    local keep="-name '*.rar' -o -name '*.exe'"
    row "$label: tarnwick-bench unpack-rar" "$bytes" \
        "find '$ours' -mindepth 1 -not \\( $keep \\) -delete" -- "$bench" unpack-rar "$ours/$first"
    row "$label: unar -q -f" "$bytes" \
        "find '$theirs' -mindepth 1 -not \\( $keep \\) -delete" -- \
        unar -q -f -o "$theirs/out" "$theirs/$first"
}

echo "| Archive and tool | Wall time (s) | Throughput (MiB/s) | Peak memory (MiB) |"
echo "|---|---|---|---|"
compare rar_multivolume rar_multivolume.part000{1,2,3,4}.rar
compare rar_binary_data rar_binary_data.rar
compare rar5_multiarchive rar5_multiarchive.part0{1,2,3,4,5,6,7,8}.rar
