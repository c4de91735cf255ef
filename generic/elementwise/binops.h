/*
 * binops.h --
 *
 *	The walk of the two-operand element-wise operators, written once and
 *	instantiated per operation and pair of element types, the undefined-pair
 *	stub, the shared command frame and the macro that gives the routines of
 *	an operator their names and gathers them in its dispatch table.
 *	Private to binops*.cpp.
 *
 *	Invariants of every loop: the result is a fresh canonical array that
 *	never shares a buffer with an operand; the i-th element visited is the
 *	i-th element of the result in row-major order; a scalar operand is read
 *	and widened once per call.
 */

#ifndef OMBRIX_BINOPS_H
#define OMBRIX_BINOPS_H

#include "core/elemtypes.h"
#include "core/ombrixInt.h"
#include "elementwise/rowkernels.h"

#include <cstddef>

namespace ombrix {

/* (interp, left, right, place for the result) -> 0, or 1 with a message. */
typedef int (*BinaryLoop)(Tcl_Interp *, Tcl_Obj *, Tcl_Obj *, Tcl_Obj **);

extern const char INCOMPATIBLE_OPERANDS[];

/*
 * Int division with the divisor walked: each divisor element is tested
 * right before its division.  Returns the number of elements done, n when
 * no zero was met.
 */
template <class Op>
inline int rowDivide(NaWideInt *out, const NaWideInt *lp, int ls, const NaWideInt *rp, int rs, int n) {
    for (int j = 0; j < n; j++) {
	NaWideInt l = lp[(ptrdiff_t) j * ls], r = rp[(ptrdiff_t) j * rs];
	if ((Op::divisor == Divisor::Left ? l : r) == 0) return j;
	out[j] = Op::apply(l, r);
    }
    return n;
}

/* --- The walk ------------------------------------------------------------ */

/*
 * Writes the result elements of L op R into out, one after another in
 * row-major order.  Returns false when an int division meets a zero
 * divisor; the elements written so far are then meaningless.
 */
template <class Op, class W, class Res, class L, class R>
bool binaryWalk(Res *out, NumArrayInfo *li, NumArraySharedBuffer *lb, bool lScalar,
		NumArrayInfo *ri, NumArraySharedBuffer *rb, bool rScalar) {
    constexpr bool intDivision = Op::divisor != Divisor::None && std::is_same<W, NaWideInt>::value;

    if (lScalar) {
	const W lv = widen<W>(*reinterpret_cast<const L *>(static_cast<char *>(lb->data) + li->offset));
	Rows<const R> rr(ri, rb, denseLength(ri));
	do {
	    if constexpr (intDivision) {
		if (Op::divisor == Divisor::Left) {
		    /* A scalar divisor is tested once per row that has elements. */
		    if (rr.length > 0 && lv == 0) return false;
		    rowScalarLeft<Op, W>(out, lv, rr.ptr, rr.stride, rr.length);
		} else if (rowDivide<Op>(out, &lv, 0, rr.ptr, rr.stride, rr.length) < rr.length) {
		    return false;
		}
	    } else {
		rowScalarLeft<Op, W>(out, lv, rr.ptr, rr.stride, rr.length);
	    }
	    out += rr.length;
	} while (rr.next());
    } else if (rScalar) {
	const W rv = widen<W>(*reinterpret_cast<const R *>(static_cast<char *>(rb->data) + ri->offset));
	Rows<const L> lr(li, lb, denseLength(li));
	do {
	    if constexpr (intDivision) {
		if (Op::divisor == Divisor::Right) {
		    if (lr.length > 0 && rv == 0) return false;
		    rowScalarRight<Op, W>(out, lr.ptr, lr.stride, rv, lr.length);
		} else if (rowDivide<Op>(out, lr.ptr, lr.stride, &rv, 0, lr.length) < lr.length) {
		    return false;
		}
	    } else {
		rowScalarRight<Op, W>(out, lr.ptr, lr.stride, rv, lr.length);
	    }
	    out += lr.length;
	} while (lr.next());
    } else {
	/* Both dense: one row each.  Otherwise both iterators, whose rows
	 * correspond because the shapes agree once axes of length 1 go. */
	int ln = denseLength(li), rn = denseLength(ri);
	if (ln < 0 || rn < 0) ln = rn = -1;
	Rows<const L> lr(li, lb, ln);
	Rows<const R> rr(ri, rb, rn);
	do {
	    if constexpr (intDivision) {
		if (rowDivide<Op>(out, lr.ptr, lr.stride, rr.ptr, rr.stride, lr.length) < lr.length) {
		    return false;
		}
	    } else {
		rowBoth<Op, W>(out, lr.ptr, lr.stride, rr.ptr, rr.stride, lr.length);
	    }
	    out += lr.length;
	    rr.next();
	} while (lr.next());
    }
    return true;
}

template <class Op, class L, class R>
int binaryLoop(Tcl_Interp *interp, Tcl_Obj *lobj, Tcl_Obj *robj, Tcl_Obj **resultPtr) {
    using W = typename Op::template Work<L, R>;
    using Res = typename Op::template Result<W>;

    NumArrayInfo *li = objInfo(lobj), *ri = objInfo(robj);
    const bool lScalar = isScalar(li), rScalar = isScalar(ri);

    const NumArrayInfo *shape;
    if (lScalar) {
	shape = ri;
    } else if (rScalar) {
	shape = li;
    } else if (!NumArrayCompatibleDimensions(li, ri)) {
	Tcl_SetResult(interp, (char *) INCOMPATIBLE_OPERANDS, TCL_STATIC);
	return 1;
    } else {
	shape = li->nDim > ri->nDim ? li : ri;
    }
    if (checkArraySize(interp, shape->nDim, shape->dims, ElemCode<Res>::value)) return 1;

    InfoGuard info(CreateNumArrayInfo(shape->nDim, shape->dims, ElemCode<Res>::value));
    BufferRef buf(attemptSharedBuffer(interp, info->bufsize));
    if (!buf.get()) return 1;
    if (!binaryWalk<Op, W, Res, L, R>(static_cast<Res *>(buf.get()->data),
				      li, objBuffer(lobj), lScalar, ri, objBuffer(robj), rScalar)) {
	Tcl_SetResult(interp, (char *) INTEGER_DIVISION_BY_ZERO, TCL_STATIC);
	return 1;
    }
    Tcl_Obj *result = Tcl_NewObj();
    NumArraySetInternalRep(result, buf.get(), info.release());
    *resultPtr = result;
    return 0;
}

/* The loop of a pair the operator does not define: names both types. */
template <class L, class R>
int undefinedPair(Tcl_Interp *interp, Tcl_Obj *, Tcl_Obj *, Tcl_Obj **) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Operator undefined for types %s, %s",
	NumArray_typename[ElemCode<L>::value], NumArray_typename[ElemCode<R>::value]));
    return 1;
}

