#!/usr/bin/env bash
# Runs tarnwick-bench side by side with Info-ZIP zip and unzip on the same inputs and prints a
# Markdown table: median wall time of RUNS runs, throughput on the content's size, and the CPU
# time (user + system) and peak memory of the median run, all as /usr/bin/time -v reports them.
# The two tools of a task take turns run by run, so both meet the same load on a shared machine.
#
# usage: bench/compare.sh BENCH_BINARY WORK_FOLDER [RUNS]
# The corpus is made once in WORK_FOLDER/corpus: a copy of /usr/include without its symbolic
# links (zip follows links to folders, Tarnwick does not, so both get the same files) and a
# 256 MiB file from /dev/urandom.
set -euo pipefail
export bench work corpus out
bench=$(realpath "$1")
work=$(realpath -m "$2")
runs=${3:-3}
corpus=$work/corpus
out=$work/out
mkdir -p "$corpus" "$out"
if [ ! -d "$corpus/include" ]; then
    cp -r /usr/include "$corpus/include"
    find "$corpus/include" -type l -delete
fi
[ -f "$corpus/big.bin" ] || head -c 256M /dev/urandom >"$corpus/big.bin"

# Runs the shell command $2 after the clean-up command $1; appends "wall peak-KiB cpu" to file $3.
timed() {
    bash -c "$1"
    sync
    /usr/bin/time -v -o "$work/time.txt" bash -c "$2" >/dev/null 2>&1
    awk -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
        /Maximum resident set size/ { m = $2 }
        /(User|System) time \(seconds\)/ { c += $2 }
        END { print s, m, c }' "$work/time.txt" >>"$3"
}

# Prints the table row of the median run recorded in file $2, labelled $1, for $3 content bytes.
median_row() {
    sort -n "$2" | sed -n "$(((runs + 1) / 2))p" | awk -v label="$1" -v bytes="$3" '{
        printf "| %s | %.2f | %.1f | %.2f | %d |\n", label, $1, bytes / 1048576 / $1, $3, $2 / 1024 }'
}

# task NAME BYTES LABEL_A CLEAN_A COMMAND_A LABEL_B CLEAN_B COMMAND_B
task() {
    rm -f "$work/a.txt" "$work/b.txt"
    for ((i = 0; i < runs; i++)); do
        timed "$4" "$5" "$work/a.txt"
        timed "$7" "$8" "$work/b.txt"
    done
    median_row "$1: $3" "$work/a.txt" "$2"
    median_row "$1: $6" "$work/b.txt" "$2"
}

include_bytes=$(find "$corpus/include" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
big_bytes=$(stat -c %s "$corpus/big.bin")

# Both unpackers read the archives Info-ZIP made.
(cd "$corpus" && rm -f "$out/include.zip" "$out/big.zip" &&
    zip -qr "$out/include.zip" include && zip -q "$out/big.zip" big.bin)
mkdir -p "$work/unpack-tarnwick" "$work/unpack-unzip"
cp "$out/include.zip" "$out/big.zip" "$work/unpack-tarnwick/"

echo "| Task and tool | Wall time (s) | Throughput (MiB/s) | CPU time (s) | Peak memory (MiB) |"
echo "|---|---|---|---|---|"
task "Pack /usr/include" "$include_bytes" \
    "tarnwick-bench create-zip" 'rm -f "$corpus/include.zip"' '"$bench" create-zip "$corpus/include"' \
    "zip -qr" 'rm -f "$out/include2.zip"' 'cd "$corpus" && zip -qr "$out/include2.zip" include'
task "Pack 256 MiB file" "$big_bytes" \
    "tarnwick-bench create-zip" 'rm -f "$corpus/big.zip"' '"$bench" create-zip "$corpus/big.bin"' \
    "zip -q" 'rm -f "$out/big2.zip"' 'cd "$corpus" && zip -q "$out/big2.zip" big.bin'
task "Unpack include.zip" "$include_bytes" \
    "tarnwick-bench unpack-zip" 'rm -rf "$work/unpack-tarnwick/include"' \
    '"$bench" unpack-zip "$work/unpack-tarnwick/include.zip"' \
    "unzip -qo" 'rm -rf "$work/unpack-unzip/include"' \
    'unzip -qo "$out/include.zip" -d "$work/unpack-unzip"'
task "Unpack big.zip" "$big_bytes" \
    "tarnwick-bench unpack-zip" 'rm -f "$work/unpack-tarnwick/big.bin"' \
    '"$bench" unpack-zip "$work/unpack-tarnwick/big.zip"' \
    "unzip -qo" 'rm -f "$work/unpack-unzip/big.bin"' \
    'unzip -qo "$out/big.zip" -d "$work/unpack-unzip"'
