/*
 * elemtypes.h --
 *
 *	The element types as C++ types, in one place: their list and count,
 *	the code of each, widening to a wider type, the zero of a type, the
 *	complex helpers, and the builders of the dispatch tables that hold one
 *	routine per element type or per pair of element types.
 */

#ifndef OMBRIX_ELEMTYPES_H
#define OMBRIX_ELEMTYPES_H

#include "ombrixapi.h"
#include "core/isa.h"

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace ombrix {

/* --- The types ------------------------------------------------------------ */

/*
 * NaWideInt (int), double and NumArray_Complex (complex), coded 0, 1 and 2:
 * the order of the codes is the order of promotion.
 */
constexpr int TYPE_COUNT = 3;

constexpr bool isElemType(int code) {
    return code >= 0 && code < TYPE_COUNT;
}

/*
 * A pair table has a slot for every pair of types, the left (or target)
 * type's row first: slot = left type * TYPE_COUNT + right type.
 */
constexpr int PAIR_COUNT = TYPE_COUNT * TYPE_COUNT;

constexpr int pairSlot(int left, int right) {
    return left * TYPE_COUNT + right;
}

template <class T> struct ElemCode;
template <> struct ElemCode<NaWideInt> { static constexpr int value = NumArray_Int; };
template <> struct ElemCode<double> { static constexpr int value = NumArray_Float64; };
template <> struct ElemCode<NumArray_Complex> { static constexpr int value = NumArray_Complex128; };

template <int code> struct ElemOfCode;
template <> struct ElemOfCode<NumArray_Int> { typedef NaWideInt type; };
template <> struct ElemOfCode<NumArray_Float64> { typedef double type; };
template <> struct ElemOfCode<NumArray_Complex128> { typedef NumArray_Complex type; };
template <int code> using ElemOf = typename ElemOfCode<code>::type;

/* The wider of two element types. */
template <class A, class B>
using CommonElem = std::conditional_t<(ElemCode<A>::value >= ElemCode<B>::value), A, B>;

/* True when an element of type From converts to To without narrowing. */
template <class To, class From>
constexpr bool widens = ElemCode<To>::value >= ElemCode<From>::value;

/*
 * Every pair of types by name, in slot order, and the pairs that do not
 * narrow (target type, value type), for the routines named after their
 * pair: X(args..., left type, right type) for each.
 */
#define OMBRIX_EACH_PAIR(X, ...)						\
    X(__VA_ARGS__, NaWideInt, NaWideInt) X(__VA_ARGS__, NaWideInt, double)	\
    X(__VA_ARGS__, NaWideInt, NumArray_Complex)					\
    X(__VA_ARGS__, double, NaWideInt) X(__VA_ARGS__, double, double)		\
    X(__VA_ARGS__, double, NumArray_Complex)					\
    X(__VA_ARGS__, NumArray_Complex, NaWideInt)					\
    X(__VA_ARGS__, NumArray_Complex, double)					\
    X(__VA_ARGS__, NumArray_Complex, NumArray_Complex)
#define OMBRIX_WIDENING_PAIRS(X, ...)						\
    X(__VA_ARGS__, NaWideInt, NaWideInt)					\
    X(__VA_ARGS__, double, NaWideInt) X(__VA_ARGS__, double, double)		\
    X(__VA_ARGS__, NumArray_Complex, NaWideInt)					\
    X(__VA_ARGS__, NumArray_Complex, double)					\
    X(__VA_ARGS__, NumArray_Complex, NumArray_Complex)

/* --- Values --------------------------------------------------------------- */

/* The complex number (re, im). */
inline NumArray_Complex cplx(double re, double im) {
    NumArray_Complex c;
    c.re = re;
    c.im = im;
    return c;
}

/*
 * Widening of an element to the type W: an int to the double of the same
 * value, a real number to (x, +0.0); the identity for W itself.  There is
 * no narrowing.
 */
template <class W> struct Widen;
template <> struct Widen<NaWideInt> {
    static NaWideInt from(NaWideInt v) { return v; }
};
template <> struct Widen<double> {
    static double from(NaWideInt v) { return (double) v; }
    static double from(double v) { return v; }
};
template <> struct Widen<NumArray_Complex> {
    static NumArray_Complex from(NaWideInt v) { return {(double) v, 0.0}; }
    static NumArray_Complex from(double v) { return {v, 0.0}; }
    static NumArray_Complex from(NumArray_Complex v) { return v; }
};
template <class W, class T> inline W widen(T v) { return Widen<W>::from(v); }

/* The zero of a type, where sums start: 0, +0.0, (+0.0, +0.0). */
template <class T> inline T zeroOf();
template <> inline NaWideInt zeroOf<NaWideInt>() { return 0; }
template <> inline double zeroOf<double>() { return 0.0; }
template <> inline NumArray_Complex zeroOf<NumArray_Complex>() { return {0.0, 0.0}; }

/* --- Complex arithmetic --------------------------------------------------- */

/* A product rounded on its own (isa.h says why). */
inline double product(double a, double b) { return OMBRIX_ROUNDED_PRODUCT(a, b); }

/*
 * (ac - bd) + (ad + bc)i, each of the four products rounded on its own.
 * The parts are formed in this order, the real part first (a braced list
 * fixes the order; a function's arguments would not).
 */
inline NumArray_Complex complexProduct(NumArray_Complex l, NumArray_Complex r) {
    return {product(l.re, r.re) - product(l.im, r.im), product(l.re, r.im) + product(l.im, r.re)};
}

/* ((ac + bd) + (bc - ad)i) / (c^2 + d^2): no scaling, no test for a zero divisor. */
inline NumArray_Complex complexQuotient(NumArray_Complex l, NumArray_Complex r) {
    double den = product(r.re, r.re) + product(r.im, r.im);
    return {(product(l.re, r.re) + product(l.im, r.im)) / den,
	    (product(l.im, r.re) - product(l.re, r.im)) / den};
}

/* --- Dispatch tables ------------------------------------------------------ */

/*
 * A family of routines is a struct that gives, for an element type T (a
 * type table) or a pair L, R (a pair table):
 *   Routine              the routine pointer type of its table;
 *   defined<T>           whether the family computes for that type;
 *   loop<T>              its routine there, an instantiation of its walk;
 *   stub<T>              the routine of a type it does not compute for.
 * Only the one chosen for a slot is instantiated.  A family defined for
 * every type or pair derives from EveryType or EveryPair and needs no stub.
 */
struct EveryType {
    template <class T> static constexpr bool defined = true;
};
struct EveryPair {
    template <class L, class R> static constexpr bool defined = true;
};

template <class F, class T> constexpr typename F::Routine typeRoutine() {
    if constexpr (F::template defined<T>) {
	return F::template loop<T>;
    } else {
	return F::template stub<T>;
    }
}

template <class F, class L, class R> constexpr typename F::Routine pairRoutine() {
    if constexpr (F::template defined<L, R>) {
	return F::template loop<L, R>;
    } else {
	return F::template stub<L, R>;
    }
}

template <class Fn> using TypeTable = std::array<Fn, TYPE_COUNT>;
template <class Fn> using PairTable = std::array<Fn, PAIR_COUNT>;

template <class F, int... C>
constexpr TypeTable<typename F::Routine> typeTableOf(std::integer_sequence<int, C...>) {
    return {{typeRoutine<F, ElemOf<C>>()...}};
}

template <class F, int... S>
constexpr PairTable<typename F::Routine> pairTableOf(std::integer_sequence<int, S...>) {
    return {{pairRoutine<F, ElemOf<S / TYPE_COUNT>, ElemOf<S % TYPE_COUNT>>()...}};
}

/* Slot t: the family's routine for the type of code t. */
template <class F> constexpr TypeTable<typename F::Routine> typeTable() {
    return typeTableOf<F>(std::make_integer_sequence<int, TYPE_COUNT>());
}

/* Slot pairSlot(l, r): the family's routine for the types of codes l and r. */
template <class F> constexpr PairTable<typename F::Routine> pairTable() {
    return pairTableOf<F>(std::make_integer_sequence<int, PAIR_COUNT>());
}

/*
 * Tables of routines that bear a name of their own (Cmd_loop_<left>_<right>),
 * each defined as the family's routine of its pair: a named routine placed
 * in the slot of its pair, every other of the N slots empty.
 */
template <class Fn> struct NamedRoutine {
    int slot;
    Fn routine;
};
template <class Fn, std::size_t N, std::size_t K>
constexpr std::array<Fn, N> placeRoutines(const NamedRoutine<Fn> (&named)[K]) {
    std::array<Fn, N> table{};
    for (std::size_t k = 0; k < K; k++) table[named[k].slot] = named[k].routine;
    return table;
}
template <class Fn, std::size_t N> constexpr bool everySlotFilled(const std::array<Fn, N> &table) {
    for (std::size_t k = 0; k < N; k++) {
	if (table[k] == nullptr) return false;
    }
    return true;
}
#define OMBRIX_NAMED_SLOT(CMD, L, R)						\
    {ombrix::pairSlot(ombrix::ElemCode<L>::value, ombrix::ElemCode<R>::value), CMD##_loop_##L##_##R},

/*
 * The stub of a one-type table: names the type.  It takes the table's
 * routine signature, whatever follows the interpreter.
 */
inline constexpr char UNDEFINED_FOR_TYPE[] = "Undefined function for datatype %s";

template <class T, class... Rest> int undefinedForType(Tcl_Interp *interp, Rest...) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf(UNDEFINED_FOR_TYPE, NumArray_typename[ElemCode<T>::value]));
    return 1;
}

} // namespace ombrix

#endif /* OMBRIX_ELEMTYPES_H */
