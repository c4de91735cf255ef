/*
 * elementops.h --
 *
 *	The element operations shared by the binary operators (binops) and the
 *	assignment operators (assignops).  An operation says what happens to one
 *	pair of elements and nothing else; the walks over arrays are written
 *	once elsewhere.
 *
 *	Every operation works on one type W, the common type of the pair (an
 *	int meeting a double becomes that double; a real meeting a complex
 *	becomes (x, +0.0) and takes part in the full complex formula, so that
 *	signed zeros, infinities and NaN come out of the formula).
 */

#ifndef OMBRIX_ELEMENTOPS_H
#define OMBRIX_ELEMENTOPS_H

#include "ombrixapi.h"
#include "core/complexfuncs.h"
#include "core/elemtypes.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace ombrix {

/* --- Int arithmetic -------------------------------------------------------- */

/* 32-bit two's-complement arithmetic that wraps instead of overflowing. */
inline NaWideInt wrapAdd(NaWideInt a, NaWideInt b) { return (NaWideInt) ((uint32_t) a + (uint32_t) b); }
inline NaWideInt wrapSub(NaWideInt a, NaWideInt b) { return (NaWideInt) ((uint32_t) a - (uint32_t) b); }
inline NaWideInt wrapMul(NaWideInt a, NaWideInt b) { return (NaWideInt) ((uint32_t) a * (uint32_t) b); }

/* Truncating division of a nonzero divisor; INT_MIN / -1 wraps to INT_MIN. */
inline NaWideInt intQuotient(NaWideInt n, NaWideInt d) {
    return d == -1 ? (NaWideInt) (0u - (uint32_t) n) : n / d;
}
/* The remainder takes the sign of the dividend; INT_MIN % -1 is 0. */
inline NaWideInt intRemainder(NaWideInt n, NaWideInt d) {
    return d == -1 ? 0 : n % d;
}

/* --- Operation families -------------------------------------------------- */

/* The one failure of an element operation. */
inline constexpr char INTEGER_DIVISION_BY_ZERO[] = "Integer division by zero";

/* Which operand of an int-by-int operation is a divisor to test for zero. */
enum class Divisor { None, Left, Right };

/*
 * The formula of an operation as the rows of nanorder.h compute it, with
 * the left operand's NaN first wherever a sum or product meets two: l + r,
 * l * r (complexProduct for complex numbers), complexQuotient(l, r) or
 * complexQuotient(r, l).  None for the operations whose instructions keep
 * the order by themselves (differences, quotients of reals) or that meet
 * no NaN (ints, comparisons).
 */
enum class NanPin { None, Sum, Product, Quotient, LeftQuotient };

/*
 * The element types an operation takes, on either side: all three, int and
 * double, or int only.  The pairs outside are undefined for the operator.
 */
enum class Domain { All, Real, Int };

template <class Op, class T>
constexpr bool accepts = Op::domain == Domain::All
    || (Op::domain == Domain::Real && !std::is_same<T, NumArray_Complex>::value)
    || std::is_same<T, NaWideInt>::value;

/*
 * Every family says whether its loops gain from vector instructions; one
 * that calls out of line per element (pow) does not.
 */

/* Works in the common type and yields it. */
struct Arithmetic {
    static constexpr Domain domain = Domain::All;
    static constexpr bool vectorisable = true;
    static constexpr Divisor divisor = Divisor::None;
    static constexpr NanPin pin = NanPin::None;
    template <class L, class R> using Work = CommonElem<L, R>;
    template <class W> using Result = W;
};

/* Works in the common type and yields int 0 or 1. */
struct Predicate {
    static constexpr Domain domain = Domain::All;
    static constexpr bool vectorisable = true;
    static constexpr Divisor divisor = Divisor::None;
    static constexpr NanPin pin = NanPin::None;
    template <class L, class R> using Work = CommonElem<L, R>;
    template <class W> using Result = NaWideInt;
};

/* Int division has no vector instruction; the rest of a vectorisable family has. */
template <class Op, class W>
constexpr bool vectorises = Op::vectorisable
    && !(Op::divisor != Divisor::None && std::is_same<W, NaWideInt>::value);

/* --- Arithmetic ---------------------------------------------------------- */

struct Plus : Arithmetic {
    static constexpr NanPin pin = NanPin::Sum;
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return wrapAdd(l, r); }
    static double apply(double l, double r) { return l + r; }
    static NumArray_Complex apply(NumArray_Complex l, NumArray_Complex r) {
	return {l.re + r.re, l.im + r.im};
    }
};

