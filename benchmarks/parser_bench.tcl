# Parser throughput: parses generated programs of 10 kB, 100 kB and 1 MB and
# prints the time per character and the peak memory of each parse.  Each size
# runs in a child tclsh of its own, so that its peak memory (VmHWM) is its own.
#   tclsh parser_bench.tcl <builddir>

lassign $argv builddir mode size
set auto_path [linsert $auto_path 0 $builddir]
package require ombrix

# A deterministic generator of programs of the vector-math language.
namespace eval gen {
    variable seed 12345
    variable names {a b c x y z i j k n m A B C alpha beta _tmp ::g::v}
    variable funcs {sin cos sqrt exp max sum qr}
}

proc gen::rand {n} {
    variable seed
    set seed [expr {($seed * 1103515245 + 12345) % 2147483648}]
    return [expr {($seed >> 8) % $n}]
}

proc gen::pick {list} {
    return [lindex $list [rand [llength $list]]]
}

proc gen::real {} {
    switch [rand 4] {
	0 { return [rand 1000] }
	1 { return "[rand 100].[rand 1000]" }
	2 { return "[rand 10].[rand 100]e-[rand 9]" }
	default { return [rand 10] }
    }
}

proc gen::number {} {
    return [expr {[rand 5] ? [real] : "[real]i"}]
}

proc gen::literal {depth} {
    set elems {}
    set n [expr {1 + [rand 4]}]
    for {set e 0} {$e < $n} {incr e} {
	if {$depth > 0 && [rand 4] == 0} {
	    lappend elems [literal [expr {$depth - 1}]]
	} elseif {[rand 3] == 0} {
	    lappend elems "[rand 9]+[rand 9]i"
	} else {
	    lappend elems [expr {[rand 2] ? "-" : ""}][real]
	}
    }
    return "\{[join $elems { }]\}"
}

proc gen::operand {depth} {
    variable names
    variable funcs
    switch [rand [expr {$depth > 0 ? 7 : 3}]] {
	0 { return [number] }
	1 - 2 { return [pick $names] }
	3 { return "([expression [incr depth -1]])" }
	4 { return "[pick $funcs]([expression [incr depth -1]], [pick $names])" }
	5 { return "[pick $names]\[[expression [incr depth -1]]:[rand 9], :\]" }
	default { return [literal 2] }
    }
}

# Arithmetic operands and operators, at most one comparison per operand of
# the boolean operators (comparisons do not chain).
proc gen::arith {depth} {
    set e [operand $depth]
    set n [rand 3]
    for {set t 0} {$t < $n} {incr t} {
	append e " [pick {+ - * / .* ./ ^ .+ \\ .^}] [operand $depth]"
    }
    if {[rand 6] == 0} { append e ' }
    return $e
}

proc gen::expression {depth} {
    set e [arith $depth]
    if {[rand 3] == 0} { append e " [pick {== < >= != >}] [arith $depth]" }
    if {[rand 4] == 0} { append e " [pick {&& ||}] [arith $depth]" }
    return $e
}

proc gen::statement {depth} {
    variable names
    switch [rand [expr {$depth > 0 ? 9 : 5}]] {
	0 - 1 { return "[pick $names] = [expression 2]" }
	2 { return "[pick $names] += [expression 1]" }
	3 { return "[pick $names], [pick $names] = [expression 1]" }
	4 { return "[pick $names]\[[rand 9], 1:[rand 9]\] .*= [expression 1]" }
	5 { return "for [pick $names] = 1:[rand 100] \{\n[block $depth]\n\}" }
	6 { return "while [expression 1] \{ [statement [expr {$depth - 1}]] \}" }
	7 { return "if [expression 1] \{\n[block $depth]\n\} else \{ [statement 0] \}" }
	default { return "for [pick $names] = [pick $names] \{ [statement 0]; [statement 0] \}" }
    }
}

# A statement on a line of its own, sometimes followed by a comment.
proc gen::line {depth} {
    set s [statement $depth]
    if {[rand 5] == 0} { append s " # [pick {note todo check}] [rand 100]" }
    return $s
}

proc gen::block {depth} {
    set lines {}
    set n [expr {1 + [rand 3]}]
    for {set s 0} {$s < $n} {incr s} {
	lappend lines [line [expr {$depth - 1}]]
    }
    return [join $lines \n]
}

proc gen::program {size} {
    set text ""
    set len 0
    while {$len < $size} {
	set s "[line 2]\n"
	append text $s
	incr len [string length $s]
    }
    return $text
}

proc peakKB {} {
    set f [open /proc/self/status]
    set status [read $f]
    close $f
    regexp {VmHWM:\s+(\d+)} $status -> kb
    return $kb
}

# --- child: one parse of one size -----------------------------------------
if {$mode eq "child"} {
    set text [gen::program $size]
    set len [string length $text]
    set p [ombrix::VMParser]
    set before [peakKB]
    set t0 [clock microseconds]
    set tree [$p parset $text]
    set us [expr {[clock microseconds] - $t0}]
    set after [peakKB]
    set end [lindex $tree 2]
    if {$end != $len - 1} {
	puts stderr "generated program not parsed whole: end $end of $len"
	exit 1
    }
    puts [list $len $us $before $after]
    exit 0
}

# --- parent: the table -------------------------------------------------------
# Each size is parsed in three fresh processes; the table shows the fastest.
set self [file normalize [info script]]
puts [format "%10s %10s %10s %10s %10s %8s" chars ms ns/char "peak MB" "parse MB" B/char]
set rows {}
foreach size {10000 100000 1000000} {
    set best {}
    for {set run 0} {$run < 3} {incr run} {
	set line [exec [info nameofexecutable] $self $builddir child $size]
	if {$best eq "" || [lindex $line 1] < [lindex $best 1]} { set best $line }
    }
    lassign $best len us before after
    set nsPerChar [expr {$us * 1000.0 / $len}]
    set parseKB [expr {$after - $before}]
    puts [format "%10d %10.2f %10.1f %10.1f %10.1f %8.0f" $len [expr {$us / 1000.0}] \
	$nsPerChar [expr {$after / 1024.0}] [expr {$parseKB / 1024.0}] \
	[expr {$parseKB * 1024.0 / $len}]]
    lappend rows $nsPerChar
}
set ratio [expr {[lindex $rows end] / [lindex $rows 0]}]
puts [format "time per char, 1 MB against 10 kB: %.2fx (at most 1.5x wanted): %s" $ratio \
    [expr {$ratio <= 1.5 ? "ok" : "TOO SLOW"}]]
