# A short walk through Ombrix.  Run it with `make demo`, or with
#   OMBRIX_BUILD_DIR=build tclsh examples/tour.tcl
if {[info exists env(OMBRIX_BUILD_DIR)]} {
    set auto_path [linsert $auto_path 0 $env(OMBRIX_BUILD_DIR)]
}
package require ombrix

proc show {label script} {
    puts [format "%-38s %s" $label [uplevel 1 $script]]
}

puts "Ombrix [package present ombrix]"
puts "\n-- Arrays are nested lists of numbers"
set v {1 2 3}
set m {{1 2 3} {4 5 6}}
show "a vector {1 2 3}:"            {numarray shape $v}
show "a 2 x 3 matrix:"              {numarray shape $m}
show "element type of {1 2.5 3}:"   {lindex {int double complex} [dict get [numarray info {1 2.5 3}] type]}
show "element type of {1 2i}:"      {lindex {int double complex} [dict get [numarray info {1 2i}] type]}
show "a single number is a scalar:" {numarray shape 5}
show "{{1 2 3}} is a 1 x 3 row:"    {numarray shape {{1 2 3}}}
show "dimensions of {{{1}} {{2}}}:" {numarray dimensions {{{1}} {{2}}}}

puts "\n-- What an array looks like inside"
show "info of the matrix:"          {numarray info $m}

puts "\n-- Building arrays"
show "eye 3:"                       {numarray eye 3}
show "eye 2 3:"                     {numarray eye 2 3}
show "constfill 0.5 2 2:"           {numarray constfill 0.5 2 2}

puts "\n-- Bad input gets a clear message"
show "numarray create {1 2 x}:"     {catch {numarray create {1 2 x}} msg; set msg}
show "numarray create {{1 2} {3}}:" {catch {numarray create {{1 2} {3}}} msg; set msg}

puts "\n-- Indexing, views and joining"
set m {{1 2 3} {4 5 6}}
show "get \$m 1 -1:"                 {numarray get $m 1 -1}
set v $m
numarray set v 0 0 10
show "after set v 0 0 10, v | m:"   {list $v $m}
set t [numarray transpose $m]
show "transpose \$m (a view):"       {set t}
show "the view shares m's buffer:"  {dict get [numarray info $t] refcount}
show "slice {0 1 2 3 4 5} {{0 5 -2}}:" {numarray slice {0 1 2 3 4 5} {{0 5 -2}}}
show "reshape of the transpose:"    {numarray reshape $t 6}
show "concat \$m {7 8 9} 0:"          {numarray concat $m {7 8 9} 0}
show "concat 0 {1 2 3} 1:"          {numarray concat 0 {1 2 3} 1}
show "diag {1 2} 1:"                {numarray diag {1 2} 1}
show "diag \$m 1:"                   {numarray diag $m 1}
show "adjoint {{1+2i 3-1i}}:"       {numarray adjoint {{1+2i 3-1i}}}
set acc [numarray constfill 0.0 3]
numarray fastadd acc {1.0 2.0 3.0}
show "fastadd acc {1.0 2.0 3.0}:"   {set acc}

puts "\n-- Functions, statistics and a fused expression"
show "neg {5 -2147483648} (ints wrap):" {numarray neg {5 -2147483648}}
show "abs 3+4i, arg -1+0i:"         {list [numarray abs 3+4i] [numarray arg -1+0i]}
show "sqrt {4 9}, sqrt -1.0:"       {list [numarray sqrt {4 9}] [numarray sqrt -1.0]}
show "sqrt -4+0i (stays complex):"  {numarray sqrt -4+0i}
show "log10 {100 1000.0}:"          {numarray log10 {100 1000.0}}
set m {{1 2 3} {4 5 6}}
show "sum \$m (axis 0, a 1 x 3 row):" {numarray sum $m}
show "sum \$m 1 (one per row):"     {numarray sum $m 1}
show "mean {1 2}, std {1 2 3 4}:"   {list [numarray mean {1 2}] [numarray std {1 2 3 4}]}
show "sum and mean of {2147483647 1}:" {list [numarray sum {2147483647 1}] [numarray mean {2147483647 1}]}
show "axismax \$m 1, any {0 0 5}:"  {list [numarray axismax $m 1] [numarray any {0 0 5}]}
show "linreg (intercept slope):"    {numarray linreg {0.0 1.0 2.0 3.0} {1.0 3.0 5.0 7.0}}
# (a + b) * c in one pass: r4 = r1 + r2, then r0 = r4 * r3
set code [binary format c* {1 4 1 2  3 0 4 3}]
show "bcexecute (a+b)*c:"           {numarray bcexecute $code {} {1.0 2.0 3.0} {0.5 0.5 0.5} 2.0}

