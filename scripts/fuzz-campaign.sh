#!/usr/bin/env bash
# A fuzz campaign: builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), runs each for the given minutes, one at a time, from the seeds
# under tests/fuzz/seeds and the fault samples under tests/rar/samples, and prints a Markdown
# table of runs, coverage, findings (crashes, leaks, timeouts, running out of memory) and slow
# units (inputs over libFuzzer's 10 s report limit). A finding stops libFuzzer; the target is
# started again on its grown corpus until its minutes are spent, so one fault does not end the
# campaign.
#
#   bash scripts/fuzz-campaign.sh [MINUTES] [BUILD-FOLDER] [TARGET...]
#
# Corpora grow in BUILD-FOLDER/campaign/corpus/TARGET, findings land in
# BUILD-FOLDER/campaign/findings/TARGET, libFuzzer's output in BUILD-FOLDER/campaign/logs. A
# finding is kept as a sample under tests/ with a test named after the fault.
set -euo pipefail

minutes=${1:-10}
build=${2:-build-fuzz}
shift $(($# < 2 ? $# : 2))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_read_rar_archive fuzz_decrypt_rar_volumes fuzz_join_volumes
             fuzz_unpack_rar_worker fuzz_unpack_zip_worker)
fi
root=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTARNWICK_HEADLESS_ONLY=ON -DTARNWICK_FUZZ=ON >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}" >/dev/null

# Per target: seed folders and libFuzzer options. The RAR worker's stall limit is 30 s and
# libarchive asks for huge buffers on some damaged headers (it copes when refused), hence its
# longer timeout and the allocator returning null; key derivation may take a few seconds.
seeds_of() {
    case $1 in
        # a sample of a header reader fault would stop the reader's target at once until fixed
        fuzz_read_rar_archive) echo "$root/tests/fuzz/seeds/rar" ;;
        fuzz_join_volumes) echo "$root/tests/fuzz/seeds/join" ;;
        fuzz_unpack_zip_worker) echo "$root/tests/fuzz/seeds/zip" ;;
        *) echo "$root/tests/fuzz/seeds/rar $root/tests/rar/samples" ;;
    esac
}
options_of() {
    case $1 in
        fuzz_unpack_rar_worker) echo "-timeout=40 -malloc_limit_mb=4096" ;;
        fuzz_decrypt_rar_volumes) echo "-timeout=40" ;;
        *) echo "-timeout=10" ;;
    esac
}

campaign=$build/campaign
printf '| Target | Minutes | Runs | Coverage (edges) | Features | Findings | Slow units |\n'
printf '|---|---|---|---|---|---|---|\n'
for target in "${targets[@]}"; do
    corpus=$campaign/corpus/$target
    findings=$campaign/findings/$target
    log=$campaign/logs/$target.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    : >"$log"
    deadline=$((SECONDS + minutes * 60))
    runs=0
    # shellcheck disable=SC2046 # the seed folders and options are words
    while [ $((deadline - SECONDS)) -gt 5 ]; do
        ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            "$build/tests/fuzz/$target" -max_total_time=$((deadline - SECONDS)) \
            -print_final_stats=1 -artifact_prefix="$findings/" $(options_of "$target") \
            "$corpus" $(seeds_of "$target") >"$log.run" 2>&1 || true
        last=$(grep -o 'number_of_executed_units: *[0-9]*' "$log.run" | grep -o '[0-9]*$' || true)
        runs=$((runs + ${last:-0}))
        cat "$log.run" >>"$log"
    done
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
    rm -f "$log.run"
    found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    slow=$(find "$findings" -type f -name 'slow-unit-*' | wc -l)
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$target" "$minutes" "$runs" "${cov:-0}" \
        "${ft:-0}" "$found" "$slow"
done
