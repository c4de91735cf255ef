# sin, sqrt and abs of 1e6 doubles (and sin of 1e6 complex numbers).  The
# real functions are the standard math library's, called once per element;
# NumPy's times are shown beside ours when python3 has numpy (for reference
# only: NumPy uses its own vectorised kernels).
#   tclsh elementary_bench.tcl <builddir>
lassign $argv builddir
set auto_path [linsert $auto_path 0 $builddir]
package require ombrix
source [file join [file dirname [info script]] lib timing.tcl]

set v {}
for {set i 0} {$i < 1000000} {incr i} { lappend v [expr {rand() * 10.0 - 5.0}] }
set v [numarray create $v]
set c [numarray complex $v]

set ours [dict create]
dict set ours "sin (1e6 double)" [timeit {numarray sin $v} 30]
dict set ours "sqrt (1e6 double)" [timeit {numarray sqrt $v} 30]
dict set ours "abs (1e6 double)" [timeit {numarray abs $v} 30]
dict set ours "sin (1e6 complex)" [timeit {numarray sin $c} 10]

set np [numpyTimes {
import numpy as np, timeit
np.seterr(all="ignore")
v = np.random.rand(1000000) * 10.0 - 5.0
c = v.astype(complex)
def med(f, n=30):
    ts = sorted(timeit.repeat(f, number=1, repeat=n))
    return ts[len(ts) // 2] * 1e6
print('{sin (1e6 double)} %.1f' % med(lambda: np.sin(v)))
print('{sqrt (1e6 double)} %.1f' % med(lambda: np.sqrt(v)))
print('{abs (1e6 double)} %.1f' % med(lambda: np.abs(v)))
print('{sin (1e6 complex)} %.1f' % med(lambda: np.sin(c), 10))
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
