#!/usr/bin/env bash
# Unpacks a stored RAR 5.0 volume set, plain and encrypted, with tarnwick-bench, unar and 7-Zip
# side by side and prints a Markdown table: median wall time of RUNS runs, throughput on the
# unpacked size, peak memory of the median run (/usr/bin/time -v), and the peak disk space the run
# took on the work folder's file system beyond the volumes (sampled every 20 ms with df).
# The sets are made by rar_stored_bench_sets (the tests' fixture writer).
#
# usage: bench/compare_rar_stored.sh BENCH_BINARY SETS_BINARY WORK_FOLDER [MEGABYTES] [VOLUME_MB] [RUNS]
set -euo pipefail
bench=$(realpath "$1")
sets=$(realpath "$2")
work=$(realpath -m "$3")
megabytes=${4:-1024}
volume=${5:-100}
runs=${6:-3}
password="bench password"
source "$(dirname "$0")/timing.sh"

mkdir -p "$work/sets"
compgen -G "$work/sets/stored.part*.rar" >/dev/null || "$sets" "$megabytes" "$volume" "$work/sets"
bytes=$((megabytes * 1048576))

# peak LABEL -- COMMAND...: the most disk space the command took beyond what was used before it.
peak() {
    shift 2
    local before sample most=0
    before=$(df --output=used -B1 "$work" | tail -1)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        sample=$(df --output=used -B1 "$work" | tail -1)
        ((sample - before > most)) && most=$((sample - before))
        sleep 0.02
    done
    wait "$pid" || true
    echo $((most / 1048576))
}

# compare LABEL SET PASSWORD_OR_EMPTY: one row per tool, each unpacking into a fresh folder.
compare() {
    local label=$1 set=$2 pass=$3
    local out=$work/out
    local clean="rm -rf '$out' && mkdir -p '$out' && cp -s '$work'/sets/$set.part*.rar '$out'/"
    local first
    first=$out/$(cd "$work/sets" && ls $set.part*.rar | head -1)
    local unarPass=() sevenPass=() benchMode=unpack-rar
    if [ -n "$pass" ]; then
        unarPass=(-p "$pass") sevenPass=("-p$pass") benchMode=unpack-rar-password
    fi
    export TARNWICK_BENCH_PASSWORD="$pass"
    eval "$clean"
    local disk
    disk=$(peak x -- "$bench" "$benchMode" "$first")
    printf '%s (disk beyond the output: %s MiB)\n' "$label tarnwick-bench" "$((disk - megabytes))" >&2
    row "$label: tarnwick-bench $benchMode" "$bytes" "$clean" -- "$bench" "$benchMode" "$first"
    row "$label: unar -q -f" "$bytes" "$clean" -- unar -q -f "${unarPass[@]}" -o "$out/x" "$first"
    row "$label: 7z x" "$bytes" "$clean" -- 7z x -y "${sevenPass[@]}" -o"$out/x" "$first"
}

echo "| Archive and tool | Wall time (s) | Throughput (MiB/s) | Peak memory (MiB) |"
echo "|---|---|---|---|"
compare "stored RAR 5.0, ${megabytes} MiB in ${volume} MiB volumes" stored ""
compare "stored RAR 5.0 encrypted, ${megabytes} MiB in ${volume} MiB volumes" stored-encrypted "$password"
rm -rf "$work/out"
