/*
 * binops_arith.cpp --
 *
 *	The additive and multiplicative binary operators "+" ".+", "-" ".-"
 *	and ".*": their element loops and dispatch tables.  Ints wrap; a real
 *	operand meeting a complex one takes part as (x, +0.0).
 */

#include "elementwise/binops.h"
#include "commands.h"

namespace {

OMBRIX_BINARY_OPERATOR(NumArrayPlusCmd, Plus);
OMBRIX_BINARY_OPERATOR(NumArrayMinusCmd, Minus);
OMBRIX_BINARY_OPERATOR(NumArrayTimesCmd, Times);

} // namespace

OMBRIX_COMMAND(NumArrayPlusCmd)
OMBRIX_COMMAND(NumArrayMinusCmd)
OMBRIX_COMMAND(NumArrayTimesCmd)
