#!/usr/bin/env bash
# A fuzz campaign: builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer), runs each for the given minutes, one at a time, from the seeds
# under tests/fuzz/seeds, the fault samples under tests/ and the shared fixtures, and prints a
# Markdown table of runs, restarts, coverage, findings (crashes, leaks, timeouts, running out of
# memory, an exit() inside a library) and slow units (inputs over libFuzzer's 10 s report limit).
# A finding stops libFuzzer; the target is started again on its grown corpus until its minutes
# are spent, so one fault does not end the campaign, and a starting input that stops it is set
# aside as a finding. The script fails when a target ends with no coverage or restarts more than
# a few times: such a target did not fuzz, whatever its run count says.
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

# Per target: where its starting inputs come from, and libFuzzer's options. The RAR worker's
# stall limit is 30 s and libarchive asks for huge buffers on some damaged headers (it copes when
# refused), hence its longer timeout and the allocator returning null; key derivation may take a
# few seconds. The shared fixtures beside the checkout (RAR archives made by RAR, and inputs
# found by earlier campaigns) join the checked-in seeds and samples when they are there.
shared=$root/../shared/fixtures
seeds_of() {
    case $1 in
        fuzz_join_volumes) echo "$root/tests/fuzz/seeds/join" ;;
        fuzz_unpack_zip_worker)
            echo "$root/tests/fuzz/seeds/zip $root/tests/samples/found/*.zip $shared/found/*.zip" ;;
        *) echo "$root/tests/fuzz/seeds/rar $root/tests/rar/samples $root/tests/samples/found/*.rar" \
                "$shared/rar/*.rar $shared/found/*.rar" ;;
    esac
}
options_of() {
    case $1 in
        fuzz_unpack_rar_worker) echo "-timeout=40 -malloc_limit_mb=4096" ;;
        fuzz_decrypt_rar_volumes) echo "-timeout=40" ;;
        *) echo "-timeout=10" ;;
    esac
}

# Copies a target's starting inputs into one folder, leaving out those over 1 MiB (a seed that
# large slows every mutation of it; the 8 GiB ZIP found earlier is one).
stage_seeds() {
    local into=$1 item
    rm -rf "$into"
    mkdir -p "$into"
    # shellcheck disable=SC2046 # the seed list is words and patterns
    for item in $(seeds_of "$2"); do
        [ -e "$item" ] || continue
        find "$item" -type f -size -1025k -exec cp -t "$into" {} +
    done
}

# An input that ends the fuzz process (a crash, a library's exit(), a timeout) is written as a
# finding named after its SHA-1. A starting input that does so would end every restart at once,
# so it is moved out of the staged seeds into the findings; it stays a finding there.
drop_stopping_seeds() {
    local seeds=$1 findings=$2 seed hash kind
    for seed in "$seeds"/*; do
        [ -f "$seed" ] || continue
        hash=$(sha1sum "$seed" | cut -d' ' -f1)
        for kind in crash leak timeout oom; do
            if [ -e "$findings/$kind-$hash" ]; then
                mv "$seed" "$findings/stopping-seed-$(basename "$seed")"
                break
            fi
        done
    done
}

# More restarts than this means the target spends its minutes starting, not fuzzing.
most_restarts=5

campaign=$build/campaign
broken=()
printf '| Target | Minutes | Runs | Restarts | Coverage (edges) | Features | Findings | Slow units |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for target in "${targets[@]}"; do
    corpus=$campaign/corpus/$target
    seeds=$campaign/seeds/$target
    findings=$campaign/findings/$target
    log=$campaign/logs/$target.log
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    stage_seeds "$seeds" "$target"
    : >"$log"
    deadline=$((SECONDS + minutes * 60))
    runs=0
    starts=0
    # shellcheck disable=SC2046 # the options are words
    while [ $((deadline - SECONDS)) -gt 5 ]; do
        starts=$((starts + 1))
        ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 \
        UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
            "$build/tests/fuzz/$target" -max_total_time=$((deadline - SECONDS)) \
            -print_final_stats=1 -artifact_prefix="$findings/" $(options_of "$target") \
            "$corpus" "$seeds" >"$log.run" 2>&1 || true
        last=$(grep -o 'number_of_executed_units: *[0-9]*' "$log.run" | grep -o '[0-9]*$' || true)
        runs=$((runs + ${last:-0}))
        cat "$log.run" >>"$log"
        drop_stopping_seeds "$seeds" "$findings"
    done
    # the most any run reached: a restart that ends while taking in its corpus reports less
    cov=$(grep -o 'cov: [0-9]*' "$log" | grep -o '[0-9]*' | sort -n | tail -1 || true)
    ft=$(grep -o 'ft: [0-9]*' "$log" | grep -o '[0-9]*' | sort -n | tail -1 || true)
    rm -f "$log.run"
    found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
        -o -name 'oom-*' \) | wc -l)
    slow=$(find "$findings" -type f -name 'slow-unit-*' | wc -l)
    restarts=$((starts > 0 ? starts - 1 : 0))
    printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "$target" "$minutes" "$runs" \
        "$restarts" "${cov:-0}" "${ft:-0}" "$found" "$slow"
    if [ "${cov:-0}" -eq 0 ]; then broken+=("$target: no coverage (see $log)"); fi
    if [ "$restarts" -gt "$most_restarts" ]; then
        broken+=("$target: restarted $restarts times (see $log)")
    fi
done

# a target killed by a finding (or a timeout) ran no exit handler; the next start of a target
# removes such scratch folders, and after the last one nothing starts again
for scratch in "${TMPDIR:-/tmp}"/tarnwick-fuzz-*; do
    [ -d "$scratch" ] || continue
    owner=${scratch##*/tarnwick-fuzz-}
    owner=${owner%%-*}
    if ! kill -0 "$owner" 2>/dev/null; then rm -rf "$scratch"; fi
done

if [ ${#broken[@]} -gt 0 ]; then
    printf '\nFAILED: a target did not fuzz for its minutes:\n' >&2
    printf '  %s\n' "${broken[@]}" >&2
    exit 1
fi
