#!/usr/bin/env bash
# Times two builds of tarnwick-bench against each other on one RAR archive or set: they take turns
# run by run, each on a fresh copy of the volumes, so both meet the same load. Prints the median
# wall time and processor time (user + system of the job and its engine host) of each, and the
# most disk space a run took beyond its volumes (sampled every 20 ms with df).
# $TARNWICK_BENCH_MODE picks the bench mode (default unpack-rar); the modes read their own
# settings ($TARNWICK_BENCH_PASSWORD, $TARNWICK_BENCH_ENGINE).
#
# usage: bench/compare_builds_rar.sh RUNS BENCH_BEFORE BENCH_AFTER FOLDER FIRST VOLUME...
set -euo pipefail
runs=$1 folder=$4 first=$5
builds=("$2" "$3")
mode=${TARNWICK_BENCH_MODE:-unpack-rar}
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for volume in "$@"; do cp "$folder/$volume" "$work/"; done

# run BUILD: one timed run on a fresh copy; appends its times and its peak disk use.
run() {
  local b=$1 before sample most=0
  rm -rf "$work/run" && mkdir "$work/run" && cp "$work"/*.rar "$work/run/"
  before=$(df --output=used -B1 "$work" | tail -1)
  /usr/bin/time -f "%e %U %S" -a -o "$work/times$b" "${builds[$b]}" "$mode" "$work/run/$first" \
    >/dev/null 2>&1 &
  local pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sample=$(df --output=used -B1 "$work" | tail -1)
    ((sample - before > most)) && most=$((sample - before))
    sleep 0.02
  done
  wait "$pid" || true
  echo "$most" >>"$work/disk$b"
}

for _ in $(seq "$runs"); do
  for b in 0 1; do run "$b"; done
done
for b in 0 1; do
  python3 - "${builds[$b]}" "$work/times$b" "$work/disk$b" <<'PY'
import statistics, sys
rows = [[float(x) for x in line.split()] for line in open(sys.argv[2])]
wall = statistics.median(r[0] for r in rows)
cpu = statistics.median(r[1] + r[2] for r in rows)
disk = max(int(line) for line in open(sys.argv[3])) / 1048576
print(f"{sys.argv[1]}: {len(rows)} runs, median wall {wall:.3f} s, median CPU {cpu:.3f} s, "
      f"most disk beyond the volumes {disk:.0f} MiB")
PY
done
