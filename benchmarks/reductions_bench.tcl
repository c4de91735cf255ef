# Reductions: sum of a 1000 x 1000 double matrix along axis 0 and along
# axis 1, and std of 1e6 doubles.  Every line is folded strictly in order;
# the folds of many lines run side by side so that both axes are bound by
# memory.  NumPy's times are shown beside ours when python3 has numpy.
#   tclsh reductions_bench.tcl <builddir>
lassign $argv builddir
set auto_path [linsert $auto_path 0 $builddir]
package require ombrix
source [file join [file dirname [info script]] lib timing.tcl]

set m {}
for {set i 0} {$i < 1000} {incr i} {
    set row {}
    for {set j 0} {$j < 1000} {incr j} { lappend row [expr {rand()}] }
    lappend m $row
}
set m [numarray create $m]
set v {}
for {set i 0} {$i < 1000000} {incr i} { lappend v [expr {rand() * 10.0}] }
set v [numarray create $v]

set ours [dict create]
dict set ours "sum axis 0 (1000x1000)" [timeit {numarray sum $m 0} 100]
dict set ours "sum axis 1 (1000x1000)" [timeit {numarray sum $m 1} 100]
dict set ours "std (1e6)" [timeit {numarray std $v} 100]

set np [numpyTimes {
import numpy as np, timeit
np.seterr(all="ignore")
m = np.random.rand(1000, 1000)
v = np.random.rand(1000000) * 10.0
def med(f, n=100):
    ts = sorted(timeit.repeat(f, number=1, repeat=n))
    return ts[len(ts) // 2] * 1e6
print('{sum axis 0 (1000x1000)} %.1f' % med(lambda: m.sum(axis=0)))
print('{sum axis 1 (1000x1000)} %.1f' % med(lambda: m.sum(axis=1)))
print('{std (1e6)} %.1f' % med(lambda: v.std(ddof=1)))
}]

puts [format "%-24s %12s %12s %10s" case "ombrix us" "numpy us" "np/ombrix"]
dict for {name us} $ours {
    if {[dict exists $np $name]} {
        set n [dict get $np $name]
        puts [format "%-24s %12.1f %12.1f %9.2fx" $name $us $n [expr {$n / $us}]]
    } else {
        puts [format "%-24s %12.1f %12s %10s" $name $us - -]
    }
}
