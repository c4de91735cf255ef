/*
 * rowkernels.h --
 *
 *	Rows for the element-wise walks (binops, assignops): the rows of an
 *	operand, and the innermost loops over one row of elements with plain
 *	typed pointers and a fixed stride.  A row of stride 1 or -1 is handed
 *	to a loop built for the instruction set of isa.h (x86-64 builds carry
 *	baseline, AVX2 and AVX-512 copies); any other stride runs one plain
 *	loop.
 *
 *	No copy enables FMA, and every product of the element operations sits
 *	behind an association barrier, so that all copies round every product
 *	on its own and give the same bits.  Sums and products that may meet
 *	two NaN operands (ordersNaN) run the rows of nanorder.h instead, which
 *	fix the order of the operands, so that the NaN of the result is the
 *	same in every copy and at every length too.
 */

#ifndef OMBRIX_ROWKERNELS_H
#define OMBRIX_ROWKERNELS_H

#include "core/ombrixInt.h"
#include "elementwise/elementops.h"
#include "elementwise/nanorder.h"
#include "core/isa.h"

#include <cstddef>

namespace ombrix {

/*
 * The rows of one operand, in row-major order: the iterator's rows, or the
 * whole array as a single row when the caller asked for it (dense arrays).
 */
template <class T> class Rows {
public:
    Rows(NumArrayInfo *info, NumArraySharedBuffer *buf, int denseLen) : iter_(denseLen < 0) {
	if (iter_) {
	    NumArrayIteratorInit(info, buf, &it_);
	    ptr = static_cast<T *>(NumArrayIteratorDeRefPtr(&it_));
	    length = NumArrayIteratorRowLength(&it_);
	    stride = NumArrayIteratorRowPitchTyped(&it_);
	} else {
	    ptr = reinterpret_cast<T *>(static_cast<char *>(buf->data) + info->offset);
	    length = denseLen;
	    stride = 1;
	}
    }
    ~Rows() { if (iter_) NumArrayIteratorFree(&it_); }
    Rows(const Rows &) = delete;
    Rows &operator=(const Rows &) = delete;

    /* Moves to the next row; false after the last one. */
    bool next() {
	if (!iter_) return false;
	ptr = static_cast<T *>(NumArrayIteratorAdvanceRow(&it_));
	return ptr != nullptr;
    }

    T *ptr;
    int length;
    int stride;

private:
    bool iter_;
    NumArrayIterator it_;
};

/*
 * Unit-stride loops, one copy per instruction set.  A stride S of +1 or -1
 * is a template argument, so that a reversed view vectorises as well:
 *   both:    out[j] = l[j*SL] op r[j*SR]
 *   left:    out[j] = lv op r[j*SR]
 *   right:   out[j] = l[j*SL] op rv
 *   update:  t[j] = t[j] op v[j]       (in place)
 *   fill:    t[j] = t[j] op v          (in place)
 * The baseline copy vectorises too (two lanes of SSE2 on x86-64), which
 * -O2's cost model alone would not do for most of these loops.
 * Each loop is unrolled four times over: with one vector in flight per
 * iteration, a row that lives in L2 or L3 runs at 60-75% of the speed it
 * reaches with four (in-place rows gain the most).  Unrolling changes no
 * result: every element is computed on its own.
 */
#define OMBRIX_ROW_UNROLL _Pragma("GCC unroll 4")
#define OMBRIX_DENSE_KERNELS(SUFFIX, TARGET)					\
    template <class Op, class W, class Res, class L, class R, int SL, int SR> TARGET \
    void denseBoth##SUFFIX(Res *__restrict out, const L *__restrict lp,		\
			   const R *__restrict rp, int n) {			\
	OMBRIX_ROW_UNROLL for (int j = 0; j < n; j++) {				\
	    out[j] = Op::apply(widen<W>(lp[(ptrdiff_t) j * SL]), widen<W>(rp[(ptrdiff_t) j * SR])); \
	}									\
    }										\
    template <class Op, class W, class Res, class R, int SR> TARGET		\
    void denseLeft##SUFFIX(Res *__restrict out, W lv, const R *__restrict rp, int n) { \
	OMBRIX_ROW_UNROLL for (int j = 0; j < n; j++) out[j] = Op::apply(lv, widen<W>(rp[(ptrdiff_t) j * SR])); \
    }										\
    template <class Op, class W, class Res, class L, int SL> TARGET		\
    void denseRight##SUFFIX(Res *__restrict out, const L *__restrict lp, W rv, int n) { \
	OMBRIX_ROW_UNROLL for (int j = 0; j < n; j++) out[j] = Op::apply(widen<W>(lp[(ptrdiff_t) j * SL]), rv); \
    }										\
    template <class Op, class T, class V> TARGET				\
    void denseUpdate##SUFFIX(T *__restrict tp, const V *__restrict vp, int n) { \
	OMBRIX_ROW_UNROLL for (int j = 0; j < n; j++) tp[j] = Op::apply(tp[j], widen<T>(vp[j]));	\
    }										\
    template <class Op, class T> TARGET						\
    void denseFill##SUFFIX(T *__restrict tp, T v, int n) {			\
	OMBRIX_ROW_UNROLL for (int j = 0; j < n; j++) tp[j] = Op::apply(tp[j], v);		\
    }

