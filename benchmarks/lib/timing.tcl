# Timing helpers shared by the Tcl benchmarks (sourced, not run on its own).

proc median {xs} { lindex [lsort -real $xs] [expr {[llength $xs] / 2}] }

# Microseconds per call, median of single-call timings.
proc timeit {script reps} {
    set ts {}
    for {set i 0} {$i < $reps} {incr i} {
        lappend ts [lindex [uplevel 1 [list time $script]] 0]
    }
    median $ts
}

# What a python3 script with numpy prints, or empty without numpy.
proc numpyTimes {script} {
    foreach py {python3 /usr/bin/python3} {
        if {[catch {exec $py -c "import numpy"}]} continue
        if {[catch {exec -ignorestderr $py -c $script} out]} { return {} }
        return $out
    }
    return {}
}
