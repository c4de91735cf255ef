# Runs one tcltest file against the built package and exits non-zero when a
# test fails, so that CTest sees the failure.
#   tclsh runtest.tcl <build dir> <test file>
lassign $argv builddir testfile
set auto_path [linsert $auto_path 0 $builddir]
package require tcltest 2
namespace eval ::ombrixtest { variable failed 0 }
# Count failures before tcltest resets its counters.
rename ::tcltest::cleanupTests ::tcltest::CleanupTestsOrig
proc ::tcltest::cleanupTests {args} {
    incr ::ombrixtest::failed $::tcltest::numTests(Failed)
    uplevel 1 [list ::tcltest::CleanupTestsOrig {*}$args]
}
::tcltest::configure -testdir [file dirname [file normalize $testfile]] -singleproc 1
set code [catch {uplevel #0 [list source $testfile]} msg opts]
if {$code == 1} {
    puts stderr "error in $testfile: [dict get $opts -errorinfo]"
    exit 2
}
exit [expr {$::ombrixtest::failed > 0}]