puts "\n-- Element-wise arithmetic"
show "+ {1 2 3} {10 20 30}:"        {numarray + {1 2 3} {10 20 30}}
show ".* {{1 2} {3 4}} 2.5:"        {numarray .* {{1 2} {3 4}} 2.5}
show "- 10 {1 2 3}:"                {numarray - 10 {1 2 3}}
show "./ {7 -7} 2 (truncates):"     {numarray ./ {7 -7} 2}
show ".^ 2 {1 2 3}:"                {numarray .^ 2 {1 2 3}}
show ".* 1.0+2.0i 3.0+4.0i:"        {numarray .* 1.0+2.0i 3.0+4.0i}
show "== {1 2 3} 2:"                {numarray == {1 2 3} 2}
show "binarymax {1 5} {4 2}:"       {numarray binarymax {1 5} {4 2}}
show "./ {1 2} 0 (int):"            {catch {numarray ./ {1 2} 0} msg; set msg}

puts "\n-- In-place updates"
set a {1 2 3 4}
show "+= a 1:"                      {numarray += a 1}
show "= a {{1 2 1}} {7 8} (a slice):" {numarray = a {{1 2 1}} {7 8}}
show ".*= a {{0 -1 2}} 0.5 (widens):" {numarray .*= a {{0 -1 2}} 0.5}

puts "\n-- Matrix product, solving and decompositions"
set A {{2 1} {1 3}}
show "A * {1 2} (matrix times vector):" {numarray * $A {1 2}}
show "A * A:"                       {numarray * $A $A}
show "{1 2} * {{3 4 5}} (outer):"   {numarray * {1 2} {{3 4 5}}}
show "A \\ {5 10} (solves A x = b):" {numarray \\ $A {5 10}}
show "least squares, line fit:"     {numarray \\ {{1 0} {1 1} {1 2}} {1 2 4}}
show "svd1 A (singular values):"    {numarray svd1 $A}
show "eigv {{0 -1} {1 0}}:"         {numarray eigv {{0 -1} {1 0}}}
lassign [numarray qreco {{3 1} {4 2}}] QR rdiag
show "qreco {{3 1} {4 2}}, R's diagonal:" {set rdiag}

puts "\n-- A spectrum"
# 64 samples of a 5-cycle cosine plus half a 12-cycle sine.
set n 64
set pi [expr {acos(-1)}]
set x {}
for {set i 0} {$i < $n} {incr i} {
    lappend x [expr {cos(2*$pi*5*$i/$n) + 0.5*sin(2*$pi*12*$i/$n)}]
}
set X [numarray fft $x]
set mag [numarray abs $X]
foreach k {0 5 12 52 59} {
    show "|X($k)|:" {format %.6f [lindex $mag $k]}
}
# ifft does not divide by n: scale to get the samples back.
set back [numarray / [numarray real [numarray ifft $X]] $n]
show "largest error of ifft(fft(x))/n:" {format %.1e [numarray axismax [numarray abs [numarray - $back $x]] 0]}

puts "\n-- Parsing a small program into its syntax tree"
set parser [ombrix::VMParser]
set program "x = {1 2 3}\ny = x' * 2"
set tree [$parser parset $program]
# Each node is {label start end child ...}; a chain of nodes over the same
# characters prints on one line.
proc printTree {node text {indent ""}} {
    set labels {}
    while 1 {
        lassign $node label start end
        lappend labels $label
        set children [lrange $node 3 end]
        if {[llength $children] != 1} break
        lassign [lindex $children 0] - cs ce
        if {$cs != $start || $ce != $end} break
        set node [lindex $children 0]
    }
    puts [format "  %-44s %s" "$indent[join $labels /]" [string map {\n \\n} [string range $text $start $end]]]
    foreach child $children { printTree $child $text "$indent  " }
}
printTree $tree $program
puts "  recognised [expr {[lindex $tree 2] + 1}] of [string length $program] characters; errpos [$parser errpos]"
$parser destroy
