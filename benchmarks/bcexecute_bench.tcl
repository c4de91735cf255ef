# bcexecute of (a + b) * c over three 1e6 double vectors against "+" then
# ".*" on the same data: one pass and one result array instead of two of
# each.  NumPy's (a + b) * c is shown beside when python3 has numpy.
#   tclsh bcexecute_bench.tcl <builddir>
lassign $argv builddir
set auto_path [linsert $auto_path 0 $builddir]
package require ombrix
source [file join [file dirname [info script]] lib timing.tcl]

proc randomVector {n} {
    set v {}
    for {set i 0} {$i < $n} {incr i} { lappend v [expr {rand()}] }
    numarray create $v
}

set n 1000000
set a [randomVector $n]
set b [randomVector $n]
set c [randomVector $n]
# r4 = r1 + r2; r0 = r4 * r3
set code [binary format c* {1 4 1 2  3 0 4 3}]
if {[numarray bcexecute $code {} $a $b $c] ne [numarray .* [numarray + $a $b] $c]} {
    error "fused and separate results differ"
}

set ours [dict create]
dict set ours "bcexecute (a+b)*c" [timeit {numarray bcexecute $code {} $a $b $c} 50]
dict set ours "+ then .*" [timeit {numarray .* [numarray + $a $b] $c} 50]
dict set ours "+ alone" [timeit {numarray + $a $b} 50]

set np [numpyTimes {
import numpy as np, timeit
np.seterr(all="ignore")
a, b, c = (np.random.rand(1000000) for _ in range(3))
def med(f, n=50):
    ts = sorted(timeit.repeat(f, number=1, repeat=n))
    return ts[len(ts) // 2] * 1e6
print('{numpy (a+b)*c} %.1f' % med(lambda: (a + b) * c))
}]

set base [dict get $ours "+ then .*"]
puts [format "%-24s %12s %14s" case "us/call" "vs + then .*"]
dict for {name us} [dict merge $ours $np] {
    puts [format "%-24s %12.1f %13.2fx" $name $us [expr {double($us) / $base}]]
}
