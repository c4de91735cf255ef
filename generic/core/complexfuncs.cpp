/*
 * complexfuncs.cpp --
 *
 *	Complex elementary functions.  Every product is rounded on its own
 *	(the build forbids contraction), and each expression is evaluated in the
 *	order written, which fixes the last bit of every result.
 */

#include "core/complexfuncs.h"
#include "core/elemtypes.h"

#include <cmath>

using ombrix::cplx;

namespace {

/* The double nearest to pi/2. */
const double HALF_PI = 1.5707963267948966;

/* ln 10, the divisor that turns the angle of a natural logarithm into base 10. */
const double LN_10 = 2.302585092994045684;

} // namespace

NumArray_Complex NumArray_ComplexSin(NumArray_Complex z) {
    return cplx(std::sin(z.re) * std::cosh(z.im), std::cos(z.re) * std::sinh(z.im));
}

NumArray_Complex NumArray_ComplexCos(NumArray_Complex z) {
    return cplx(std::cos(z.re) * std::cosh(z.im), -std::sin(z.re) * std::sinh(z.im));
}

NumArray_Complex NumArray_ComplexTan(NumArray_Complex z) {
    double cx = std::cos(z.re);
    double sy = std::sinh(z.im);
    double d = cx * cx + sy * sy;
    return cplx(cx * std::sin(z.re) / d, std::cosh(z.im) * sy / d);
}

NumArray_Complex NumArray_ComplexExp(NumArray_Complex z) {
    double e = std::exp(z.re);
    return cplx(std::cos(z.im) * e, std::sin(z.im) * e);
}

NumArray_Complex NumArray_ComplexLog(NumArray_Complex z) {
    return cplx(std::log(std::hypot(z.re, z.im)), std::atan2(z.im, z.re));
}

/* A positive real argument gives exactly log10 of it, as a real element does. */
NumArray_Complex NumArray_ComplexLog10(NumArray_Complex z) {
    return cplx(std::log10(std::hypot(z.re, z.im)), std::atan2(z.im, z.re) / LN_10);
}

/* The principal root; an imaginary part of -0.0 or NaN counts as not negative. */
NumArray_Complex NumArray_ComplexSqrt(NumArray_Complex z) {
    double r = std::hypot(z.re, z.im);
    double re = std::sqrt((z.re + r) * 0.5);
    double im = std::sqrt((r - z.re) * 0.5);
    if (z.im < 0.0) im = -im;
    return cplx(re, im);
}

NumArray_Complex NumArray_ComplexPow(NumArray_Complex a, NumArray_Complex b) {
    NumArray_Complex L = NumArray_ComplexLog(a);
    NumArray_Complex w = cplx(L.re * b.re - L.im * b.im, b.im * L.re + b.re * L.im);
    return NumArray_ComplexExp(w);
}

NumArray_Complex NumArray_ComplexSinh(NumArray_Complex z) {
    return cplx(std::sinh(z.re) * std::cos(z.im), std::cosh(z.re) * std::sin(z.im));
}

NumArray_Complex NumArray_ComplexCosh(NumArray_Complex z) {
    return cplx(std::cosh(z.re) * std::cos(z.im), std::sinh(z.re) * std::sin(z.im));
}

NumArray_Complex NumArray_ComplexTanh(NumArray_Complex z) {
    double x2 = 2.0 * z.re;
    double y2 = 2.0 * z.im;
    double d = std::cosh(x2) + std::cos(y2);
    return cplx(std::sinh(x2) / d, std::sin(y2) / d);
}

/* The principal value -i log(iz + sqrt(1 - z^2)). */
NumArray_Complex NumArray_ComplexAsin(NumArray_Complex z) {
    double x = z.re, y = z.im;
    double c = (1.0 - x * x) + y * y;
    double t = (-2.0 * x) * y;
    double h = std::hypot(c, t);
    double f = std::sqrt((c + h) * 0.5);
    double g = std::sqrt((h - c) * 0.5);
    if (t < 0.0) g = -g;	/* a t of -0 keeps g positive */
    NumArray_Complex L = NumArray_ComplexLog(cplx(f - y, x + g));
    return cplx(L.im, -L.re);
}

NumArray_Complex NumArray_ComplexAcos(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAsin(z);
    return cplx(HALF_PI - s.re, -s.im);
}

NumArray_Complex NumArray_ComplexAtan(NumArray_Complex z) {
    double x = z.re, y = z.im;
    double re = 0.5 * std::atan2(2.0 * x, (1.0 - x * x) - y * y);
    double num = (y + 1.0) * (y + 1.0) + x * x;
    double den = (y - 1.0) * (y - 1.0) + x * x;
    double im = 0.25 * std::log(num / den);
    return cplx(re, im);
}

/* -i asin(iz) */
NumArray_Complex NumArray_ComplexAsinh(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAsin(cplx(-z.im, z.re));
    return cplx(s.im, -s.re);
}

/* i acos(z) */
NumArray_Complex NumArray_ComplexAcosh(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAcos(z);
    return cplx(-s.im, s.re);
}

/* -i atan(iz) */
NumArray_Complex NumArray_ComplexAtanh(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAtan(cplx(-z.im, z.re));
    return cplx(s.im, -s.re);
}
