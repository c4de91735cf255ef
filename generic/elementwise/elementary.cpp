/*
 * elementary.cpp --
 *
 *	The elementary functions sqrt, exp, log, log10, the trigonometric and
 *	hyperbolic functions and their inverses, element by element.  Int and
 *	double input is computed by the math library in double and stays real:
 *	outside a function's real domain the element is what the library gives
 *	there (NaN or an infinity), never a complex number.  Complex input goes
 *	through the complex functions of complexfuncs.cpp.
 */

#include "commands.h"
#include "core/complexfuncs.h"
#include "elementwise/unaryframe.h"

#include <cmath>

namespace {

/* Real f of the math library, complex c of the package. */
template <double (*f)(double), NumArray_Complex (*c)(NumArray_Complex)> struct Elementary {
    static double apply(NaWideInt x) { return f((double) x); }
    static double apply(double x) { return f(x); }
    static NumArray_Complex apply(NumArray_Complex z) { return c(z); }
};

/* Plain functions, so that the templates above take their addresses. */
double realSqrt(double x) { return std::sqrt(x); }
double realExp(double x) { return std::exp(x); }
double realLog(double x) { return std::log(x); }
double realLog10(double x) { return std::log10(x); }
double realSin(double x) { return std::sin(x); }
double realCos(double x) { return std::cos(x); }
double realTan(double x) { return std::tan(x); }
double realSinh(double x) { return std::sinh(x); }
double realCosh(double x) { return std::cosh(x); }
double realTanh(double x) { return std::tanh(x); }
double realAsin(double x) { return std::asin(x); }
double realAcos(double x) { return std::acos(x); }
double realAtan(double x) { return std::atan(x); }
double realAsinh(double x) { return std::asinh(x); }
double realAcosh(double x) { return std::acosh(x); }
double realAtanh(double x) { return std::atanh(x); }

using Sqrt = Elementary<realSqrt, NumArray_ComplexSqrt>;
using Exp = Elementary<realExp, NumArray_ComplexExp>;
using Log = Elementary<realLog, NumArray_ComplexLog>;
using Log10 = Elementary<realLog10, NumArray_ComplexLog10>;
using Sin = Elementary<realSin, NumArray_ComplexSin>;
using Cos = Elementary<realCos, NumArray_ComplexCos>;
using Tan = Elementary<realTan, NumArray_ComplexTan>;
using Sinh = Elementary<realSinh, NumArray_ComplexSinh>;
using Cosh = Elementary<realCosh, NumArray_ComplexCosh>;
using Tanh = Elementary<realTanh, NumArray_ComplexTanh>;
using Asin = Elementary<realAsin, NumArray_ComplexAsin>;
using Acos = Elementary<realAcos, NumArray_ComplexAcos>;
using Atan = Elementary<realAtan, NumArray_ComplexAtan>;
using Asinh = Elementary<realAsinh, NumArray_ComplexAsinh>;
using Acosh = Elementary<realAcosh, NumArray_ComplexAcosh>;
using Atanh = Elementary<realAtanh, NumArray_ComplexAtanh>;

} // namespace

OMBRIX_UNARY_COMMAND(NumArraySqrtCmd, Sqrt)
OMBRIX_UNARY_COMMAND(NumArrayExpCmd, Exp)
OMBRIX_UNARY_COMMAND(NumArrayLogCmd, Log)
OMBRIX_UNARY_COMMAND(NumArrayLog10Cmd, Log10)
OMBRIX_UNARY_COMMAND(NumArraySinCmd, Sin)
OMBRIX_UNARY_COMMAND(NumArrayCosCmd, Cos)
OMBRIX_UNARY_COMMAND(NumArrayTanCmd, Tan)
OMBRIX_UNARY_COMMAND(NumArraySinhCmd, Sinh)
OMBRIX_UNARY_COMMAND(NumArrayCoshCmd, Cosh)
OMBRIX_UNARY_COMMAND(NumArrayTanhCmd, Tanh)
OMBRIX_UNARY_COMMAND(NumArrayAsinCmd, Asin)
OMBRIX_UNARY_COMMAND(NumArrayAcosCmd, Acos)
OMBRIX_UNARY_COMMAND(NumArrayAtanCmd, Atan)
OMBRIX_UNARY_COMMAND(NumArrayAsinhCmd, Asinh)
OMBRIX_UNARY_COMMAND(NumArrayAcoshCmd, Acosh)
OMBRIX_UNARY_COMMAND(NumArrayAtanhCmd, Atanh)
