# Element-wise operators, in-place assignment and the text form, timed in
# process, next to a plain C loop (bench_binops_floor) and, when Debian's
# python3-numpy is installed, NumPy doing the same thing in the same run.
#
#   tclsh binops_bench.tcl <builddir>
#
# Every figure is the median (and best) of many repetitions, in ns per
# element, or in microseconds per call for the 10-element case.

lassign $argv builddir
if {$builddir eq ""} {
    puts stderr "usage: tclsh binops_bench.tcl <builddir>"
    exit 1
}
set auto_path [linsert $auto_path 0 [file normalize $builddir]]
package require ombrix

set N 1000000

# Median and best of `samples` runs of `time $script $iters`, in ns per call.
proc measure {script iters {samples 15}} {
    uplevel #0 $script		;# warm up
    set t {}
    for {set s 0} {$s < $samples} {incr s} {
	lappend t [expr {[lindex [uplevel #0 [list time $script $iters]] 0] * 1000.0}]
    }
    set t [lsort -real $t]
    list [lindex $t [expr {[llength $t] / 2}]] [lindex $t 0]
}
proc perElement {stat n} {lmap x $stat {expr {$x / $n}}}

# The same in a procedure, where the operands are local variables, as in
# most scripts.  At the top level every $name is a hash lookup in the
# global namespace, which for the 10-element call costs about as much as
# the command itself.
proc measureLocal {a b iters {samples 15}} {
    numarray + $a $b
    set t {}
    for {set s 0} {$s < $samples} {incr s} {
	lappend t [expr {[lindex [time {numarray + $a $b} $iters] 0] * 1000.0}]
    }
    set t [lsort -real $t]
    list [lindex $t [expr {[llength $t] / 2}]] [lindex $t 0]
}

# --- The package -------------------------------------------------------------

foreach n {10 1000 1000000} {
    set a$n [numarray + [numarray constfill 1.25 $n] 0.0]
    set b$n [numarray + [numarray constfill 2.5 $n] 0.0]
}
set a $a1000000
set b $b1000000
set ia [numarray + [lrepeat $N 7] 0]
set ib [numarray + [lrepeat $N 9] 0]
set ca [numarray + [numarray constfill 1.5 $N] 0.0-2.0i]
set cb [numarray + [numarray constfill 0.25 $N] 0.0+3.0i]
set rb [numarray slice $b {{0 -1 -1}}]
set x [numarray + $a 0.0]
set words {}
for {set i 0} {$i < $N} {incr i} {lappend words [expr {0.001 * $i + 0.1}]}
set text " [join $words]"
unset words

proc readFresh {} {
    # A new string object each time; the copy itself is a few ms.
    set s [string range $::text 1 end]
    set t0 [clock microseconds]
    numarray dimensions $s
    expr {[clock microseconds] - $t0}
}
proc writeFresh {} {
    set r [numarray + $::a 0.0]
    set t0 [clock microseconds]
    string length $r
    expr {[clock microseconds] - $t0}
}

proc measureOurs {} {
    global N
    set ours [dict create]
    foreach n {10 1000 1000000} {
	set iters [expr {$n == 10 ? 20000 : $n == 1000 ? 2000 : 5}]
	dict set ours add_double_$n [perElement [measure "numarray + \$a$n \$b$n" $iters] $n]
    }
    dict set ours add_double_10_local [perElement [measureLocal $::a10 $::b10 20000] 10]
    foreach {name script} {
	scale_double_1000000	{numarray .* $a 2.5}
	add_int_1000000		{numarray + $ia $ib}
	mul_complex_1000000	{numarray .* $ca $cb}
	add_reversed_1000000	{numarray + $a $rb}
	pluseq_scalar_1000000	{numarray += x 1.0}
	pluseq_array_1000000	{numarray += x $b}
	plus_array_1000000	{numarray + $x $b}
	fastadd_1000000		{numarray fastadd x $b}
    } {
	dict set ours $name [perElement [measure $script 5] $N]
    }
    foreach {name proc} {text_read_doubles_1000000 readFresh text_write_doubles_1000000 writeFresh} {
	set t [lsort -real [lmap i {1 2 3 4 5 6 7} {$proc}]]
	dict set ours $name [list [expr {[lindex $t 3] * 1000.0 / $N}] [expr {[lindex $t 0] * 1000.0 / $N}]]
    }
    return $ours
}

# --- References ----------------------------------------------------------------

proc measureFloor {} {
    set floor [dict create]
    set program [file join $::builddir bench_binops_floor]
    if {[file executable $program]} {
	foreach line [split [string trim [exec $program -raw]] \n] {
	    dict set floor [lindex $line 0] [lrange $line 1 2]
	}
    }
    return $floor
}

set python [expr {[file executable /usr/bin/python3] ? "/usr/bin/python3" : "python3"}]
set numpyScript {
import sys, time
try:
    import numpy as np
except ImportError:
    sys.exit(0)
def measure(fn, n, iters, samples=15):
    fn()
    t = []
    for s in range(samples):
        t0 = time.perf_counter_ns()
        for i in range(iters):
            fn()
        t.append((time.perf_counter_ns() - t0) / iters / n)
    t.sort()
    return t[len(t) // 2], t[0]
def measureLocal(a, b, n, iters, samples=15):
    a + b
    t = []
    for s in range(samples):
        t0 = time.perf_counter_ns()
        for i in range(iters):
            a + b
        t.append((time.perf_counter_ns() - t0) / iters / n)
    t.sort()
    return t[len(t) // 2], t[0]
N = 1000000
out = {}
for n in (10, 1000, N):
    a = np.full(n, 1.25); b = np.full(n, 2.5)
    iters = 20000 if n == 10 else 2000 if n == 1000 else 5
    out["add_double_%d" % n] = measure(lambda: a + b, n, iters)
out["add_double_10_local"] = measureLocal(np.full(10, 1.25), np.full(10, 2.5), 10, 20000)
a = np.full(N, 1.25); b = np.full(N, 2.5)
out["scale_double_1000000"] = measure(lambda: a * 2.5, N, 5)
ia = np.full(N, 7, dtype=np.int32); ib = np.full(N, 9, dtype=np.int32)
out["add_int_1000000"] = measure(lambda: ia + ib, N, 5)
ca = np.full(N, 1.5-2.0j); cb = np.full(N, 0.25+3.0j)
out["mul_complex_1000000"] = measure(lambda: ca * cb, N, 5)
rb = b[::-1]
out["add_reversed_1000000"] = measure(lambda: a + rb, N, 5)
x = a.copy()
out["pluseq_scalar_1000000"] = measure(lambda: x.__iadd__(1.0), N, 5)
out["pluseq_array_1000000"] = measure(lambda: x.__iadd__(b), N, 5)
out["plus_array_1000000"] = measure(lambda: x + b, N, 5)
for k, v in out.items():
    print(k, "%.4f %.4f" % v)
}
proc measureNumpy {} {
    set numpy [dict create]
    if {![catch {exec $::python -c $::numpyScript} result]} {
	foreach line [split [string trim $result] \n] {
	    if {[llength $line] == 3} {dict set numpy [lindex $line 0] [lrange $line 1 2]}
	}
    }
    return $numpy
}

# The machines are shared: the three sides take turns, round after round,
# and each figure is the median over the rounds of the medians (the best of
# the bests).
proc combine {rounds} {
    set out [dict create]
    if {![llength $rounds]} {return $out}
    foreach key [dict keys [lindex $rounds 0]] {
	set med [lsort -real [lmap r $rounds {lindex [dict get $r $key] 0}]]
	set best [lsort -real [lmap r $rounds {lindex [dict get $r $key] 1}]]
	dict set out $key [list [lindex $med [expr {[llength $med] / 2}]] [lindex $best 0]]
    }
    return $out
}
set roundsOurs {}
set roundsFloor {}
set roundsNumpy {}
for {set round 0} {$round < 3} {incr round} {
    lappend roundsOurs [measureOurs]
    set f [measureFloor]
    if {[dict size $f]} {lappend roundsFloor $f}
    set p [measureNumpy]
    if {[dict size $p]} {lappend roundsNumpy $p}
}
set ours [combine $roundsOurs]
set floor [combine $roundsFloor]
set numpy [combine $roundsNumpy]

# --- Table -------------------------------------------------------------------

proc fmt {stat unit} {
    if {$stat eq ""} {return [format %21s -]}
    lassign $stat med best
    if {$unit eq "us"} {
	return [format "%9.3f us %6.3f us" [expr {$med / 1000.0}] [expr {$best / 1000.0}]]
    }
    format "%9.3f ns %6.3f ns" $med $best
}
# Ratio of the medians, and in parentheses of the bests.
proc ratio {ours other} {
    if {$other eq ""} {return [format %12s -]}
    format "%5.2f (%4.2f)" [expr {[lindex $ours 0] / [lindex $other 0]}] \
	[expr {[lindex $ours 1] / [lindex $other 1]}]
}

set cases {
    add_double_10		"c = a + b, 10 doubles (top level)"
    add_double_10_local		"c = a + b, 10 doubles (in a proc)"
    add_double_1000		"c = a + b, 1e3 doubles"
    add_double_1000000		"c = a + b, 1e6 doubles"
    scale_double_1000000	"c = a .* 2.5, 1e6 doubles"
    add_int_1000000		"c = a + b, 1e6 ints"
    mul_complex_1000000		"c = a .* b, 1e6 complex"
    add_reversed_1000000	"c = a + b(reversed view), 1e6"
    pluseq_scalar_1000000	"x += 1.0, 1e6 doubles"
    pluseq_array_1000000	"x += b, 1e6 doubles"
    plus_array_1000000		"x + b (allocates), 1e6"
    fastadd_1000000		"fastadd x b, 1e6 doubles"
    text_read_doubles_1000000	"read 1e6 doubles from text"
    text_write_doubles_1000000	"write 1e6 doubles as text"
}
puts [format "%-34s %-22s %-22s %-22s %12s %12s" case "ombrix median, best" "plain C / Tcl" NumPy \
	"ombrix/C,Tcl" ombrix/NumPy]
foreach {key label} $cases {
    set unit [expr {$key in {add_double_10 add_double_10_local} ? "us" : "ns"}]
    set scale [expr {$unit eq "us" ? 10 : 1}]
    set o [lmap v [dict get $ours $key] {expr {$v * $scale}}]
    set fkey [string map {text_ tcl_} $key]
    set f [expr {[dict exists $floor $fkey] ? [lmap v [dict get $floor $fkey] {expr {$v * $scale}}] : ""}]
    set p [expr {[dict exists $numpy $key] ? [lmap v [dict get $numpy $key] {expr {$v * $scale}}] : ""}]
    puts [format "%-34s %s %s %s %s %s" $label [fmt $o $unit] [fmt $f $unit] [fmt $p $unit] \
	[ratio $o $f] [ratio $o $p]]
}
set dense [lindex [dict get $ours add_double_1000000] 0]
set rev [lindex [dict get $ours add_reversed_1000000] 0]
set revBest [lindex [dict get $ours add_reversed_1000000] 1]
set denseBest [lindex [dict get $ours add_double_1000000] 1]
puts [format "reversed view / dense twin: %.2f (%.2f)" [expr {$rev / $dense}] [expr {$revBest / $denseBest}]]
if {![dict size $numpy]} {puts "(NumPy not found: python3-numpy is not installed)"}
if {![dict size $floor]} {puts "(bench_binops_floor not built: run 'make bench')"}
