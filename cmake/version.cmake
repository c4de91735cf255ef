# The versions of the two packages, written once.  The build derives the
# library name from the first (0.1.7 -> libombrix017) and passes all of them
# to the code and to pkgIndex.tcl.
set(OMBRIX_VERSION 0.1.7)
set(OMBRIX_PARSER_VERSION 0.1)
string(REPLACE "." "" OMBRIX_LIBNAME "ombrix${OMBRIX_VERSION}")
set(OMBRIX_VERSION_DEFINITIONS
  OMBRIX_VERSION="${OMBRIX_VERSION}"
  OMBRIX_PARSER_VERSION="${OMBRIX_PARSER_VERSION}")
