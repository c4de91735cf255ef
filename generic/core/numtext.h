/*
 * numtext.h --
 *
 *	The text of single numbers: doubles written as the shortest text that
 *	reads back to the same bits, in Tcl's own layout, and plain decimal
 *	texts read without going through Tcl's number parser.  Nothing here is
 *	exported.
 */

#ifndef NUMTEXT_H
#define NUMTEXT_H

#include "ombrixapi.h"

#include <charconv>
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

/* The classes of plain decimal texts. */
enum class Decimal { Other, Integer, Real };

inline bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

/*
 * Sorts a text into integers (sign, digits), reals (sign, digits with a
 * fraction or an exponent) and everything else, which Tcl's parser must
 * read: blanks, hex, binary and octal forms, a leading zero followed by a
 * digit (octal to Tcl 8.6), Inf, NaN, complex texts.  Inline: the reader
 * runs it on every word of a text.
 */
inline Decimal classifyDecimal(const char *s, const char *end) {
    const char *p = s;
    if (p < end && (*p == '+' || *p == '-')) p++;
    const char *whole = p;
    while (p < end && isDecimalDigit(*p)) p++;
    const long wholeDigits = p - whole;
    /* 0 followed by a digit is octal to Tcl 8.6 (or an error). */
    if (wholeDigits > 1 && *whole == '0') return Decimal::Other;
    if (p == end) return wholeDigits > 0 ? Decimal::Integer : Decimal::Other;
    long fractionDigits = 0;
    if (*p == '.') {
	const char *fraction = ++p;
	while (p < end && isDecimalDigit(*p)) p++;
	fractionDigits = p - fraction;
    }
    if (wholeDigits + fractionDigits == 0) return Decimal::Other;
    if (p < end && (*p == 'e' || *p == 'E')) {
	p++;
	if (p < end && (*p == '+' || *p == '-')) p++;
	const char *digits = p;
	while (p < end && isDecimalDigit(*p)) p++;
	if (p == digits) return Decimal::Other;
    }
    return p == end ? Decimal::Real : Decimal::Other;
}

/*
 * The value of an Integer text as Tcl reads it, when it fits in a long;
 * false when it does not (Tcl makes a big integer of it), and for a Real
 * text, which stops the reading at its point or exponent.  The standard
 * library's conversions take a minus sign but no plus sign.
 */
inline bool decimalLong(const char *s, const char *end, long *out) {
    if (*s == '+') s++;
    std::from_chars_result r = std::from_chars(s, end, *out);
    return r.ec == std::errc() && r.ptr == end;
}

/*
 * The value of a Real text, correctly rounded, where that is the value Tcl
 * reads too; false where Tcl must decide: overflow, underflow, the tiny
 * and the largest results and very long texts, which Tcl rounds in its own
 * way.
 */
bool decimalReal(const char *s, const char *end, double *out);

/*
 * True when a value is its text and nothing else (a pure string, or one
 * that only caches its characters): any conversion starts from the text.
 */
bool isText(const Tcl_Obj *obj);

/*
 * The element conversions of the array reader: Tcl_GetLongFromObj and
 * myTcl_GetDoubleFromObj, with the same values, messages and left-behind
 * internal representations, returning TCL_OK or TCL_ERROR.  A value that is
 * only a plain decimal string is read here and given the int or double
 * representation Tcl's parser would give it; every other value goes to
 * Tcl's conversions.
 */
int elementLong(Tcl_Interp *interp, Tcl_Obj *obj, long *out);
int elementDouble(Tcl_Interp *interp, Tcl_Obj *obj, double *out);

/*
 * The reader reads plain decimals itself while this is set.  Only the
 * differential fuzz target clears it, to compare with Tcl's conversions.
 */
extern bool readPlainDecimals;

} // namespace ombrix

#endif /* NUMTEXT_H */
