/*
 * nanorder.h --
 *
 *	Element rows of +, .* and of the complex quotients whose NaN results
 *	are the same in every instruction-set copy and at every length.
 *
 *	When both operands of an x86 addition or product are NaN, the
 *	instruction returns its first source (quieted), sign and payload
 *	included.  The compiler takes + and * as commutative and chooses the
 *	order of the sources as it allocates registers: differently in a
 *	vector body and in its remainder, and differently in each copy.  Left
 *	to it, NaN + -NaN gives NaN or -NaN depending on the copy, the layout
 *	of the operands and the length of the row.  The rows here write
 *	those additions and products in assembly with the left operand as the
 *	first source.  So when both operands are NaN the result is the left
 *	one's NaN (quieted), when one is, that one's, and in every other case
 *	the one IEEE result the plain operators give, bit for bit.  Subtraction
 *	and division are not commutative, so the plain operators keep their
 *	order.  The complex formulas are those of elementops.h, step by step:
 *	each product is rounded on its own and every NaN that meets another in
 *	a sum or product is taken from the term the formula writes first.
 *
 *	The instructions are the ones the vectoriser picks for the plain loops,
 *	so the rows cost what those cost.  Only x86-64 builds with GCC's inline
 *	assembly carry them (OMBRIX_NAN_ORDER); elsewhere the plain loops run.
 */

#ifndef OMBRIX_NANORDER_H
#define OMBRIX_NANORDER_H

#include "ombrixapi.h"
#include "core/isa.h"
#include "elementwise/elementops.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

#ifdef OMBRIX_ISA_X86
#define OMBRIX_NAN_ORDER 1

namespace ombrix {
namespace nanorder {

/* The operands of a row: element j of a Row is p[j * S] (S is 1 or -1). */
template <class T, int S> struct Row {
    const T *p;
};
/* Element j is p[j * stride], any stride: read one element at a time. */
template <class T> struct Strided {
    const T *p;
    ptrdiff_t stride;
};
/* The same value for every j (a scalar operand, already widened). */
template <class W> struct Splat {
    W v;
};

/* The copies, one namespace each, compiled for their instruction set. */
#define OMBRIX_NANORDER_LANES 2
#define OMBRIX_NANORDER_VEX 0
namespace baseline {
#include "elementwise/nanorder_kernel.h"
}
#undef OMBRIX_NANORDER_LANES
#undef OMBRIX_NANORDER_VEX

/*
 * GCC takes the target of a region from its pragma; clang applies the
 * target attribute to every function of the region.
 */
#if defined(__clang__)
#define OMBRIX_NANORDER_BEGIN_AVX2 \
    _Pragma("clang attribute push (__attribute__((target(\"avx2\"))), apply_to = function)")
#define OMBRIX_NANORDER_BEGIN_AVX512 \
    _Pragma("clang attribute push (__attribute__((target(\"avx512f,avx512vl,avx512dq,avx512bw\"))), apply_to = function)")
#define OMBRIX_NANORDER_END _Pragma("clang attribute pop")
#else
#define OMBRIX_NANORDER_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define OMBRIX_NANORDER_BEGIN_AVX512 \
    _Pragma("GCC push_options") _Pragma("GCC target(\"avx512f,avx512vl,avx512dq,avx512bw\")")
#define OMBRIX_NANORDER_END _Pragma("GCC pop_options")
#endif

OMBRIX_NANORDER_BEGIN_AVX2
#define OMBRIX_NANORDER_LANES 4
#define OMBRIX_NANORDER_VEX 1
namespace avx2 {
#include "elementwise/nanorder_kernel.h"
}
#undef OMBRIX_NANORDER_LANES
#undef OMBRIX_NANORDER_VEX
OMBRIX_NANORDER_END

OMBRIX_NANORDER_BEGIN_AVX512
#define OMBRIX_NANORDER_LANES 8
#define OMBRIX_NANORDER_VEX 1
namespace avx512 {
#include "elementwise/nanorder_kernel.h"
}
#undef OMBRIX_NANORDER_LANES
#undef OMBRIX_NANORDER_VEX
OMBRIX_NANORDER_END

} // namespace nanorder

/*
 * True when Op's formula may meet two NaNs in a sum or product for the pair
 * L, R in the working type W: real sums and products of two doubles, and
 * the complex sum, product and quotients of every pair (a widened real or
 * int brings a zero that meets the other operand's parts in the products).
 * An int is never NaN, so a real formula with an int operand keeps the
 * plain rows, and so do differences, whose instructions keep the order.
 */
template <class Op, class W, class L, class R>
constexpr bool ordersNaN =
    (std::is_same<W, double>::value && std::is_same<L, double>::value && std::is_same<R, double>::value
     && (Op::pin == NanPin::Sum || Op::pin == NanPin::Product))
    || (std::is_same<W, NumArray_Complex>::value && Op::pin != NanPin::None);

/*
 * One row, out[j] = l(j) op r(j) for j < n, in the copy of the active
 * instruction set; out is apart from both operands.
 */
template <class Op, class W, class LS, class RS>
inline void orderedRow(W *out, LS l, RS r, int n) {
    switch (isaActive()) {
    case IsaAvx512: nanorder::avx512::row<Op::pin>(out, l, r, n); return;
    case IsaAvx2: nanorder::avx2::row<Op::pin>(out, l, r, n); return;
    default: nanorder::baseline::row<Op::pin>(out, l, r, n); return;
    }
}

/* A dense row changed in place: t[j] = t[j] op r(j). */
template <class Op, class W, class RS>
inline void orderedRowInPlace(W *t, RS r, int n) {
    switch (isaActive()) {
    case IsaAvx512: nanorder::avx512::rowInPlace<Op::pin>(t, r, n); return;
    case IsaAvx2: nanorder::avx2::rowInPlace<Op::pin>(t, r, n); return;
    default: nanorder::baseline::rowInPlace<Op::pin>(t, r, n); return;
    }
}

/* The same for operands of any stride, one element at a time. */
template <class Op, class W, class LS, class RS>
inline void orderedPlainRow(W *out, LS l, RS r, int n) {
    nanorder::baseline::plainRow<Op::pin>(out, l, r, n);
}
template <class Op, class W, class RS>
inline void orderedPlainRowInPlace(W *t, ptrdiff_t ts, RS r, int n) {
    nanorder::baseline::plainRowInPlace<Op::pin>(t, ts, r, n);
}

} // namespace ombrix

#endif /* OMBRIX_ISA_X86 */

#endif /* OMBRIX_NANORDER_H */
