/*
 * binops_compare.cpp --
 *
 *	The comparison and equality operators ">", "<", ">=", "<=", "==" and
 *	"!=": their element loops and dispatch tables.  They yield int 0 or 1
 *	with IEEE rules for NaN and signed zeros.
 */

#include "binops.h"
#include "commands.h"

namespace {

OMBRIX_REAL_PAIRS(NumArrayGreaterCmd, Greater);
OMBRIX_REAL_PAIRS(NumArrayLesserCmd, Lesser);
OMBRIX_REAL_PAIRS(NumArrayGreaterEqualCmd, GreaterEqual);
OMBRIX_REAL_PAIRS(NumArrayLesserEqualCmd, LesserEqual);
OMBRIX_ALL_PAIRS(NumArrayEqualCmd, Equal);
OMBRIX_ALL_PAIRS(NumArrayUnequalCmd, Unequal);

} // namespace

OMBRIX_COMMAND(NumArrayGreaterCmd)
OMBRIX_COMMAND(NumArrayLesserCmd)
OMBRIX_COMMAND(NumArrayGreaterEqualCmd)
OMBRIX_COMMAND(NumArrayLesserEqualCmd)
OMBRIX_COMMAND(NumArrayEqualCmd)
OMBRIX_COMMAND(NumArrayUnequalCmd)
