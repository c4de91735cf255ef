/*
 * binops_compare.cpp --
 *
 *	The comparison and equality operators ">", "<", ">=", "<=", "==" and
 *	"!=": their element loops and dispatch tables.  They yield int 0 or 1
 *	with IEEE rules for NaN and signed zeros.
 */

#include "elementwise/binops.h"
#include "commands.h"

namespace {

OMBRIX_BINARY_OPERATOR(NumArrayGreaterCmd, Greater);
OMBRIX_BINARY_OPERATOR(NumArrayLesserCmd, Lesser);
OMBRIX_BINARY_OPERATOR(NumArrayGreaterEqualCmd, GreaterEqual);
OMBRIX_BINARY_OPERATOR(NumArrayLesserEqualCmd, LesserEqual);
OMBRIX_BINARY_OPERATOR(NumArrayEqualCmd, Equal);
OMBRIX_BINARY_OPERATOR(NumArrayUnequalCmd, Unequal);

} // namespace

OMBRIX_COMMAND(NumArrayGreaterCmd)
OMBRIX_COMMAND(NumArrayLesserCmd)
OMBRIX_COMMAND(NumArrayGreaterEqualCmd)
OMBRIX_COMMAND(NumArrayLesserEqualCmd)
OMBRIX_COMMAND(NumArrayEqualCmd)
OMBRIX_COMMAND(NumArrayUnequalCmd)
