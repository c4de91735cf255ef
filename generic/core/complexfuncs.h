/*
 * complexfuncs.h --
 *
 *	Elementary functions of one complex number (two for the power), built
 *	from the real functions of the math library by fixed formulas.  The
 *	formulas and their order of evaluation are part of the results: zeros,
 *	infinities and NaN go through them unchanged, there are no special
 *	cases.  Internal to the package.
 */

#ifndef OMBRIX_COMPLEXFUNCS_H
#define OMBRIX_COMPLEXFUNCS_H

#include "ombrixapi.h"

NumArray_Complex NumArray_ComplexSin(NumArray_Complex z);
NumArray_Complex NumArray_ComplexCos(NumArray_Complex z);
NumArray_Complex NumArray_ComplexTan(NumArray_Complex z);
NumArray_Complex NumArray_ComplexExp(NumArray_Complex z);
NumArray_Complex NumArray_ComplexLog(NumArray_Complex z);
NumArray_Complex NumArray_ComplexLog10(NumArray_Complex z);
NumArray_Complex NumArray_ComplexSqrt(NumArray_Complex z);
NumArray_Complex NumArray_ComplexPow(NumArray_Complex a, NumArray_Complex b);
NumArray_Complex NumArray_ComplexSinh(NumArray_Complex z);
NumArray_Complex NumArray_ComplexCosh(NumArray_Complex z);
NumArray_Complex NumArray_ComplexTanh(NumArray_Complex z);
NumArray_Complex NumArray_ComplexAsin(NumArray_Complex z);
NumArray_Complex NumArray_ComplexAcos(NumArray_Complex z);
NumArray_Complex NumArray_ComplexAtan(NumArray_Complex z);
NumArray_Complex NumArray_ComplexAsinh(NumArray_Complex z);
NumArray_Complex NumArray_ComplexAcosh(NumArray_Complex z);
NumArray_Complex NumArray_ComplexAtanh(NumArray_Complex z);

#endif /* OMBRIX_COMPLEXFUNCS_H */
