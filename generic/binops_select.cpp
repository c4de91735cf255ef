/*
 * binops_select.cpp --
 *
 *	The logical operators "&&" and "||" (two int operands, int 0 or 1) and
 *	the selections "binarymin" and "binarymax" (ints and doubles; a failed
 *	comparison keeps the right element, so NaN and signed zeros follow the
 *	operand order).
 */

#include "binops.h"
#include "commands.h"

namespace {

OMBRIX_INT_PAIR(NumArrayAndCmd, And);
OMBRIX_INT_PAIR(NumArrayOrCmd, Or);
OMBRIX_REAL_PAIRS(NumArrayMinCmd, Min);
OMBRIX_REAL_PAIRS(NumArrayMaxCmd, Max);

} // namespace

OMBRIX_COMMAND(NumArrayAndCmd)
OMBRIX_COMMAND(NumArrayOrCmd)
OMBRIX_COMMAND(NumArrayMinCmd)
OMBRIX_COMMAND(NumArrayMaxCmd)
