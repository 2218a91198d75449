#!/usr/bin/env bash
# Runs Tarnwick side by side with its peers (Info-ZIP zip/unzip, bsdtar, 7-Zip) on the same
# inputs and prints a Markdown table: median wall time of RUNS runs, throughput on the content's
# size, the CPU time (user + system) and peak memory of the median run, all as /usr/bin/time -v
# reports them, the size of the archive a packer wrote, and the 1-minute load average when the
# median run started. The tools of a task take turns run by run, so all meet the same load on a
# shared machine.
#
# usage: bench/compare.sh BENCH_BINARY APP_BINARY WORK_FOLDER [RUNS]
# BENCH_BINARY is tarnwick-bench (the worker alone); APP_BINARY is the tarnwick program, run as a
# double-click runs it (`tarnwick ARCHIVE` on Qt's offscreen platform, from start to exit); give
# "-" to leave those rows out. The corpus is made once by make_corpus.sh in WORK_FOLDER/corpus.
# Every unpacker reads the archives Info-ZIP made at its default level. TASKS (environment) picks
# some of the tasks: any of pack-include pack-big pack-small pack-links click unpack unpack-links
# unpack-small unpack-empty (default: all). click unpacks a small archive (five headers) by
# double-click, beside KDE's Ark (`ark --batch --autodestination`, the desktop peer) when Ark is
# installed: `sudo apt-get install --no-install-recommends ark`, for the comparison only. The
# links tasks use a copy of /usr/include with its symbolic links that stay inside it (zip -y
# keeps them as links, as Tarnwick and bsdtar do); unpack-empty unpacks 1,000,000 empty entries.
set -euo pipefail
tasks=" ${TASKS:-pack-include pack-big pack-small pack-links click unpack unpack-links unpack-small unpack-empty} "
wanted() { [[ $tasks == *" $1 "* ]]; }
export bench app work corpus out
bench=$(realpath "$1")
app=$2
[ "$app" = - ] || app=$(realpath "$app")
work=$(realpath -m "$3")
runs=${4:-3}
corpus=$work/corpus
out=$work/out
bash "$(dirname "$0")/make_corpus.sh" "$corpus"
mkdir -p "$out"

# Runs the shell command $2 after the clean-up command $1; appends "wall peak-KiB cpu load" to
# file $3 (load: the 1-minute load average as the run starts).
timed() {
    bash -c "$1"
    sync
    local load
    load=$(cut -d' ' -f1 /proc/loadavg)
    /usr/bin/time -v -o "$work/time.txt" bash -c "$2" >/dev/null 2>&1 ||
        { echo "compare.sh: failed: $2" >&2; exit 1; }
    awk -F': ' -v load="$load" '
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
        /Maximum resident set size/ { m = $2 }
        /(User|System) time \(seconds\)/ { c += $2 }
        END { print s, m, c, load }' "$work/time.txt" >>"$3"
}

# Prints the row of the median run recorded in file $2, labelled $1, for $3 content bytes; $4 is
# the archive the tool wrote ("" for an unpacker).
median_row() {
    local size=-
    [ -z "$4" ] || size=$(stat -c %s "$4")
    sort -n "$2" | sed -n "$(((runs + 1) / 2))p" | awk -v label="$1" -v bytes="$3" -v size="$size" '{
        rate = $1 > 0 ? sprintf("%.1f", bytes / 1048576 / $1) : "-"  # a run shorter than the timer step
        printf "| %s | %.2f | %s | %.2f | %d | %s | %s |\n", label, $1, rate, $3, $2 / 1024, size, $4 }'
}

