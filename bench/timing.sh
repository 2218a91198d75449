# Shared by the comparison scripts: timed runs under /usr/bin/time -v and one Markdown table row.
# Expects $work (a scratch folder) and $runs to be set by the script that sources it.

# Prints "seconds peak-KiB" for one command.
timed() {
    /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>&1
    awk -F': ' '
        /Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i] }
        /Maximum resident set size/ { m = $2 }
        END { print s, m }' "$work/time.txt"
}

# row LABEL CONTENT_BYTES CLEAN_COMMAND -- COMMAND...: the median of RUNS runs, each after CLEAN.
row() {
    local label=$1 bytes=$2 clean=$3
    shift 4
    local results=()
    for ((i = 0; i < runs; i++)); do
        eval "$clean"
        sync
        results+=("$(timed "$@")")
    done
    printf '%s\n' "${results[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p" |
        awk -v label="$label" -v bytes="$bytes" '{
            printf "| %s | %.2f | %.1f | %d |\n", label, $1, bytes / 1048576 / $1, $2 / 1024 }'
}
