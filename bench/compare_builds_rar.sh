#!/usr/bin/env bash
# Times two builds of tarnwick-bench against each other on one RAR fixture: they take turns run by
# run, each on a fresh copy of the volumes, so both meet the same load. Prints the median wall
# time and processor time (user + system of the job and its engine host) of each.
#
# usage: bench/compare_builds_rar.sh RUNS BENCH_BEFORE BENCH_AFTER FIXTURES_FOLDER FIRST VOLUME...
set -euo pipefail
runs=$1 fixtures=$4 first=$5
builds=("$2" "$3")
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for volume in "$@"; do cp "$fixtures/$volume" "$work/"; done
for _ in $(seq "$runs"); do
  for b in 0 1; do
    rm -rf "$work/run" && mkdir "$work/run" && cp "$work"/*.rar "$work/run/"
    /usr/bin/time -f "%e %U %S" -a -o "$work/times$b" "${builds[$b]}" unpack-rar "$work/run/$first" \
      >/dev/null 2>&1
  done
done
for b in 0 1; do
  python3 - "${builds[$b]}" "$work/times$b" <<'PY'
import statistics, sys
rows = [[float(x) for x in line.split()] for line in open(sys.argv[2])]
wall = statistics.median(r[0] for r in rows)
cpu = statistics.median(r[1] + r[2] for r in rows)
print(f"{sys.argv[1]}: {len(rows)} runs, median wall {wall:.3f} s, median CPU {cpu:.3f} s")
PY
done
