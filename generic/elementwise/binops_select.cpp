/*
 * binops_select.cpp --
 *
 *	The logical operators "&&" and "||" (two int operands, int 0 or 1) and
 *	the selections "binarymin" and "binarymax" (ints and doubles; a failed
 *	comparison keeps the right element, so NaN and signed zeros follow the
 *	operand order).
 */

#include "elementwise/binops.h"
#include "commands.h"

namespace {

OMBRIX_BINARY_OPERATOR(NumArrayAndCmd, And);
OMBRIX_BINARY_OPERATOR(NumArrayOrCmd, Or);
OMBRIX_BINARY_OPERATOR(NumArrayMinCmd, Min);
OMBRIX_BINARY_OPERATOR(NumArrayMaxCmd, Max);

} // namespace

OMBRIX_COMMAND(NumArrayAndCmd)
OMBRIX_COMMAND(NumArrayOrCmd)
OMBRIX_COMMAND(NumArrayMinCmd)
OMBRIX_COMMAND(NumArrayMaxCmd)
