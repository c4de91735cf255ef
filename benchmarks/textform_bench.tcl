# The text form over 1e6 elements: reading random 17-digit doubles and random
# ints from a fresh string (numarray shape of a new copy of the text), and
# writing the text of a computed double array, next to NumPy on the same
# texts (np.array(text.split(), dtype=...) and " ".join(map(repr, a))); "vs
# NumPy" is our time over NumPy's.  Each build is timed in a child tclsh of
# its own; with OMBRIX_BASELINE_BUILD_DIR naming another build of the package
# (of an older commit, say), that build is timed in the same run and the
# table gives the speed-up over it.  Times are medians of single runs.
#   tclsh textform_bench.tcl <builddir>
lassign $argv builddir mode datadir
source [file join [file dirname [info script]] lib timing.tcl]

set n 1000000
set reps 7

if {$mode eq "child"} {
    # The build asked for, before any installed copy of the package.
    set auto_path [linsert $auto_path 0 $builddir]
    package require ombrix
    foreach name {doubles ints} {
        set f [open [file join $datadir $name.txt]]
        set text($name) [read $f]
        close $f
    }
    # The writer alone: each timing asks a new array without a string for its text.
    set a [numarray create $text(doubles)]
    set ts {}
    for {set i 0} {$i < $reps} {incr i} {
        set b [numarray + $a 0.0]
        lappend ts [lindex [time {string bytelength $b}] 0]
        unset b
    }
    # One integer word of 100000 digits, which only Tcl's bignums read: the
    # reader should parse it once, as Tcl's own double() does.
    set big [string repeat 7 100000]
    set times [list \
        readDoubles [timeit {numarray shape [string cat $text(doubles) { }]} $reps] \
        readInts [timeit {numarray shape [string cat $text(ints) { }]} $reps] \
        write [median $ts] \
        bigWord [timeit {numarray shape [string cat $big { }]} 3] \
        bigWordTcl [timeit {expr {double([string cat $big { }])}} 3]]
    puts [list [lindex [info loaded] 0 0] $times]
    exit
}

proc child {build datadir} {
    exec [info nameofexecutable] [info script] $build child $datadir
}

# The same texts for every build and for NumPy.
set datadir [file join [expr {[info exists env(TMPDIR)] ? $env(TMPDIR) : "/tmp"}] textform_bench.[pid]]
file mkdir $datadir
expr {srand(20260601)}
set doubles {}
set ints {}
for {set i 0} {$i < $n} {incr i} {
    lappend doubles [format %.17g [expr {rand()}]]
    lappend ints [expr {int(rand() * 2e9) - 1000000000}]
}
foreach name {doubles ints} {
    set f [open [file join $datadir $name.txt] w]
    puts -nonewline $f [join [set $name] " "]
    close $f
}
unset doubles ints

set builds [list current $builddir]
if {[info exists env(OMBRIX_BASELINE_BUILD_DIR)] && $env(OMBRIX_BASELINE_BUILD_DIR) ne ""} {
    lappend builds baseline $env(OMBRIX_BASELINE_BUILD_DIR)
}
foreach {name dir} $builds {
    lassign [child $dir $datadir] lib($name) times($name)
}
set py [numpyTimes [string map [list @D@ $datadir @R@ $reps] {
import statistics, time
import numpy as np
d = open("@D@/doubles.txt").read()
i = open("@D@/ints.txt").read()
def med(f):
    ts = []
    for _ in range(@R@):
        t0 = time.perf_counter(); f(); ts.append(time.perf_counter() - t0)
    return statistics.median(ts) * 1e6
a = np.array(d.split(), dtype=float)
print(med(lambda: np.array(d.split(), dtype=float)),
      med(lambda: np.array(i.split(), dtype=np.int64)),
      med(lambda: " ".join(map(repr, a))))
}]]
file delete -force $datadir

foreach {name dir} $builds { puts "$name: $lib($name)" }
set head [format "%-34s %10s %8s %9s" case "ms" "ns/elem" "vs NumPy"]
if {[info exists times(baseline)]} { append head [format " %12s %9s" "baseline ms" "speed-up"] }
puts $head
set k 0
foreach {key label} {
    readDoubles "read 1e6 17-digit doubles"
    readInts    "read 1e6 ints"
    write       "write 1e6 doubles"
} {
    set us [dict get $times(current) $key]
    set line [format "%-34s %10.1f %8.1f" $label [expr {$us / 1e3}] [expr {1e3 * $us / $n}]]
    append line [expr {[llength $py] ? [format " %8.2fx" [expr {$us / [lindex $py $k]}]] : [format " %9s" -]}]
    if {[info exists times(baseline)]} {
        set base [dict get $times(baseline) $key]
        append line [format " %12.1f %8.2fx" [expr {$base / 1e3}] [expr {double($base) / $us}]]
    }
    puts $line
    incr k
}
foreach {name dir} $builds {
    puts [format "%s: read one 100000-digit integer %.1f ms, Tcl's double() of it %.1f ms" $name \
        [expr {[dict get $times($name) bigWord] / 1e3}] [expr {[dict get $times($name) bigWordTcl] / 1e3}]]
}
if {[llength $py]} {
    puts [format "NumPy: read doubles %.1f ms, read ints %.1f ms, repr join %.1f ms" \
        {*}[lmap t $py {expr {$t / 1e3}}]]
} else {
    puts "NumPy: not found (python3-numpy)"
}