# task NAME BYTES then, for each tool, four words: LABEL CLEAN COMMAND ARCHIVE_WRITTEN.
task() {
    local name=$1 bytes=$2
    shift 2
    local tools=("$@") count=$(($# / 4))
    rm -f "$work"/runs.*.txt
    for ((i = 0; i < runs; i++)); do
        for ((t = 0; t < count; t++)); do
            timed "${tools[4 * t + 1]}" "${tools[4 * t + 2]}" "$work/runs.$t.txt"
        done
    done
    for ((t = 0; t < count; t++)); do
        median_row "$name: ${tools[4 * t]}" "$work/runs.$t.txt" "$bytes" "${tools[4 * t + 3]}"
    done
}

include_bytes=$(find "$corpus/include" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
click_bytes=$(find "$corpus/click" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
links_bytes=$(find "$corpus/links" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
small_bytes=$(find "$corpus/small" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
big_bytes=$(stat -c %s "$corpus/big.bin")

# The archives every unpacker reads, made by Info-ZIP once per run of this script.
unpack_inputs=()
if wanted click; then
    (cd "$corpus" && rm -f "$out/click.zip" && zip -qr "$out/click.zip" click)
    unpack_inputs+=("$out/click.zip")
fi
if wanted unpack; then
    (cd "$corpus" && rm -f "$out/include.zip" "$out/big.zip" &&
        zip -qr "$out/include.zip" include && zip -q "$out/big.zip" big.bin)
    unpack_inputs+=("$out/include.zip" "$out/big.zip")
fi
if wanted unpack-links; then
    (cd "$corpus" && rm -f "$out/links.zip" && zip -qry "$out/links.zip" links)
    unpack_inputs+=("$out/links.zip")
fi
if wanted unpack-small; then
    (cd "$corpus" && rm -f "$out/small.zip" && zip -qr "$out/small.zip" small)
    unpack_inputs+=("$out/small.zip")
fi
wanted unpack-empty && unpack_inputs+=("$corpus/empty.zip")
if [ ${#unpack_inputs[@]} -gt 0 ]; then
    for tool in app bench unzip bsdtar 7z ark; do
        mkdir -p "$work/unpack-$tool"
        cp "${unpack_inputs[@]}" "$work/unpack-$tool/"
    done
fi

echo "| Task and tool | Wall time (s) | Throughput (MiB/s) | CPU time (s) | Peak memory (MiB) | Archive (bytes) | Load |"
echo "|---|---|---|---|---|---|---|"
wanted pack-include && task "Pack /usr/include" "$include_bytes" \
    "tarnwick-bench create-zip" 'rm -f "$corpus/include.zip"' '"$bench" create-zip "$corpus/include"' "$corpus/include.zip" \
    "zip -qr" 'rm -f "$out/include-zip.zip"' 'cd "$corpus" && zip -qr "$out/include-zip.zip" include' "$out/include-zip.zip" \
    "bsdtar --format zip" 'rm -f "$out/include-bsdtar.zip"' 'cd "$corpus" && bsdtar --format zip -cf "$out/include-bsdtar.zip" include' "$out/include-bsdtar.zip" \
    "7z a -tzip" 'rm -f "$out/include-7z.zip"' 'cd "$corpus" && 7z a -tzip -bd "$out/include-7z.zip" include' "$out/include-7z.zip"
wanted pack-big && task "Pack 256 MiB file" "$big_bytes" \
    "tarnwick-bench create-zip" 'rm -f "$corpus/big.zip"' '"$bench" create-zip "$corpus/big.bin"' "$corpus/big.zip" \
    "zip -q" 'rm -f "$out/big-zip.zip"' 'cd "$corpus" && zip -q "$out/big-zip.zip" big.bin' "$out/big-zip.zip" \
    "bsdtar --format zip" 'rm -f "$out/big-bsdtar.zip"' 'cd "$corpus" && bsdtar --format zip -cf "$out/big-bsdtar.zip" big.bin' "$out/big-bsdtar.zip" \
    "7z a -tzip" 'rm -f "$out/big-7z.zip"' 'cd "$corpus" && 7z a -tzip -bd "$out/big-7z.zip" big.bin' "$out/big-7z.zip"
wanted pack-small && task "Pack 100,000 one-byte files" "$small_bytes" \
    "tarnwick-bench create-zip" 'rm -f "$corpus/small.zip"' '"$bench" create-zip "$corpus/small"' "$corpus/small.zip" \
    "zip -qr" 'rm -f "$out/small-zip.zip"' 'cd "$corpus" && zip -qr "$out/small-zip.zip" small' "$out/small-zip.zip" \
    "bsdtar --format zip" 'rm -f "$out/small-bsdtar.zip"' 'cd "$corpus" && bsdtar --format zip -cf "$out/small-bsdtar.zip" small' "$out/small-bsdtar.zip" \
    "7z a -tzip" 'rm -f "$out/small-7z.zip"' 'cd "$corpus" && 7z a -tzip -bd "$out/small-7z.zip" small' "$out/small-7z.zip"

wanted pack-links && task "Pack /usr/include with links" "$links_bytes" \
    "tarnwick-bench create-zip" 'rm -f "$corpus/links.zip"' '"$bench" create-zip "$corpus/links"' "$corpus/links.zip" \
    "zip -qry" 'rm -f "$out/links-zip.zip"' 'cd "$corpus" && zip -qry "$out/links-zip.zip" links' "$out/links-zip.zip" \
    "bsdtar --format zip" 'rm -f "$out/links-bsdtar.zip"' 'cd "$corpus" && bsdtar --format zip -cf "$out/links-bsdtar.zip" links' "$out/links-bsdtar.zip" \
    "7z a -tzip" 'rm -f "$out/links-7z.zip"' 'cd "$corpus" && 7z a -tzip -bd "$out/links-7z.zip" links' "$out/links-7z.zip"

# unpack_task NAME BYTES ARCHIVE CLEAN_TARGET [ark]: every unpacker in its own folder; "ark"
# adds Ark's batch mode when Ark is installed.
unpack_task() {
    local name=$1 bytes=$2 archive=$3 target=$4 rows=()
    if [ "$app" != - ]; then
        rows+=("tarnwick (double-click)" "rm -rf \"\$work/unpack-app\"/$target"
            "QT_QPA_PLATFORM=offscreen \"\$app\" \"\$work/unpack-app/$archive\"" "")
    fi
    rows+=("tarnwick-bench unpack-zip" "rm -rf \"\$work/unpack-bench\"/$target"
        "\"\$bench\" unpack-zip \"\$work/unpack-bench/$archive\"" ""
        "unzip -qo" "rm -rf \"\$work/unpack-unzip\"/$target"
        "unzip -qo \"\$work/unpack-unzip/$archive\" -d \"\$work/unpack-unzip\"" ""
        "bsdtar -xf" "rm -rf \"\$work/unpack-bsdtar\"/$target"
        "cd \"\$work/unpack-bsdtar\" && bsdtar -xf $archive" ""
        "7z x" "rm -rf \"\$work/unpack-7z\"/$target"
        "7z x -y -bd \"\$work/unpack-7z/$archive\" -o\"\$work/unpack-7z\"" "")
    if [ "${5:-}" = ark ] && command -v ark >/dev/null; then
        rows+=("ark --batch --autodestination" "rm -rf \"\$work/unpack-ark\"/$target"
            "cd \"\$work/unpack-ark\" && QT_QPA_PLATFORM=offscreen ark --batch --autodestination $archive" "")
    fi
    task "$name" "$bytes" "${rows[@]}"
}
wanted click && unpack_task "Unpack click.zip (five headers)" "$click_bytes" click.zip click ark
if wanted unpack; then
    unpack_task "Unpack include.zip" "$include_bytes" include.zip include
    unpack_task "Unpack big.zip" "$big_bytes" big.zip big.bin
fi
wanted unpack-links && unpack_task "Unpack links.zip" "$links_bytes" links.zip links
wanted unpack-small && unpack_task "Unpack small.zip" "$small_bytes" small.zip small
if wanted unpack-empty; then
    # the folders' names: e0000 to e0999
    unpack_task "Unpack empty.zip ($(stat -c %s "$corpus/empty.zip") bytes)" 0 empty.zip "e0*"
fi
