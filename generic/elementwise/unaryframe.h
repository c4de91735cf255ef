/*
 * unaryframe.h --
 *
 *	The frame shared by the one-operand element-wise commands (unaryops.cpp,
 *	elementary.cpp): argument check, conversion, one dispatch on the element
 *	type, and one walk that maps every element of the argument into a fresh
 *	canonical array of the argument's full shape.
 *
 *	An operation is a struct with one static apply() overload per input
 *	element type; the overload's return type is the result element type.  An
 *	input type the operation does not accept is declared (never defined) to
 *	return Undefined, and its table slot holds the stub that reports the
 *	type instead of walking.
 */

#ifndef OMBRIX_UNARYFRAME_H
#define OMBRIX_UNARYFRAME_H

#include "core/elemtypes.h"
#include "core/isa.h"
#include "core/ombrixInt.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace ombrix {
namespace unary {

struct Undefined {};

/* A routine maps the argument behind it into *out (a fresh object); 1 on failure. */
typedef int (*UnaryRoutine)(Tcl_Interp *interp, NumArrayIterator *it, const NumArrayInfo *info,
			    Tcl_Obj **out);

/* The result element type of Op for input T (Undefined where it takes no T). */
template <class Op, class T> using ResultOf = decltype(Op::apply(std::declval<T>()));

/*
 * Dense rows of real elements, one copy per instruction set, so that cheap
 * operations (abs, sign, neg, conversions, sqrt) run as wide as the machine
 * allows.  Every element is computed on its own, so the copies agree bit
 * for bit; the math library's functions stay calls either way.
 */
#define OMBRIX_UNARY_KERNEL(SUFFIX, TARGET)					\
    template <class Op, class T, class R> TARGET				\
    void denseMap##SUFFIX(R *__restrict dst, const T *__restrict src, ptrdiff_t n) { \
	for (ptrdiff_t i = 0; i < n; i++) dst[i] = Op::apply(src[i]);		\
    }
OMBRIX_UNARY_KERNEL(Baseline, OMBRIX_VECTORIZE)
#ifdef OMBRIX_ISA_X86
OMBRIX_UNARY_KERNEL(Avx2, OMBRIX_TARGET_AVX2 OMBRIX_VECTORIZE)
OMBRIX_UNARY_KERNEL(Avx512, OMBRIX_TARGET_AVX512 OMBRIX_VECTORIZE)
#endif
#undef OMBRIX_UNARY_KERNEL

template <class Op, class T, class R>
inline void denseMap(R *__restrict dst, const T *__restrict src, ptrdiff_t n) {
    if constexpr (!std::is_same<T, NumArray_Complex>::value && !std::is_same<R, NumArray_Complex>::value) {
	OMBRIX_DISPATCH(denseMap, OMBRIX_TYPES(Op, T, R), (dst, src, n))
    }
    denseMapBaseline<Op, T, R>(dst, src, n);
}

/*
 * The walk.  Rows come from the iterator in row-major order of the argument;
 * the result is written densely in that order, so it is canonical whatever
 * the argument's layout.  Dense rows get their own loop so that cheap
 * operations vectorise.
 */
template <class Op, class T, class R>
int mapElements(Tcl_Interp *interp, NumArrayIterator *it, const NumArrayInfo *info, Tcl_Obj **out) {
    constexpr int rtype = ElemCode<R>::value;
    if (checkArraySize(interp, info->nDim, info->dims, rtype)) return 1;
    Tcl_Obj *obj = attemptArray(interp, CreateNumArrayInfo(info->nDim, info->dims, rtype));
    if (obj == nullptr) return 1;
    R *dst = static_cast<R *>(objBuffer(obj)->data);

    const ptrdiff_t n = NumArrayIteratorRowLength(it);
    const ptrdiff_t pitch = NumArrayIteratorRowPitch(it);
    for (const char *row = static_cast<const char *>(NumArrayIteratorDeRefPtr(it)); row != nullptr;
	 row = static_cast<const char *>(NumArrayIteratorAdvanceRow(it))) {
	if (pitch == (ptrdiff_t) sizeof(T)) {
	    denseMap<Op, T, R>(dst, reinterpret_cast<const T *>(row), n);
	} else {
	    for (ptrdiff_t i = 0; i < n; i++) dst[i] = Op::apply(*reinterpret_cast<const T *>(row + i * pitch));
	}
	dst += n;
    }
    *out = obj;
    return 0;
}

/* The routines of one operation, one per input type (see elemtypes.h). */
template <class Op> struct Family {
    typedef UnaryRoutine Routine;
    template <class T> static constexpr bool defined = !std::is_same<ResultOf<Op, T>, Undefined>::value;
    template <class T> static constexpr Routine loop = mapElements<Op, T, ResultOf<Op, T>>;
    template <class T> static constexpr Routine stub = undefinedForType<T>;
};

/* The command frame: one argument, converted in place, one type dispatch. */
template <class Op> int unaryCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "numarray");
	return TCL_ERROR;
    }
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    NumArrayIterator it;
    if (NumArrayIteratorInitObj(interp, objv[1], &it) != 0) return TCL_ERROR;
    IteratorGuard itGuard(it);
    const NumArrayInfo *info = objInfo(objv[1]);
    static constexpr TypeTable<UnaryRoutine> routines = typeTable<Family<Op>>();
    Tcl_Obj *result = nullptr;
    if (routines[info->type](interp, &it, info, &result) != 0) return TCL_ERROR;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace unary
} // namespace ombrix

/* Defines the command procedure of one operation. */
#define OMBRIX_UNARY_COMMAND(cmd, Op) \
    int cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) { \
	return ombrix::unary::unaryCommand<Op>(interp, objc, objv); \
    }

#endif /* OMBRIX_UNARYFRAME_H */
