/*
 * numtext.cpp --
 *
 *	The text of single numbers.  Doubles are written with the standard
 *	library's shortest round-trip digits laid out as Tcl_PrintDouble lays
 *	out its own; plain decimal texts are read with the standard library's
 *	correctly rounded conversion instead of Tcl's number parser, whose
 *	bignum path is slow for long mantissas.
 */

#include "core/numtext.h"
#include "core/ombrixInt.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ombrix {

bool readPlainDecimals = true;

namespace {

const uint64_t FRACTION_BITS = (uint64_t(1) << 52) - 1;

uint64_t bitsOf(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

/*
 * A scientific text as to_chars writes it ([-]d[.ddd]e(+|-)dd[d], one
 * leading digit) in Tcl's layout: fixed notation for decimal exponents -4
 * to 16, with at least one digit on each side of the point ("0.0001",
 * "100.0"); exponent notation outside, with a point only when there is more
 * than one digit and the exponent signed and without leading zeros ("1e-5",
 * "1.5e+17").
 */
char *layOut(const char *sci, const char *end, char *o) {
    const char *e = end - 3;
    while (*e != 'e') e--;
    int exponent = 0;
    for (const char *p = e + 2; p < end; p++) exponent = 10 * exponent + (*p - '0');
    if (e[1] == '-') exponent = -exponent;
    const char *m = sci;
    if (*m == '-') *o++ = *m++;
    if (exponent < -4 || exponent > 16) {
	std::memcpy(o, m, e - m);
	o += e - m;
	*o++ = 'e';
	*o++ = exponent < 0 ? '-' : '+';
	o = std::to_chars(o, o + 4, exponent < 0 ? -exponent : exponent).ptr;
	*o = '\0';
	return o;
    }
    /* The digits after the first. */
    const char *rest = m[1] == '.' ? m + 2 : m + 1;
    const int more = (int) (e - rest);
    if (exponent < 0) {
	*o++ = '0';
	*o++ = '.';
	for (int k = -1; k > exponent; k--) *o++ = '0';
	*o++ = *m;
	std::memcpy(o, rest, more);
	o += more;
    } else if (more <= exponent) {
	*o++ = *m;
	std::memcpy(o, rest, more);
	o += more;
	std::memset(o, '0', exponent - more);
	o += exponent - more;
	*o++ = '.';
	*o++ = '0';
    } else {
	*o++ = *m;
	std::memcpy(o, rest, exponent);
	o += exponent;
	*o++ = '.';
	std::memcpy(o, rest + exponent, more - exponent);
	o += more - exponent;
    }
    *o = '\0';
    return o;
}

/* The shortest digits that read back to x (finite), in Tcl's layout. */
char *printShortest(double x, char *o) {
    char sci[32];
    const char *end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
    return layOut(sci, end, o);
}

/*
 * Tcl 8.6's shortest digits go wrong beside the uneven gap below a power of
 * two: some of its texts read back one unit lower (2^64), others carry a
 * digit more than needed (2^-31).  Elsewhere its digits are the shortest and
 * the same as the standard library's.  For powers of two Tcl is asked first,
 * and its text kept when it reads back.
 */
bool isPowerOfTwo(double x) {
    const uint64_t bits = bitsOf(x);
    const uint64_t fraction = bits & FRACTION_BITS;
    const unsigned biased = (unsigned) (bits >> 52) & 0x7ff;
    if (biased == 0x7ff) return false;
    if (biased != 0) return fraction == 0;
    return fraction != 0 && (fraction & (fraction - 1)) == 0;
}

/* The finite double just below a power of two: every fraction bit set. */
bool isBelowPowerOfTwo(double x) {
    const uint64_t bits = bitsOf(x);
    return (bits & FRACTION_BITS) == FRACTION_BITS && ((bits >> 52) & 0x7ff) != 0x7ff;
}

bool readsBackAs(const char *s, const char *end, double x) {
    double back;
    std::from_chars_result r = std::from_chars(s, end, back);
    return r.ec == std::errc() && r.ptr == end && bitsOf(back) == bitsOf(x);
}

/* Whether Tcl's own reader gives x for the text. */
bool tclReadsBackAs(const char *s, const char *end, double x) {
    Tcl_Obj *obj = Tcl_NewStringObj(s, (int) (end - s));
    Tcl_IncrRefCount(obj);
    double back;
    const bool same = Tcl_GetDoubleFromObj(nullptr, obj, &back) == TCL_OK && bitsOf(back) == bitsOf(x);
    Tcl_DecrRefCount(obj);
    return same;
}

/*
 * The double just below a power of two needs a text that Tcl reads back as
 * well as a correctly rounding reader: Tcl misreads texts that lie above
 * it by less than half a unit (see decimalReal), and its shortest text and
 * the nearest ones of 17 and 18 digits may lie there.  Of each length from
 * the shortest on, the nearest text is tried, then the text cut towards
 * zero, which lies at or below x; 18 digits suffice for every such double
 * (the tests write each one).
 */
const int MAX_BELOW_POWER_DIGITS = 18;

char *printBelowPowerOfTwo(double x, char *o) {
    char exact[64];
    const char *exactEnd = std::to_chars(exact, exact + sizeof exact, x, std::chars_format::scientific, 39).ptr;
    const char *exactExponent = exactEnd - 3;
    while (*exactExponent != 'e') exactExponent--;
    const int sign = exact[0] == '-' ? 1 : 0;

    char sci[64];
    const char *end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific).ptr;
    int digits = 0;
    for (const char *p = sci; p < end && *p != 'e'; p++) digits += isDecimalDigit(*p);
    for (; digits <= MAX_BELOW_POWER_DIGITS; digits++) {
	end = std::to_chars(sci, sci + sizeof sci, x, std::chars_format::scientific, digits - 1).ptr;
	char *textEnd = layOut(sci, end, o);
	if (readsBackAs(o, textEnd, x) && tclReadsBackAs(o, textEnd, x)) return textEnd;
	/* The sign, the leading digit, the point and digits - 1 more. */
	const long cut = sign + (digits == 1 ? 1 : digits + 1);
	std::memcpy(sci, exact, cut);
	std::memcpy(sci + cut, exactExponent, exactEnd - exactExponent);
	textEnd = layOut(sci, sci + cut + (exactEnd - exactExponent), o);
	if (readsBackAs(o, textEnd, x) && tclReadsBackAs(o, textEnd, x)) return textEnd;
    }
    return printShortest(x, o);
}

} // namespace

