#!/bin/sh
# The library must hold no fused multiply-add: every copy of a kernel rounds
# each product before its sum, so that all copies give the baseline's bits.
# The copies for AVX-512 run only where the processor has it; this test
# catches a fused product on any x86-64 machine.
#   sh no_fused_products.sh <library>
lib=$1
found=$(objdump -d --no-show-raw-insn "$lib" | grep -E '\svfn?m(add|sub)' | head -n 5)
if [ -n "$found" ]; then
    echo "fused multiply-adds in $lib:"
    echo "$found"
    exit 1
fi
echo "no fused multiply-add in $lib"
