# Adds seeds taken from the test suite to fuzz/seeds/: every one-line
# "numarray <sub> <args>" call without substitutions becomes a seed of
# fuzz_commands, and its arguments that read as arrays seeds of fuzz_reader;
# slice lists become seeds of fuzz_slice.  Seeds already there are kept;
# new ones are named t<hash>.
#   tclsh fuzz/seeds_from_tests.tcl
set here [file dirname [file normalize [info script]]]
set top [file dirname $here]

proc addSeed {dir text} {
    if {[string length $text] > 300} return
    set name t[format %08x [expr {[zlib crc32 $text] & 0xffffffff}]]
    set path [file join $dir $name]
    if {[file exists $path]} return
    set f [open $path wb]
    puts -nonewline $f $text
    close $f
    incr ::added([file tail $dir])
}

# The words of a call from index i of the line up to the bracket or brace
# that closes the enclosing word, or to the end of the line.
proc callAt {line i} {
    set depth 0
    set n [string length $line]
    for {set j $i} {$j < $n} {incr j} {
        set c [string index $line $j]
        if {$c eq "\{"} {incr depth}
        if {$c eq "\}" || $c eq "\]"} {
            if {$depth == 0} break
            incr depth -1
        }
    }
    string trim [string range $line $i [expr {$j - 1}]]
}

foreach t {fuzz_commands fuzz_reader fuzz_slice} {
    set added($t) 0
    file mkdir [file join $here seeds $t]
}
foreach test [glob -directory [file join $top tests] *.test] {
    set f [open $test]
    set lines [split [read $f] \n]
    close $f
    foreach line $lines {
        set from 0
        while {[regexp -indices -start $from {numarray\s+} $line m]} {
            set from [expr {[lindex $m 1] + 1}]
            set call [callAt $line $from]
            if {$call eq "" || [regexp {[\[\]$\\;"]} $call] || [catch {llength $call}]} continue
            addSeed [file join $here seeds fuzz_commands] $call
            foreach word [lrange $call 1 end] {
                if {[llength $word] > 1 && ![catch {join $word}]} {
                    addSeed [file join $here seeds fuzz_reader] $word
                }
            }
            if {[lindex $call 0] eq "slice" && [llength $call] == 3} {
                # The first byte picks the array the slice is taken of.
                addSeed [file join $here seeds fuzz_slice] "\x01[lindex $call 2]"
            }
        }
    }
}
parray added
