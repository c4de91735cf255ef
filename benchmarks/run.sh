#!/bin/sh
# Runs every benchmark: the compiled programs bench_* in the build directory
# and the Tcl scripts beside this file.  Each prints its own table.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${OMBRIX_BUILD_DIR:?set OMBRIX_BUILD_DIR to the build directory}
found=0
for b in "$build"/bench_*; do
    [ -x "$b" ] || continue
    found=1
    echo "== $(basename "$b")"
    "$b"
done
for s in "$here"/*.tcl; do
    [ -f "$s" ] || continue
    found=1
    echo "== $(basename "$s")"
    ${TCLSH:-tclsh} "$s" "$build"
done
[ "$found" = 1 ] || echo "no benchmarks yet"
