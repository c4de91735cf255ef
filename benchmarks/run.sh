#!/bin/sh
# Runs every benchmark: the compiled programs bench_* in the build directory
# and the Tcl scripts beside this file.  Each prints its own table.
#
# The whole set runs once for each instruction set the processor offers,
# lowest first, with OMBRIX_ISA naming it, so that every kernel is measured
# in each of its variants; with OMBRIX_ISA already set, only under that one.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${OMBRIX_BUILD_DIR:?set OMBRIX_BUILD_DIR to the build directory}
probe="$build/isa_probe"
[ -x "$probe" ] || { echo "missing $probe: build the target benchmarks" >&2; exit 1; }
offered=$("$probe" offered)
variants=${OMBRIX_ISA:-$offered}
found=0
for v in $variants; do
    OMBRIX_ISA=$v
    export OMBRIX_ISA
    isa=$("$probe")
    echo "#### instruction set $isa (OMBRIX_ISA=$v; this processor offers: $offered)"
    for b in "$build"/bench_*; do
        [ -x "$b" ] || continue
        found=1
        echo "== $(basename "$b") [$isa]"
        "$b"
    done
    for s in "$here"/*.tcl; do
        [ -f "$s" ] || continue
        found=1
        echo "== $(basename "$s") [$isa]"
        ${TCLSH:-tclsh} "$s" "$build"
    done
done
[ "$found" = 1 ] || echo "no benchmarks yet"
