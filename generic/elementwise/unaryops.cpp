/*
 * unaryops.cpp --
 *
 *	The unary value and type functions: neg, real, imag, conj, complex,
 *	double, not, sign, abs and arg.  Int results keep 32-bit two's
 *	complement (negation and absolute value wrap); doubles have their sign
 *	bit flipped, never subtracted from zero, so zeros and NaN keep a sign.
 */

#include "commands.h"
#include "core/elemtypes.h"
#include "elementwise/unaryframe.h"

#include <cmath>
#include <cstdint>

using ombrix::cplx;
using ombrix::widen;
using ombrix::unary::Undefined;

namespace {

/* Two's complement negation without the signed overflow of -INT32_MIN. */
inline NaWideInt wrapNeg(NaWideInt x) {
    return (NaWideInt) (0u - (uint32_t) x);
}

struct Neg {
    static NaWideInt apply(NaWideInt x) { return wrapNeg(x); }
    static double apply(double x) { return -x; }
    static NumArray_Complex apply(NumArray_Complex z) { return cplx(-z.re, -z.im); }
};

struct Real {
    static NaWideInt apply(NaWideInt x) { return x; }
    static double apply(double x) { return x; }
    static double apply(NumArray_Complex z) { return z.re; }
};

/* Real input has no imaginary part: zeros, the element is not read. */
struct Imag {
    static NaWideInt apply(NaWideInt) { return 0; }
    static double apply(double) { return 0.0; }
    static double apply(NumArray_Complex z) { return z.im; }
};

struct Conj {
    static NaWideInt apply(NaWideInt x) { return x; }
    static double apply(double x) { return x; }
    static NumArray_Complex apply(NumArray_Complex z) { return cplx(z.re, -z.im); }
};

/* Widening: a real number becomes (x, +0.0); complex does not become double. */
struct ConvComplex {
    template <class T> static NumArray_Complex apply(T x) { return widen<NumArray_Complex>(x); }
};

struct ConvDouble {
    static double apply(NaWideInt x) { return widen<double>(x); }
    static double apply(double x) { return x; }
    static Undefined apply(NumArray_Complex);
};

struct Not {
    static NaWideInt apply(NaWideInt x) { return x == 0 ? 1 : 0; }
    static Undefined apply(double);
    static Undefined apply(NumArray_Complex);
};

struct Sign {
    static NaWideInt apply(NaWideInt x) { return (x > 0) - (x < 0); }
    /* Both zeros give +0.0; NaN passes through with payload and sign. */
    static double apply(double x) {
	if (x < 0.0) return -1.0;
	if (x > 0.0) return 1.0;
	return x != x ? x : 0.0;
    }
    static NumArray_Complex apply(NumArray_Complex z) {
	double r = std::hypot(z.re, z.im);
	if (r == 0.0) return cplx(0.0, 0.0);
	return cplx(z.re / r, z.im / r);
    }
};

struct Abs {
    static NaWideInt apply(NaWideInt x) { return x < 0 ? wrapNeg(x) : x; }
    static double apply(double x) { return std::fabs(x); }
    static double apply(NumArray_Complex z) { return std::hypot(z.re, z.im); }
};

/* The argument of a real number is 0 whatever its sign. */
struct Arg {
    static NaWideInt apply(NaWideInt) { return 0; }
    static double apply(double) { return 0.0; }
    static double apply(NumArray_Complex z) { return std::atan2(z.im, z.re); }
};

} // namespace

OMBRIX_UNARY_COMMAND(NumArrayNegCmd, Neg)
OMBRIX_UNARY_COMMAND(NumArrayRealCmd, Real)
OMBRIX_UNARY_COMMAND(NumArrayImagCmd, Imag)
OMBRIX_UNARY_COMMAND(NumArrayConjCmd, Conj)
OMBRIX_UNARY_COMMAND(NumArrayConvComplexCmd, ConvComplex)
OMBRIX_UNARY_COMMAND(NumArrayConvDoubleCmd, ConvDouble)
OMBRIX_UNARY_COMMAND(NumArrayNotCmd, Not)
OMBRIX_UNARY_COMMAND(NumArraySignCmd, Sign)
OMBRIX_UNARY_COMMAND(NumArrayAbsCmd, Abs)
OMBRIX_UNARY_COMMAND(NumArrayArgCmd, Arg)
