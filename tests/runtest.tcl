# Runs one tcltest file against the built package and exits non-zero when a
# test fails, so that CTest sees the failure.  The version is the one the
# build gave the package (OMBRIX_VERSION); the tests read it as
# $::ombrixtest::version and hold the loaded package to it.
#   tclsh runtest.tcl <build dir> <test file> <version>
if {[llength $argv] != 3} {
    puts stderr "usage: tclsh runtest.tcl <build dir> <test file> <version>"
    exit 2
}
lassign $argv builddir testfile version
set auto_path [linsert $auto_path 0 $builddir]
package require tcltest 2
namespace eval ::ombrixtest {
    variable failed 0
    variable version
}
set ::ombrixtest::version $version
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
