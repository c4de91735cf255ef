/*
 * reductions.cpp --
 *
 *	Reductions and statistics along one axis: sum, mean, axismax, axismin,
 *	std, std1, any and all.  Each line along the axis folds into one result
 *	element, strictly in the order of the axis: x_0 first, then x_1, ...
 *
 *	Several lines are folded at once, each with its own accumulator, so that
 *	the work is bound by memory rather than by the latency of one chain of
 *	additions; every accumulator still sees its own line in order, so the
 *	results are those of the plain one-line-at-a-time fold, bit for bit.
 */

#include "commands.h"
#include "core/elemtypes.h"
#include "core/isa.h"
#include "core/ombrixInt.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace ombrix;

namespace {

const char DIMENSION_MISMATCH[] = "Dimension mismatch";
const char EMPTY_ARRAY[] = "Empty array";

/*
 * A fold over one line: init(x_0), then step(acc, x_i) for i = 1 .. N-1 in
 * order, then finish(acc, N).  A fold template left undefined for a type
 * (no specialisation) means the command rejects that type.
 */

template <class T> struct Sum;
template <> struct Sum<NaWideInt> {
    /* Unsigned, so that the sum wraps in two's complement. */
    typedef uint32_t Acc;
    typedef NaWideInt Res;
    static Acc init(NaWideInt x) { return (uint32_t) x; }
    static Acc step(Acc a, NaWideInt x) { return a + (uint32_t) x; }
    static Res finish(Acc a, int) { return (NaWideInt) a; }
};
template <> struct Sum<double> {
    typedef double Acc;
    typedef double Res;
    static Acc init(double x) { return x; }
    static Acc step(Acc a, double x) { return a + x; }
    static Res finish(Acc a, int) { return a; }
};
template <> struct Sum<NumArray_Complex> {
    typedef NumArray_Complex Acc;
    typedef NumArray_Complex Res;
    static Acc init(NumArray_Complex x) { return x; }
    static Acc step(Acc a, NumArray_Complex x) { return {a.re + x.re, a.im + x.im}; }
    static Res finish(Acc a, int) { return a; }
};

/* Int elements are summed in double: the mean never sees a wrapped sum. */
template <class T> struct Mean;
template <> struct Mean<NaWideInt> {
    typedef double Acc;
    typedef double Res;
    static Acc init(NaWideInt x) { return (double) x; }
    static Acc step(Acc a, NaWideInt x) { return a + (double) x; }
    static Res finish(Acc a, int n) { return a / (double) n; }
};
template <> struct Mean<double> {
    typedef double Acc;
    typedef double Res;
    static Acc init(double x) { return x; }
    static Acc step(Acc a, double x) { return a + x; }
    static Res finish(Acc a, int n) { return a / (double) n; }
};
template <> struct Mean<NumArray_Complex> {
    typedef NumArray_Complex Acc;
    typedef NumArray_Complex Res;
    static Acc init(NumArray_Complex x) { return x; }
    static Acc step(Acc a, NumArray_Complex x) { return {a.re + x.re, a.im + x.im}; }
    static Res finish(Acc a, int n) { return {a.re / (double) n, a.im / (double) n}; }
};

/*
 * A later element replaces the running extreme only when it compares
 * strictly beyond it: a NaN after x_0 never wins, a NaN x_0 is never
 * replaced, and of equal values (0.0, -0.0) the earlier stays.
 */
template <class T> struct AxisMax;
template <class T> struct AxisMin;
#define OMBRIX_EXTREME_FOLD(Name, T, cmp) \
    template <> struct Name<T> { \
	typedef T Acc; \
	typedef T Res; \
	static Acc init(T x) { return x; } \
	static Acc step(Acc m, T x) { return x cmp m ? x : m; } \
	static Res finish(Acc m, int) { return m; } \
    };
OMBRIX_EXTREME_FOLD(AxisMax, NaWideInt, >)
OMBRIX_EXTREME_FOLD(AxisMax, double, >)
OMBRIX_EXTREME_FOLD(AxisMin, NaWideInt, <)
OMBRIX_EXTREME_FOLD(AxisMin, double, <)
#undef OMBRIX_EXTREME_FOLD

/*
 * Deviations from the first element: S1 sums them, S2 their squares, both
 * from 0.0 in order.  The square root is taken of the difference as it is,
 * without clamping at zero.
 */
struct Moments {
    double x0, s1, s2;
};
template <class T> struct MomentsFold {
    typedef Moments Acc;
    static Acc init(T x) { return Moments{(double) x, 0.0, 0.0}; }
    static Acc step(Acc a, T x) {
	double d = (double) x - a.x0;
	a.s1 = a.s1 + d;
	a.s2 = a.s2 + d * d;
	return a;
    }
};

template <class T> struct Std;
template <class T> struct Std1;
#define OMBRIX_STD_FOLDS(T) \
    template <> struct Std<T> : MomentsFold<T> { \
	typedef double Res; \
	static Res finish(Acc a, int n) { \
	    if (n == 1) return 0.0; \
	    double nd = (double) n, nm1 = (double) (n - 1); \
	    return std::sqrt(a.s2 / nm1 - ((a.s1 * a.s1) / nd) / nm1); \
	} \
    }; \
    template <> struct Std1<T> : MomentsFold<T> { \
	typedef double Res; \
	static Res finish(Acc a, int n) { \
	    double nd = (double) n; \
	    double m1 = a.s1 / nd; \
	    double m2 = a.s2 / nd; \
	    return std::sqrt(m2 - m1 * m1); \
	} \
    };
OMBRIX_STD_FOLDS(NaWideInt)
OMBRIX_STD_FOLDS(double)
#undef OMBRIX_STD_FOLDS

/* The result depends only on whether some / every element is nonzero. */
template <class T> struct Any;
template <> struct Any<NaWideInt> {
    typedef NaWideInt Acc;
    typedef NaWideInt Res;
    static Acc init(NaWideInt x) { return x != 0; }
    static Acc step(Acc a, NaWideInt x) { return a | (x != 0); }
    static Res finish(Acc a, int) { return a; }
};
template <class T> struct All;
template <> struct All<NaWideInt> {
    typedef NaWideInt Acc;
    typedef NaWideInt Res;
    static Acc init(NaWideInt x) { return x != 0; }
    static Acc step(Acc a, NaWideInt x) { return a & (x != 0); }
    static Res finish(Acc a, int) { return a; }
};

/* --- The fold kernels ---------------------------------------------------- */

/* Lines folded together when neighbouring lines lie one element apart. */
const int DENSE_BLOCK = 64;
/* Elements of each line taken per pass in the dense case. */
const int ROWS = 8;
/* Lines folded together when they lie far apart: one register each. */
const int STRIDED_BLOCK = 8;

/*
 * Folds nb lines whose first elements are consecutive elements in memory;
 * element i of every line lies i * ap bytes beyond its first one.  The inner
 * loop runs over consecutive elements, so it vectorises; with nb a constant
 * the compiler needs no remainder loop.
 */
template <class F, class T>
inline __attribute__((always_inline)) void foldDense(const char *first, int nb, int n, ptrdiff_t ap,
						    typename F::Res *dst) {
    typename F::Acc acc[DENSE_BLOCK];
    const T *x = reinterpret_cast<const T *>(first);
    for (int b = 0; b < nb; b++) acc[b] = F::init(x[b]);
    int i = 1;
    /* ROWS elements of each line per pass over the accumulators, still in order. */
    for (; i + ROWS <= n; i += ROWS) {
	const T *xs[ROWS];
#pragma GCC unroll 8
	for (int u = 0; u < ROWS; u++) xs[u] = reinterpret_cast<const T *>(first + (i + u) * ap);
	for (int b = 0; b < nb; b++) {
	    typename F::Acc a = acc[b];
#pragma GCC unroll 8
	    for (int u = 0; u < ROWS; u++) a = F::step(a, xs[u][b]);
	    acc[b] = a;
	}
    }
    for (; i < n; i++) {
	x = reinterpret_cast<const T *>(first + i * ap);
	for (int b = 0; b < nb; b++) acc[b] = F::step(acc[b], x[b]);
    }
    for (int b = 0; b < nb; b++) dst[b] = F::finish(acc[b], n);
}

/*
 * The same fold for wide runs of neighbouring lines, nblocks blocks of
 * DENSE_BLOCK lines: the accumulators stay in memory (in the first-level
 * cache) and each pass adds ROWS whole stretches of input rows, so that the
 * input is read front to back.  Folding one narrow block at a time would
 * walk down all rows once per block, and for a matrix larger than the
 * second-level cache fetch each row's cache lines from further out once per
 * block.  Each line's order is unchanged.  The inner loops keep a constant
 * trip count, which the compiler vectorises without a remainder loop.
 */
const int WIDE_BLOCKS = 16;

template <class F, class T>
inline __attribute__((always_inline)) void foldWide(const char *first, int nblocks, int n, ptrdiff_t ap,
						   typename F::Res *dst) {
    typename F::Acc acc[WIDE_BLOCKS * DENSE_BLOCK];
    const T *x = reinterpret_cast<const T *>(first);
    for (int k = 0; k < nblocks; k++) {
	for (int b = 0; b < DENSE_BLOCK; b++) acc[k * DENSE_BLOCK + b] = F::init(x[k * DENSE_BLOCK + b]);
    }
    int i = 1;
    for (; i + ROWS <= n; i += ROWS) {
	const T *xs[ROWS];
#pragma GCC unroll 8
	for (int u = 0; u < ROWS; u++) xs[u] = reinterpret_cast<const T *>(first + (i + u) * ap);
	for (int k = 0; k < nblocks; k++) {
	    typename F::Acc *a = acc + k * DENSE_BLOCK;
	    const int o = k * DENSE_BLOCK;
	    for (int b = 0; b < DENSE_BLOCK; b++) {
		typename F::Acc v = a[b];
#pragma GCC unroll 8
		for (int u = 0; u < ROWS; u++) v = F::step(v, xs[u][o + b]);
		a[b] = v;
	    }
	}
    }
    for (; i < n; i++) {
	x = reinterpret_cast<const T *>(first + i * ap);
	for (int k = 0; k < nblocks; k++) {
	    for (int b = 0; b < DENSE_BLOCK; b++) {
		acc[k * DENSE_BLOCK + b] = F::step(acc[k * DENSE_BLOCK + b], x[k * DENSE_BLOCK + b]);
	    }
	}
    }
    for (int k = 0; k < nblocks; k++) {
	for (int b = 0; b < DENSE_BLOCK; b++) dst[k * DENSE_BLOCK + b] = F::finish(acc[k * DENSE_BLOCK + b], n);
    }
}

/*
 * Folds NB lines whose first elements lie lp bytes apart, reading all of
 * them element by element in step: NB independent chains, each accumulator
 * in a register, instead of one chain.
 */
template <class F, class T, int NB>
inline __attribute__((always_inline)) void foldStrided(const char *first, ptrdiff_t lp, int n, ptrdiff_t ap,
						      typename F::Res *dst) {
    typename F::Acc acc[NB];
#pragma GCC unroll 16
    for (int b = 0; b < NB; b++) acc[b] = F::init(*reinterpret_cast<const T *>(first + b * lp));
    for (int i = 1; i < n; i++) {
	const char *p = first + i * ap;
#pragma GCC unroll 16
	for (int b = 0; b < NB; b++) acc[b] = F::step(acc[b], *reinterpret_cast<const T *>(p + b * lp));
    }
#pragma GCC unroll 16
    for (int b = 0; b < NB; b++) dst[b] = F::finish(acc[b], n);
}

/*
 * Folds the count lines whose first elements lie lp bytes apart from first.
 * The AVX2 copy (which AVX-512 uses as well) only widens the vectors
 * across lines; each line's order is the same in both, so is every result.
 */
template <class F, class T>
inline __attribute__((always_inline)) void foldLinesAny(const char *first, int count, ptrdiff_t lp, int n,
							ptrdiff_t ap, typename F::Res *dst) {
    int b = 0;
    if (lp == (ptrdiff_t) sizeof(T)) {
	for (; b + WIDE_BLOCKS * DENSE_BLOCK <= count; b += WIDE_BLOCKS * DENSE_BLOCK) {
	    foldWide<F, T>(first + b * lp, WIDE_BLOCKS, n, ap, dst + b);
	}
	if (count - b >= 2 * DENSE_BLOCK) {
	    const int nblocks = (count - b) / DENSE_BLOCK;
	    foldWide<F, T>(first + b * lp, nblocks, n, ap, dst + b);
	    b += nblocks * DENSE_BLOCK;
	}
	for (; b + DENSE_BLOCK <= count; b += DENSE_BLOCK) {
	    foldDense<F, T>(first + b * lp, DENSE_BLOCK, n, ap, dst + b);
	}
	if (b < count) foldDense<F, T>(first + b * lp, count - b, n, ap, dst + b);
	return;
    }
    for (; b + STRIDED_BLOCK <= count; b += STRIDED_BLOCK) {
	foldStrided<F, T, STRIDED_BLOCK>(first + b * lp, lp, n, ap, dst + b);
    }
    for (; b < count; b++) foldStrided<F, T, 1>(first + b * lp, lp, n, ap, dst + b);
}

template <class F, class T>
void foldLinesBaseline(const char *first, int count, ptrdiff_t lp, int n, ptrdiff_t ap, typename F::Res *dst) {
    foldLinesAny<F, T>(first, count, lp, n, ap, dst);
}

#ifdef OMBRIX_ISA_X86
template <class F, class T>
OMBRIX_TARGET_AVX2 void foldLinesAvx2(const char *first, int count, ptrdiff_t lp, int n, ptrdiff_t ap,
				      typename F::Res *dst) {
    foldLinesAny<F, T>(first, count, lp, n, ap, dst);
}
#endif

template <class F, class T>
using FoldLinesFn = void (*)(const char *, int, ptrdiff_t, int, ptrdiff_t, typename F::Res *);

template <class F, class T> FoldLinesFn<F, T> foldLinesFor(Isa isa) {
#ifdef OMBRIX_ISA_X86
    if (isa >= IsaAvx2) return foldLinesAvx2<F, T>;
#endif
    return foldLinesBaseline<F, T>;
}

/* --- The frame ----------------------------------------------------------- */

typedef int (*ReductionRoutine)(Tcl_Interp *interp, const NumArrayInfo *info, NumArraySharedBuffer *buf,
				int axis, Tcl_Obj **out);

/*
 * Axis 0 keeps every dimension, the first set to 1 (a vector gives a
 * scalar); a later axis is dropped.
 */
int resultShape(const NumArrayInfo *info, int axis, int *dims) {
    if (info->nDim == 1) {
	dims[0] = 1;
	return 1;
    }
    if (axis == 0) {
	dims[0] = 1;
	for (int k = 1; k < info->nDim; k++) dims[k] = info->dims[k];
	return info->nDim;
    }
    int n = 0;
    for (int k = 0; k < info->nDim; k++) {
	if (k != axis) dims[n++] = info->dims[k];
    }
    return n;
}

template <class F, class T>
int reduce(Tcl_Interp *interp, const NumArrayInfo *info, NumArraySharedBuffer *buf, int axis, Tcl_Obj **out) {
    typedef typename F::Res Res;
    constexpr int rtype = ElemCode<Res>::value;
    Workspace<int> rdims(info->nDim);
    int rnDim = resultShape(info, axis, rdims.get());
    if (checkArraySize(interp, rnDim, rdims.get(), rtype)) return 1;
    Tcl_Obj *obj = attemptArray(interp, CreateNumArrayInfo(rnDim, rdims.get(), rtype));
    if (obj == nullptr) return 1;
    Res *dst = static_cast<Res *>(objBuffer(obj)->data);

    /* The first element of every line, in row-major order of the other axes. */
    InfoGuard heads(DupNumArrayInfo(info));
    NumArrayInfoSlice1Axis(nullptr, heads.get(), axis, 0, 0, 1);
    NumArrayIterator it;
    NumArrayIteratorInit(heads.get(), buf, &it);
    IteratorGuard itGuard(it);

    const int n = info->dims[axis];
    const ptrdiff_t ap = info->pitches[axis];
    const int count = NumArrayIteratorRowLength(&it);
    const ptrdiff_t lp = NumArrayIteratorRowPitch(&it);
    const FoldLinesFn<F, T> fold = foldLinesFor<F, T>(isaActive());
    for (const char *row = static_cast<const char *>(NumArrayIteratorDeRefPtr(&it)); row != nullptr;
	 row = static_cast<const char *>(NumArrayIteratorAdvanceRow(&it))) {
	fold(row, count, lp, n, ap, dst);
	dst += count;
    }

    *out = obj;
    return 0;
}

/* A fold specialised for T reduces; an unspecialised one rejects T. */
template <class F, class = void> struct IsDefined { static constexpr bool value = false; };
template <class F> struct IsDefined<F, decltype(void(sizeof(F)))> { static constexpr bool value = true; };

/* The routines of one fold, one per element type (see elemtypes.h). */
template <template <class> class F> struct Family {
    typedef ReductionRoutine Routine;
    template <class T> static constexpr bool defined = IsDefined<F<T>>::value;
    template <class T> static constexpr Routine loop = reduce<F<T>, T>;
    template <class T> static constexpr Routine stub = undefinedForType<T>;
};

template <template <class> class F> int reductionCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "numarray ?axis?");
	return TCL_ERROR;
    }
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    int axis = 0;
    if (objc == 3) {
	if (getInt32(interp, objv[2], &axis) != TCL_OK) return TCL_ERROR;
	if (axis < 0) {
	    Tcl_SetResult(interp, (char *) DIMENSION_MISMATCH, TCL_STATIC);
	    return TCL_ERROR;
	}
    }
    /* The axis word may be the array's own object, shimmered to an int just now. */
    if (!hasType(objv[1], &NumArrayTclType) &&
	convertOperand(interp, objv[1]) != TCL_OK) {
	return TCL_ERROR;
    }
    const NumArrayInfo *info = objInfo(objv[1]);
    if (axis >= info->nDim) {
	Tcl_SetResult(interp, (char *) DIMENSION_MISMATCH, TCL_STATIC);
	return TCL_ERROR;
    }
    if (info->dims[axis] == 0) {
	Tcl_SetResult(interp, (char *) EMPTY_ARRAY, TCL_STATIC);
	return TCL_ERROR;
    }
    static constexpr TypeTable<ReductionRoutine> routines = typeTable<Family<F>>();
    Tcl_Obj *result = nullptr;
    if (routines[info->type](interp, info, objBuffer(objv[1]), axis, &result) != 0) return TCL_ERROR;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace

#define OMBRIX_REDUCTION_COMMAND(cmd, F) \
    int cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) { \
	return reductionCommand<F>(interp, objc, objv); \
    }

OMBRIX_REDUCTION_COMMAND(NumArraySumCmd, Sum)
OMBRIX_REDUCTION_COMMAND(NumArrayMeanCmd, Mean)
OMBRIX_REDUCTION_COMMAND(NumArrayAxisMaxCmd, AxisMax)
OMBRIX_REDUCTION_COMMAND(NumArrayAxisMinCmd, AxisMin)
OMBRIX_REDUCTION_COMMAND(NumArrayStdCmd, Std)
OMBRIX_REDUCTION_COMMAND(NumArrayStd1Cmd, Std1)
OMBRIX_REDUCTION_COMMAND(NumArrayAnyCmd, Any)
OMBRIX_REDUCTION_COMMAND(NumArrayAllCmd, All)
