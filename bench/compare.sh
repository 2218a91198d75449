#!/usr/bin/env bash
# Runs tarnwick-bench side by side with Info-ZIP zip and unzip on the same inputs and prints a
# Markdown table: median wall time of RUNS runs, throughput on the content's size, and the peak
# memory of the median run, all as /usr/bin/time -v reports them.
#
# usage: bench/compare.sh BENCH_BINARY WORK_FOLDER [RUNS]
# The corpus is made once in WORK_FOLDER/corpus: a copy of /usr/include and a 256 MiB file from
# /dev/urandom.
set -euo pipefail
bench=$(realpath "$1")
work=$(realpath -m "$2")
runs=${3:-3}
corpus=$work/corpus
out=$work/out
mkdir -p "$corpus" "$out"
[ -d "$corpus/include" ] || cp -r /usr/include "$corpus/include"
[ -f "$corpus/big.bin" ] || head -c 256M /dev/urandom >"$corpus/big.bin"

source "$(dirname "$0")/timing.sh"

include_bytes=$(find "$corpus/include" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
big_bytes=$(stat -c %s "$corpus/big.bin")

# Both unpackers read the archives Info-ZIP made.
(cd "$corpus" && rm -f "$out/include.zip" "$out/big.zip" &&
    zip -qr "$out/include.zip" include && zip -q "$out/big.zip" big.bin)
mkdir -p "$work/unpack-tarnwick" "$work/unpack-unzip"
cp "$out/include.zip" "$out/big.zip" "$work/unpack-tarnwick/"

echo "| Task and tool | Wall time (s) | Throughput (MiB/s) | Peak memory (MiB) |"
echo "|---|---|---|---|"
row "Pack /usr/include: tarnwick-bench create-zip" "$include_bytes" \
    'rm -f "$corpus/include.zip"' -- "$bench" create-zip "$corpus/include"
row "Pack /usr/include: zip -qr" "$include_bytes" \
    'rm -f "$out/include2.zip"' -- sh -c "cd '$corpus' && zip -qr '$out/include2.zip' include"
row "Pack 256 MiB file: tarnwick-bench create-zip" "$big_bytes" \
    'rm -f "$corpus/big.zip"' -- "$bench" create-zip "$corpus/big.bin"
row "Pack 256 MiB file: zip -q" "$big_bytes" \
    'rm -f "$out/big2.zip"' -- sh -c "cd '$corpus' && zip -q '$out/big2.zip' big.bin"
row "Unpack include.zip: tarnwick-bench unpack-zip" "$include_bytes" \
    'rm -rf "$work/unpack-tarnwick/include"' -- "$bench" unpack-zip "$work/unpack-tarnwick/include.zip"
row "Unpack include.zip: unzip -qo" "$include_bytes" \
    'rm -rf "$work/unpack-unzip/include"' -- unzip -qo "$out/include.zip" -d "$work/unpack-unzip"
row "Unpack big.zip: tarnwick-bench unpack-zip" "$big_bytes" \
    'rm -f "$work/unpack-tarnwick/big.bin"' -- "$bench" unpack-zip "$work/unpack-tarnwick/big.zip"
row "Unpack big.zip: unzip -qo" "$big_bytes" \
    'rm -f "$work/unpack-unzip/big.bin"' -- unzip -qo "$out/big.zip" -d "$work/unpack-unzip"
