#!/bin/sh
# Runs every fuzz target in BUILD for SECONDS from its seed corpus and fails
# on the first crash, hang, leak or sanitizer report.
#   sh fuzz/smoke.sh <build dir> <seconds>
build=${1:?build dir}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
# A small quarantine keeps the resident size of long runs low; the targets'
# own leak watch and LeakSanitizer both stay on.
ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64:detect_leaks=1}
export ASAN_OPTIONS
status=0
ran=0
for f in "$build"/fuzz_*; do
    [ -x "$f" ] && [ -f "$f" ] || continue
    name=$(basename "$f")
    corpus="$build/corpus/$name"
    mkdir -p "$corpus" "$build/artifacts"
    log="$build/$name.log"
    "$f" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$name-" "$corpus" "$here/seeds/$name" >"$log" 2>&1
    code=$?
    ran=$((ran + 1))
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
    if [ $code -eq 0 ]; then
        echo "$name: ok, ${execs:-?} executions, coverage ${cov:-?}"
    else
        echo "$name: FAILED (exit $code); log $log"
        grep -E 'ERROR|SUMMARY|leakwatch|deadly signal|Test unit written|timeout|out-of-memory' "$log" | head -n 20
        status=1
    fi
done
if [ $ran -eq 0 ]; then
    echo "no fuzz targets in $build"
    exit 1
fi
exit $status
