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

# Median and best of `samples` runs of `time $script $iters`, in ns per call;
# the script runs at the given level (the top level, or 1 for the caller).
proc measure {script iters {samples 15} {level #0}} {
    uplevel $level $script		;# warm up
    set t {}
    for {set s 0} {$s < $samples} {incr s} {
	lappend t [expr {[lindex [uplevel $level [list time $script $iters]] 0] * 1000.0}]
    }
    set t [lsort -real $t]
    list [lindex $t [expr {[llength $t] / 2}]] [lindex $t 0]
}
proc perElement {stat n} {lmap x $stat {expr {$x / $n}}}

# The same in a procedure, where the operands are local variables, as in
# most scripts.  At the top level every $name is a hash lookup in the
# global namespace, which for the 10-element call costs about as much as
# the command itself.
proc measureLocal {a b iters} {
    measure {numarray + $a $b} $iters 15 1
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

# One case of ours: {median best} in ns per element.
proc measureOurs {name} {
    global N
    switch -- $name {
	add_double_10		{return [perElement [measure {numarray + $a10 $b10} 20000] 10]}
	add_double_1000		{return [perElement [measure {numarray + $a1000 $b1000} 2000] 1000]}
	add_double_1000000	{return [perElement [measure {numarray + $a1000000 $b1000000} 5] $N]}
	add_double_10_local	{return [perElement [measureLocal $::a10 $::b10 20000] 10]}
	text_read_doubles_1000000 - text_write_doubles_1000000 {
	    set proc [expr {$name eq "text_read_doubles_1000000" ? "readFresh" : "writeFresh"}]
	    set t [lsort -real [lmap i {1 2 3 4 5 6 7} {$proc}]]
	    return [list [expr {[lindex $t 3] * 1000.0 / $N}] [expr {[lindex $t 0] * 1000.0 / $N}]]
	}
    }
    if {$name eq "pluseq_scalar_1000000"} {
	# Both sides take a fresh copy of a before the in-place cases: memory
	# the allocator recycles from earlier cases may lack the huge pages a
	# fresh block gets, which moves these two cases by up to 20%.
	set ::x [numarray + $::a 0.0]
    }
    return [perElement [measure [dict get $::scripts $name] 5] $N]
}
set scripts {
    scale_double_1000000	{numarray .* $a 2.5}
    add_int_1000000		{numarray + $ia $ib}
    mul_complex_1000000		{numarray .* $ca $cb}
    add_reversed_1000000	{numarray + $a $rb}
    pluseq_scalar_1000000	{numarray += x 1.0}
    pluseq_array_1000000	{numarray += x $b}
    plus_array_1000000		{numarray + $x $b}
    fastadd_1000000		{numarray fastadd x $b}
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

# NumPy runs in a process of its own that stays up for the whole run and
# times one case whenever it reads the case's name, so that both sides of a
# case are measured within a second of each other.
set python [expr {[file executable /usr/bin/python3] ? "/usr/bin/python3" : "python3"}]
set numpyScript {
import sys, time
try:
    import numpy as np
except ImportError:
    print("none", flush=True)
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
v = {n: (np.full(n, 1.25), np.full(n, 2.5)) for n in (10, 1000, N)}
a, b = v[N]
ia = np.full(N, 7, dtype=np.int32); ib = np.full(N, 9, dtype=np.int32)
ca = np.full(N, 1.5-2.0j); cb = np.full(N, 0.25+3.0j)
rb = b[::-1]
x = a.copy()
def fresh():
    global x
    x = a.copy()
cases = {
    "add_double_10": lambda: measure(lambda: v[10][0] + v[10][1], 10, 20000),
    "add_double_1000": lambda: measure(lambda: v[1000][0] + v[1000][1], 1000, 2000),
    "add_double_1000000": lambda: measure(lambda: a + b, N, 5),
    "add_double_10_local": lambda: measureLocal(np.full(10, 1.25), np.full(10, 2.5), 10, 20000),
    "scale_double_1000000": lambda: measure(lambda: a * 2.5, N, 5),
    "add_int_1000000": lambda: measure(lambda: ia + ib, N, 5),
    "mul_complex_1000000": lambda: measure(lambda: ca * cb, N, 5),
    "add_reversed_1000000": lambda: measure(lambda: a + rb, N, 5),
    "pluseq_scalar_1000000": lambda: (fresh(), measure(lambda: x.__iadd__(1.0), N, 5))[1],
    "pluseq_array_1000000": lambda: measure(lambda: x.__iadd__(b), N, 5),
    "plus_array_1000000": lambda: measure(lambda: x + b, N, 5),
}
print("ready", flush=True)
for line in sys.stdin:
    name = line.strip()
    if name in cases:
        print("%.4f %.4f" % cases[name](), flush=True)
    else:
        print("-", flush=True)
}
set numpyChan ""
if {![catch {open |[list $python -c $numpyScript] r+} chan]} {
    fconfigure $chan -buffering line
    if {[gets $chan] eq "ready"} {set numpyChan $chan} else {catch {close $chan}}
}
proc measureNumpy {name} {
    if {$::numpyChan eq ""} {return ""}
    puts $::numpyChan $name
    set line [gets $::numpyChan]
    expr {[llength $line] == 2 ? $line : ""}
}

# The machines are shared and their speed drifts within minutes: each case
# is timed on both sides back to back, the side going first alternating
# from round to round, and each figure is the median over the rounds of the
# medians (the best of the bests).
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
set caseNames {
    add_double_10 add_double_10_local add_double_1000 add_double_1000000
    scale_double_1000000 add_int_1000000 mul_complex_1000000 add_reversed_1000000
    pluseq_scalar_1000000 pluseq_array_1000000 plus_array_1000000 fastadd_1000000
    text_read_doubles_1000000 text_write_doubles_1000000
}
set roundsOurs {}
set roundsFloor {}
set roundsNumpy {}
for {set round 0} {$round < 3} {incr round} {
    set o [dict create]
    set p [dict create]
    foreach name $caseNames {
	if {$round % 2} {set np [measureNumpy $name]}
	dict set o $name [measureOurs $name]
	if {!($round % 2)} {set np [measureNumpy $name]}
	if {$np ne ""} {dict set p $name $np}
    }
    lappend roundsOurs $o
    if {[dict size $p]} {lappend roundsNumpy $p}
    set f [measureFloor]
    if {[dict size $f]} {lappend roundsFloor $f}
}
if {$numpyChan ne ""} {catch {close $numpyChan}}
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
