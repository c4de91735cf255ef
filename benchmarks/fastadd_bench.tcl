# fastadd on a private dense double array of 1e6 elements, next to "+"
# (a fresh result each call) and "+=" on the same arrays.  fastadd works in
# the variable's own buffer, so it should run at memory speed.
#   tclsh fastadd_bench.tcl <builddir>
lassign $argv builddir
set auto_path [linsert $auto_path 0 $builddir]
package require ombrix
source [file join [file dirname [info script]] lib timing.tcl]

set n 1000000
set reps 200

proc run {n reps} {
    set a [numarray constfill 1.0 $n]
    set b [numarray constfill 0.5 $n]
    numarray fastadd a $b
    set rows {}
    lappend rows fastadd [timeit {numarray fastadd a $b} $reps]
    if {[dict get [numarray info $a] refcount] != 1} {
        error "fastadd target is no longer private"
    }
    set have [namespace ensemble configure ::numarray -map]
    if {[dict exists $have +]} {
        lappend rows + [timeit {set c [numarray + $a $b]} $reps]
        unset -nocomplain c
    }
    if {[dict exists $have +=]} {
        lappend rows += [timeit {numarray += a $b} $reps]
    }
    lappend rows fastcopy [timeit {numarray fastcopy a $b} $reps]
    return $rows
}

set rows [run $n $reps]
set base [dict get $rows fastadd]
puts [format "%-10s %12s %10s %12s" command "us/call" "ns/elem" "vs fastadd"]
foreach {name us} $rows {
    puts [format "%-10s %12.1f %10.3f %11.2fx" $name $us [expr {1000.0 * $us / $n}] \
        [expr {double($us) / $base}]]
}