struct Minus : Arithmetic {
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return wrapSub(l, r); }
    static double apply(double l, double r) { return l - r; }
    static NumArray_Complex apply(NumArray_Complex l, NumArray_Complex r) {
	return {l.re - r.re, l.im - r.im};
    }
};

struct Times : Arithmetic {
    static constexpr NanPin pin = NanPin::Product;
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return wrapMul(l, r); }
    static double apply(double l, double r) { return l * r; }
    static NumArray_Complex apply(NumArray_Complex l, NumArray_Complex r) {
	return complexProduct(l, r);
    }
};

/* Left divided by right. */
struct Rdivide : Arithmetic {
    static constexpr Divisor divisor = Divisor::Right;
    static constexpr NanPin pin = NanPin::Quotient;
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return intQuotient(l, r); }
    static double apply(double l, double r) { return l / r; }
    static NumArray_Complex apply(NumArray_Complex l, NumArray_Complex r) {
	return complexQuotient(l, r);
    }
};

/* Right divided by left. */
struct Ldivide : Arithmetic {
    static constexpr Divisor divisor = Divisor::Left;
    static constexpr NanPin pin = NanPin::LeftQuotient;
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return intQuotient(r, l); }
    static double apply(double l, double r) { return r / l; }
    static NumArray_Complex apply(NumArray_Complex l, NumArray_Complex r) {
	return complexQuotient(r, l);
    }
};

/* Defined for two ints only. */
struct Reminder : Arithmetic {
    static constexpr Domain domain = Domain::Int;
    static constexpr Divisor divisor = Divisor::Right;
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return intRemainder(l, r); }
};

/* Never yields int: two ints are raised as doubles. */
struct Pow {
    static constexpr Domain domain = Domain::All;
    static constexpr bool vectorisable = false;
    static constexpr Divisor divisor = Divisor::None;
    static constexpr NanPin pin = NanPin::None;
    template <class L, class R>
    using Work = std::conditional_t<std::is_same<CommonElem<L, R>, NaWideInt>::value,
				    double, CommonElem<L, R>>;
    template <class W> using Result = W;
    static double apply(double l, double r) { return std::pow(l, r); }
    static NumArray_Complex apply(NumArray_Complex l, NumArray_Complex r) {
	return NumArray_ComplexPow(l, r);
    }
};

/* The replacement of the assignment "=": the value wins. */
struct Assign : Arithmetic {
    template <class W> static W apply(W, W r) { return r; }
};

/* --- Comparison, equality, logic ----------------------------------------- */

/* Order is defined between ints and doubles only. */
struct Ordering : Predicate {
    static constexpr Domain domain = Domain::Real;
};

struct Greater : Ordering {
    template <class W> static NaWideInt apply(W l, W r) { return l > r; }
};
struct Lesser : Ordering {
    template <class W> static NaWideInt apply(W l, W r) { return l < r; }
};
struct GreaterEqual : Ordering {
    template <class W> static NaWideInt apply(W l, W r) { return l >= r; }
};
struct LesserEqual : Ordering {
    template <class W> static NaWideInt apply(W l, W r) { return l <= r; }
};

struct Equal : Predicate {
    template <class W> static NaWideInt apply(W l, W r) { return l == r; }
    static NaWideInt apply(NumArray_Complex l, NumArray_Complex r) {
	return (l.re == r.re) & (l.im == r.im);
    }
};
struct Unequal : Predicate {
    template <class W> static NaWideInt apply(W l, W r) { return l != r; }
    static NaWideInt apply(NumArray_Complex l, NumArray_Complex r) {
	return !((l.re == r.re) & (l.im == r.im));
    }
};

struct And : Predicate {
    static constexpr Domain domain = Domain::Int;
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return (l != 0) & (r != 0); }
};
struct Or : Predicate {
    static constexpr Domain domain = Domain::Int;
    static NaWideInt apply(NaWideInt l, NaWideInt r) { return (l | r) != 0; }
};

/*
 * Ints and doubles only.  The selection keeps R whenever the comparison
 * fails (NaN, equal zeros).
 */
struct Selection : Arithmetic {
    static constexpr Domain domain = Domain::Real;
};
struct Min : Selection {
    template <class W> static W apply(W l, W r) { return l < r ? l : r; }
};
struct Max : Selection {
    template <class W> static W apply(W l, W r) { return l > r ? l : r; }
};

} // namespace ombrix

#endif /* OMBRIX_ELEMENTOPS_H */