OMBRIX_DENSE_KERNELS(Baseline, OMBRIX_VECTORIZE)
#ifdef OMBRIX_ISA_X86
OMBRIX_DENSE_KERNELS(Avx2, OMBRIX_TARGET_AVX2 OMBRIX_VECTORIZE)
OMBRIX_DENSE_KERNELS(Avx512, OMBRIX_TARGET_AVX512 OMBRIX_VECTORIZE)
#endif

/*
 * Rows of any stride.  Unit strides of a vectorising operation go to the
 * loops above; everything else is one plain loop.
 */

template <class Op, class W, class Res, class L, class R>
inline void rowBoth(Res *__restrict out, const L *__restrict lp, int ls,
		    const R *__restrict rp, int rs, int n) {
#ifdef OMBRIX_NAN_ORDER
    if constexpr (ordersNaN<Op, W, L, R>) {
	using namespace nanorder;
	if (ls == 1 && rs == 1) return orderedRow<Op>(out, Row<L, 1>{lp}, Row<R, 1>{rp}, n);
	if (ls == 1 && rs == -1) return orderedRow<Op>(out, Row<L, 1>{lp}, Row<R, -1>{rp}, n);
	if (ls == -1 && rs == 1) return orderedRow<Op>(out, Row<L, -1>{lp}, Row<R, 1>{rp}, n);
	return orderedPlainRow<Op>(out, Strided<L>{lp, ls}, Strided<R>{rp, rs}, n);
    }
#endif
    if constexpr (vectorises<Op, W>) {
	if (ls == 1 && rs == 1) {
	    OMBRIX_DISPATCH(denseBoth, OMBRIX_TYPES(Op, W, Res, L, R, 1, 1), (out, lp, rp, n))
	}
	if (ls == 1 && rs == -1) {
	    OMBRIX_DISPATCH(denseBoth, OMBRIX_TYPES(Op, W, Res, L, R, 1, -1), (out, lp, rp, n))
	}
	if (ls == -1 && rs == 1) {
	    OMBRIX_DISPATCH(denseBoth, OMBRIX_TYPES(Op, W, Res, L, R, -1, 1), (out, lp, rp, n))
	}
    }
    for (int j = 0; j < n; j++) {
	out[j] = Op::apply(widen<W>(lp[(ptrdiff_t) j * ls]), widen<W>(rp[(ptrdiff_t) j * rs]));
    }
}