bool isText(const Tcl_Obj *obj) {
    /* Tcl's "string" representation only caches the characters of the text. */
    static const Tcl_ObjType *const stringType = Tcl_GetObjType("string");
    return obj->bytes != nullptr && (obj->typePtr == nullptr || obj->typePtr == stringType);
}

namespace {

/* Gives a text value the representation Tcl's number parser would give it. */
void becomeLong(Tcl_Obj *obj, long l) {
    if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
    obj->internalRep.longValue = l;
    obj->typePtr = tclIntType;
}

void becomeDouble(Tcl_Obj *obj, double d) {
    if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
    obj->internalRep.doubleValue = d;
    obj->typePtr = tclDoubleType;
}

} // namespace

bool shortestDoubles() {
    /* With a digit count set, Tcl writes at least two exponent digits. */
    char buf[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, 1e-5, buf);
    return std::strcmp(buf, "1e-5") == 0;
}

char *printDouble(double x, char *buf, bool shortest) {
    if (!shortest || !std::isfinite(x) || isPowerOfTwo(x)) {
	/* Inf, -Inf and NaN with its sign and payload are Tcl's own texts. */
	Tcl_PrintDouble(nullptr, x, buf);
	char *end = buf + std::strlen(buf);
	if (!shortest || !std::isfinite(x) || readsBackAs(buf, end, x)) return end;
    }
    return isBelowPowerOfTwo(x) ? printBelowPowerOfTwo(x, buf) : printShortest(x, buf);
}

char *printComplex(NumArray_Complex c, char *buf, bool shortest) {
    char *p = printDouble(c.re, buf, shortest);
    /* The imaginary part is written after a "+" that a sign of its own replaces. */
    char *end = printDouble(c.im, p + 1, shortest);
    if (p[1] == '+' || p[1] == '-') {
	std::memmove(p, p + 1, end - p);
	end--;
    } else {
	*p = '+';
    }
    *end++ = 'i';
    *end = '\0';
    return end;
}

/*
 * Tcl's parser does not round every text correctly: results below 2^-1021
 * (subnormals included) and mantissas of a few hundred digits can come out
 * one unit off, and long texts of the top binade can come out infinite
 * (1.79769313486231557e308 reads as Inf).  Such texts stay with Tcl, so that
 * an element is always what Tcl reads, with a margin: at most 100
 * characters, and results from 2^-1020 up to below 2^1022.
 *
 * Beside a power of two Tcl's last correction step measures half a unit with
 * the unit above the power, twice the unit below it: a text whose correct
 * result is the double just below a power of two (all fraction bits set) can
 * come out as the power itself (1.088903574147003e+40 reads as 2^133).
 * Those results, one in 2^52 of all, stay with Tcl too.
 */
const long MAX_REAL_TEXT = 100;
const double SMALLEST_REAL = 0x1p-1020;
const double LARGEST_REAL = 0x1p1022;
bool decimalReal(const char *s, const char *end, double *out) {
    if (end - s > MAX_REAL_TEXT) return false;
    if (*s == '+') s++;
    double d;
    std::from_chars_result r = std::from_chars(s, end, d);
    if (r.ec != std::errc() || r.ptr != end) return false;
    if (d != 0.0 && (std::fabs(d) < SMALLEST_REAL || std::fabs(d) >= LARGEST_REAL)) return false;
    if (isBelowPowerOfTwo(d)) return false;
    *out = d;
    return true;
}

int elementLong(Tcl_Interp *interp, Tcl_Obj *obj, long *out) {
    if (readPlainDecimals && tclIntType != nullptr && isText(obj)) {
	const char *s = obj->bytes;
	const char *end = s + obj->length;
	long l;
	if (classifyDecimal(s, end) == Decimal::Integer && decimalLong(s, end, &l)) {
	    becomeLong(obj, l);
	    *out = l;
	    return TCL_OK;
	}
    }
    return Tcl_GetLongFromObj(interp, obj, out);
}

int elementDouble(Tcl_Interp *interp, Tcl_Obj *obj, double *out) {
    if (readPlainDecimals && tclIntType != nullptr && tclDoubleType != nullptr && isText(obj)) {
	const char *s = obj->bytes;
	const char *end = s + obj->length;
	long l;
	double d;
	switch (classifyDecimal(s, end)) {
	case Decimal::Integer:
	    /* Tcl reads an integer as an integer, so "-0" is 0.0, not -0.0. */
	    if (decimalLong(s, end, &l)) {
		becomeLong(obj, l);
		*out = (double) l;
		return TCL_OK;
	    }
	    break;
	case Decimal::Real:
	    if (decimalReal(s, end, &d)) {
		becomeDouble(obj, d);
		*out = d;
		return TCL_OK;
	    }
	    break;
	case Decimal::Other:
	    break;
	}
    }
    return myTcl_GetDoubleFromObj(interp, obj, out) == 0 ? TCL_OK : TCL_ERROR;
}

} // namespace ombrix
