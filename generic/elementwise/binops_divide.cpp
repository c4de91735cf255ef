/*
 * binops_divide.cpp --
 *
 *	The binary operators "./", ".\", "%" and ".^": their element loops and
 *	dispatch tables.  Int division truncates and fails on a zero divisor;
 *	double and complex division never fail; ".^" never yields int.
 */

#include "elementwise/binops.h"
#include "commands.h"

namespace {

OMBRIX_BINARY_OPERATOR(NumArrayRdivideCmd, Rdivide);
OMBRIX_BINARY_OPERATOR(NumArrayLdivideCmd, Ldivide);
OMBRIX_BINARY_OPERATOR(NumArrayReminderCmd, Reminder);
OMBRIX_BINARY_OPERATOR(NumArrayPowCmd, Pow);

} // namespace

OMBRIX_COMMAND(NumArrayRdivideCmd)
OMBRIX_COMMAND(NumArrayLdivideCmd)
OMBRIX_COMMAND(NumArrayReminderCmd)
OMBRIX_COMMAND(NumArrayPowCmd)
