/*
 * numtext.h --
 *
 *	The text of single numbers: doubles written as the shortest text that
 *	reads back to the same bits, in Tcl's own layout.  Nothing here is
 *	exported.
 */

#ifndef NUMTEXT_H
#define NUMTEXT_H

#include "ombrixapi.h"

#include <cstddef>

namespace ombrix {

/* Room for any text printDouble writes, NUL included. */
const int DOUBLE_TEXT_SPACE = TCL_DOUBLE_SPACE;

/*
 * True when Tcl writes doubles with the fewest digits that read back (its
 * precision setting, tcl_precision, is 0).  With a digit count set, the
 * user has asked for Tcl's own rounding and printDouble gives Tcl's text.
 * The setting belongs to the thread and may change at any time: ask once per
 * text being written, not once for all.
 */
bool shortestDoubles();

/*
 * Writes x as Tcl_PrintDouble does (when shortest is false, exactly that),
 * except that the digits are always the shortest that read back to x's bits.
 * Tcl's own text is kept wherever it reads back, including the powers of two
 * where it is longer than it needs to be.  Returns the end of the text (its
 * NUL); buf holds at least DOUBLE_TEXT_SPACE bytes.
 */
char *printDouble(double x, char *buf, bool shortest);

/* The complex text re+imi with both parts by printDouble; buf holds 64 bytes. */
char *printComplex(NumArray_Complex c, char *buf, bool shortest);

} // namespace ombrix

#endif /* NUMTEXT_H */