/* The loops of one operator, one per pair of element types (see elemtypes.h). */
template <class Op> struct BinaryFamily {
    typedef BinaryLoop Routine;
    template <class L, class R> static constexpr bool defined = accepts<Op, L> && accepts<Op, R>;
    template <class L, class R> static constexpr Routine loop = binaryLoop<Op, L, R>;
    template <class L, class R> static constexpr Routine stub = undefinedPair<L, R>;
};

/* The frame of all binary operator commands. */
int binaryOperatorCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
			  const PairTable<BinaryLoop> &table);

} // namespace ombrix

/*
 * The loops of an operator under their names, NumArray<Op>Cmd_loop_<left>_<right>,
 * each the operator's routine for its pair (the walk, or the stub of an
 * undefined pair), and their table NumArray<Op>Cmd_table.
 */
#define OMBRIX_BINARY_LOOP(CMD, OP, L, R)					\
    int CMD##_loop_##L##_##R(Tcl_Interp *interp, Tcl_Obj *l, Tcl_Obj *r, Tcl_Obj **res) { \
	return ombrix::pairRoutine<ombrix::BinaryFamily<ombrix::OP>, L, R>()(interp, l, r, res); \
    }
#define OMBRIX_BINARY_OPERATOR(CMD, OP)						\
    OMBRIX_EACH_PAIR(OMBRIX_BINARY_LOOP, CMD, OP)				\
    constexpr ombrix::PairTable<ombrix::BinaryLoop> CMD##_table =		\
	ombrix::placeRoutines<ombrix::BinaryLoop, ombrix::PAIR_COUNT>(		\
	    {OMBRIX_EACH_PAIR(OMBRIX_NAMED_SLOT, CMD)});				\
    static_assert(ombrix::everySlotFilled(CMD##_table), "an undefined pair holds its stub")

/* The command function of an operator: the shared frame over its table. */
#define OMBRIX_COMMAND(CMD)							\
    int CMD(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) { \
	return ombrix::binaryOperatorCommand(interp, objc, objv, CMD##_table);	\
    }

#endif /* OMBRIX_BINOPS_H */
