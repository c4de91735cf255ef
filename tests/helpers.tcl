# Procedures and constraints shared by the tcltest files.  A test file
# sources this after loading tcltest and the package:
#   source [file join [file dirname [info script]] helpers.tcl]
# Each procedure is defined here only; a test file's own helpers take names
# of their own.

package require tcltest 2

# --- Constraints ------------------------------------------------------------

::tcltest::testConstraint slice [llength [info commands ::numarray::slice]]
::tcltest::testConstraint transpose [llength [info commands ::numarray::transpose]]

# The sanitizer runtimes keep freed memory in quarantine, are slow on arrays
# of a GiB or more, and reserve far more address space than any limit a child
# runs under.
::tcltest::testConstraint noSanitizer [expr {![info exists ::env(LD_PRELOAD)]
                                             || ![string match *san* $::env(LD_PRELOAD)]}]
# The shell can limit the address space of a child.
::tcltest::testConstraint addressLimit [expr {![catch {exec sh -c {ulimit -v 1000000}}]}]

# --- What info tells of an array --------------------------------------------

# The element type as info gives it: 0 int, 1 double, 2 complex.
proc typeCode {a} { dict get [numarray info $a] type }
# The element type by name: int, double or complex.
proc typeName {a} { lindex {int double complex} [typeCode $a] }
# The reference count of the array's buffer.
proc refcount {a} { dict get [numarray info $a] refcount }
# The values of the given info keys, in that order.
proc infokeys {a args} {
    set info [numarray info $a]
    lmap k $args { dict get $info $k }
}
# An array read from a new string: literals are shared across test bodies,
# and so would be their buffers.
proc fresh {text} { numarray create [string trimright "$text "] }

# --- Elements as bits -------------------------------------------------------

# The bits of a double given as text, as 16 hex digits; every NaN is "NaN"
# (its sign is not part of the behaviour).
proc hex {x} {
    if {[string match -nocase *nan* $x]} {return NaN}
    binary scan [binary format d $x] H* h
    return $h
}
# The 64-bit patterns of a list of doubles, as integers: an exact comparison
# in which NaNs differ by sign and payload.
proc doubleBits {values} {
    binary scan [binary format d* $values] w* w
    return $w
}
# The real and imaginary part of a complex element's text.
proc cparts {z} {
    set num {[-+](?:[0-9.]+(?:[eE][-+]?[0-9]+)?|Inf|NaN)}
    if {![regexp "^(.+?)($num)i\$" $z -> re im]} {error "not complex: $z"}
    return [list $re $im]
}
# The complex text of two doubles that reads back exactly.
proc ctext {re im} {format %.17g%+.17gi $re $im}
# The elements of a nested list in row-major order, as their own texts.
proc flatten {value} {
    if {[llength $value] == 1 && [lindex $value 0] eq $value} {return [list $value]}
    set out {}
    foreach item $value {lappend out {*}[flatten $item]}
    return $out
}
# An array's elements, flattened in row-major order, complex ones split
# into their parts, each as the bits of its double (see hex).
proc bits {value} {
    set out {}
    foreach x [flatten $value] {
	if {[string index $x end] eq "i"} {
	    foreach p [cparts $x] {lappend out [hex $p]}
	} else {
	    lappend out [hex $x]
	}
    }
    return $out
}

# --- Tables of cases --------------------------------------------------------

# Runs each {script expected} pair in the caller; an error gives
# {error message}.  Returns the mismatches as script, got, expected.
proc table {cases} {
    set bad {}
    foreach {script expected} $cases {
        set code [catch {uplevel 1 $script} got]
        if {$code == 1} { set got [list error $got] }
        if {$got ne $expected} { lappend bad $script $got $expected }
    }
    return $bad
}

# --- Inputs -----------------------------------------------------------------

# Pseudo-random doubles of varied magnitude and sign, fixed for every run.
proc sampleDoubles {n seed} {
    expr {srand($seed)}
    set out {}
    for {set i 0} {$i < $n} {incr i} {
	lappend out [expr {(rand() - 0.5) * 10.0 ** int(rand() * 12 - 6)}]
    }
    return $out
}

# --- Child processes --------------------------------------------------------

# The name of a scratch file of the test file being run.  CTest runs the
# test files in parallel in one directory, so each names its files after
# itself.
proc scratchName {suffix} {
    return "[file rootname [file tail [info script]]]-$suffix"
}

# Runs a script in a child tclsh (same environment; args become its argv);
# returns the list {exit code, stdout, stderr}.
proc runChild {script args} {
    set name [scratchName child.tcl]
    set errName [scratchName child.err]
    set file [::tcltest::makeFile $script $name]
    set errFile [::tcltest::makeFile {} $errName]
    set code [catch {exec [info nameofexecutable] $file {*}$args 2> $errFile} out]
    set f [open $errFile]
    set err [read $f]
    close $f
    ::tcltest::removeFile $name
    ::tcltest::removeFile $errName
    return [list $code $out $err]
}

# What a runChild script starts with to load the package of this build.
set childPrologue {
    set auto_path [linsert $auto_path 0 $env(OMBRIX_BUILD_DIR)]
    package require ombrix
}

# Runs script in a child tclsh with the package, under a limit on its
# address space in kB; gives the exit code and the output, stderr included.
proc runLimited {kilobytes script} {
    set name [scratchName child.tcl]
    set file [::tcltest::makeFile "[package ifneeded ombrix [package present ombrix]]\n$script" $name]
    set tclsh [info nameofexecutable]
    set code [catch {exec sh -c "ulimit -v $kilobytes && exec \"$tclsh\" \"$file\"" 2>@1} out]
    ::tcltest::removeFile $name
    list $code $out
}
