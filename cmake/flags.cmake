# How the package's sources are compiled, written once for the package build
# (CMakeLists.txt) and the fuzz build (fuzz/CMakeLists.txt), so that the
# fuzzers run the code the package ships.  The optimisation level, the
# warnings and any instrumentation stay with each build.  Include after
# cmake/version.cmake.

# Floating point follows the source: no product fused into a sum, no
# fast-math reassociation.
set(OMBRIX_FP_FLAGS -ffp-contract=off -fno-fast-math)

# ombrix_directory_flags(<top of the tree>)
#   For every target of the calling directory, added before its targets: the
#   floating-point rules, and source locations in messages (the parser's
#   invariant checks) that read generic/..., wherever the tree was built.
function(ombrix_directory_flags top)
  add_compile_options(${OMBRIX_FP_FLAGS} -ffile-prefix-map=${top}/=)
endfunction()

# ombrix_package_flags(<target> <top of the tree> [INSTRUMENTED <bool>])
#   On the target that compiles the sources under generic/: the definitions
#   they need, and the options of single sources.  An instrumented build
#   (sanitizers) allocates with the C allocator, so that every block is seen
#   on its own instead of being carved from Tcl's pools.
function(ombrix_package_flags target top)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "INSTRUMENTED" "")
  target_compile_definitions(${target} PRIVATE
    USE_TCL_STUBS BUILD_ombrix ${OMBRIX_VERSION_DEFINITIONS})
  if(ARG_INSTRUMENTED)
    target_compile_definitions(${target} PRIVATE OMBRIX_SYSTEM_MALLOC)
  endif()
  # Calls between the package's own exported functions bind inside the
  # library (no PLT hop, and the compiler may inline them): nothing is meant
  # to interpose on them.  Only position-independent code can be interposed
  # on, so only there does the option say anything.
  target_compile_options(${target} PRIVATE
    $<$<BOOL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>>:-fno-semantic-interposition>)
  # The elementary functions never read errno, and without it sqrt is one
  # instruction that vectorises instead of a call guarded by a test.  The
  # values do not change: the math library computes the rest as before.
  # (A source property: it holds for the targets of the calling directory.)
  set_property(SOURCE ${top}/generic/elementwise/elementary.cpp
    APPEND PROPERTY COMPILE_OPTIONS -fno-math-errno)
endfunction()
