# Helpers shared by the tests of the matrix operators and decompositions.
# Sourced by linalg.test and decomp.test, after helpers.tcl.

# The flat element list of an array value.
proc flat {a} {
    set a [numarray create $a]
    set n 1
    foreach d [numarray shape $a] { set n [expr {$n * $d}] }
    set out {}
    if {$n == 0} { return $out }
    foreach idx [indices [numarray shape $a]] {
        lappend out [numarray get $a {*}$idx]
    }
    return $out
}

# Every index tuple of a shape, in row-major order.
proc indices {shape} {
    set result {{}}
    foreach d $shape {
        set next {}
        foreach prefix $result {
            for {set i 0} {$i < $d} {incr i} { lappend next [concat $prefix $i] }
        }
        set result $next
    }
    return $result
}

# The real and imaginary parts of an array's elements, interleaved.
proc parts {a} {
    set out {}
    foreach re [flat [numarray real $a]] im [flat [numarray imag $a]] { lappend out $re $im }
    return $out
}

# 1 when two arrays have the same shape and elements within tol.
proc near {a b {tol 1e-12}} {
    if {[numarray shape $a] ne [numarray shape $b]} { return 0 }
    foreach x [parts $a] y [parts $b] {
        if {!(abs($x - $y) <= $tol)} { return 0 }
    }
    return 1
}

# A deterministic pseudo-random matrix (list of rows) of the given kind.
proc randomMatrix {rows cols kind} {
    set m {}
    for {set i 0} {$i < $rows} {incr i} {
        set row {}
        for {set j 0} {$j < $cols} {incr j} {
            switch $kind {
                int { lappend row [expr {int(rand() * 4294967296.0) - 2147483648}] }
                smallint { lappend row [expr {int(rand() * 200) - 100}] }
                double { lappend row [expr {(rand() - 0.5) * pow(10, int(rand() * 8) - 4)}] }
                complex {
                    lappend row [ctext [expr {rand() - 0.5}] [expr {(rand() - 0.5) * 1e3}]]
                }
            }
        }
        lappend m $row
    }
    return $m
}

# The m x n matrix (list of rows) with the values on its diagonal.
proc diagMatrix {m n values} {
    set rows {}
    for {set i 0} {$i < $m} {incr i} {
        set row {}
        for {set j 0} {$j < $n} {incr j} {
            lappend row [expr {$i == $j ? [lindex $values $i] : 0.0}]
        }
        lappend rows $row
    }
    return $rows
}

# The n x n identity as a list of rows.
proc identity {n} { diagMatrix $n $n [lrepeat $n 1.0] }