template <class Op, class W, class Res, class R>
inline void rowScalarLeft(Res *__restrict out, W lv, const R *__restrict rp, int rs, int n) {
#ifdef OMBRIX_NAN_ORDER
    if constexpr (ordersNaN<Op, W, W, R>) {
	using namespace nanorder;
	if (rs == 1) return orderedRow<Op>(out, Splat<W>{lv}, Row<R, 1>{rp}, n);
	if (rs == -1) return orderedRow<Op>(out, Splat<W>{lv}, Row<R, -1>{rp}, n);
	return orderedPlainRow<Op>(out, Splat<W>{lv}, Strided<R>{rp, rs}, n);
    }
#endif
    if constexpr (vectorises<Op, W>) {
	if (rs == 1) {
	    OMBRIX_DISPATCH(denseLeft, OMBRIX_TYPES(Op, W, Res, R, 1), (out, lv, rp, n))
	}
	if (rs == -1) {
	    OMBRIX_DISPATCH(denseLeft, OMBRIX_TYPES(Op, W, Res, R, -1), (out, lv, rp, n))
	}
    }
    for (int j = 0; j < n; j++) out[j] = Op::apply(lv, widen<W>(rp[(ptrdiff_t) j * rs]));
}

template <class Op, class W, class Res, class L>
inline void rowScalarRight(Res *__restrict out, const L *__restrict lp, int ls, W rv, int n) {
#ifdef OMBRIX_NAN_ORDER
    if constexpr (ordersNaN<Op, W, L, W>) {
	using namespace nanorder;
	if (ls == 1) return orderedRow<Op>(out, Row<L, 1>{lp}, Splat<W>{rv}, n);
	if (ls == -1) return orderedRow<Op>(out, Row<L, -1>{lp}, Splat<W>{rv}, n);
	return orderedPlainRow<Op>(out, Strided<L>{lp, ls}, Splat<W>{rv}, n);
    }
#endif
    if constexpr (vectorises<Op, W>) {
	if (ls == 1) {
	    OMBRIX_DISPATCH(denseRight, OMBRIX_TYPES(Op, W, Res, L, 1), (out, lp, rv, n))
	}
	if (ls == -1) {
	    OMBRIX_DISPATCH(denseRight, OMBRIX_TYPES(Op, W, Res, L, -1), (out, lp, rv, n))
	}
    }
    for (int j = 0; j < n; j++) out[j] = Op::apply(widen<W>(lp[(ptrdiff_t) j * ls]), rv);
}

/* In place: t = t op v, elementwise. */
template <class Op, class T, class V>
inline void rowUpdate(T *__restrict tp, int ts, const V *__restrict vp, int vs, int n) {
#ifdef OMBRIX_NAN_ORDER
    if constexpr (ordersNaN<Op, T, T, V>) {
	using namespace nanorder;
	if (ts == 1 && vs == 1) return orderedRowInPlace<Op>(tp, Row<V, 1>{vp}, n);
	return orderedPlainRowInPlace<Op>(tp, ts, Strided<V>{vp, vs}, n);
    }
#endif
    if constexpr (vectorises<Op, T>) {
	if (ts == 1 && vs == 1) {
	    OMBRIX_DISPATCH(denseUpdate, OMBRIX_TYPES(Op, T, V), (tp, vp, n))
	}
    }
    for (int j = 0; j < n; j++) {
	T &t = tp[(ptrdiff_t) j * ts];
	t = Op::apply(t, widen<T>(vp[(ptrdiff_t) j * vs]));
    }
}

/* In place: t = t op v with one value for the whole row. */
template <class Op, class T>
inline void rowFill(T *__restrict tp, int ts, T v, int n) {
#ifdef OMBRIX_NAN_ORDER
    if constexpr (ordersNaN<Op, T, T, T>) {
	using namespace nanorder;
	if (ts == 1) return orderedRowInPlace<Op>(tp, Splat<T>{v}, n);
	return orderedPlainRowInPlace<Op>(tp, ts, Splat<T>{v}, n);
    }
#endif
    if constexpr (vectorises<Op, T>) {
	if (ts == 1) {
	    OMBRIX_DISPATCH(denseFill, OMBRIX_TYPES(Op, T), (tp, v, n))
	}
    }
    for (int j = 0; j < n; j++) {
	T &t = tp[(ptrdiff_t) j * ts];
	t = Op::apply(t, v);
    }
}

} // namespace ombrix

#endif /* OMBRIX_ROWKERNELS_H */
