/*
 * assignops.cpp --
 *
 *	The assignment operators "=", "+=" ".+=", "-=" ".-=", ".*=", "./=",
 *	".\=" and ".^=": they change the array held in a variable, or a slice
 *	of it, in place by a value array or a scalar.  One in-place walk,
 *	instantiated per operation and pair (target type, value type), gathered
 *	in one dispatch table per operator.
 *
 *	Invariants: the target is never narrower than the value (the frame
 *	widens the whole variable first); the target's buffer is private to the
 *	command when the walk runs; the variable is stored only after the walk
 *	succeeded, so a failing command leaves it as it was.
 */

#include "ombrixInt.h"
#include "rowkernels.h"
#include "commands.h"

using namespace ombrix;

namespace {

/* (interp, target buffer, target view, value object) -> 0, or 1 with a message. */
typedef int (*AssignLoop)(Tcl_Interp *, NumArraySharedBuffer *, NumArrayInfo *, Tcl_Obj *);

const char DIMENSION_MISMATCH[] = "Dimension mismatch";

/* True when some element the rows visit is 0. */
template <class RowsT> bool anyZero(RowsT &rows) {
    do {
	for (int j = 0; j < rows.length; j++) {
	    if (rows.ptr[(ptrdiff_t) j * rows.stride] == 0) return true;
	}
    } while (rows.next());
    return false;
}

/* --- The in-place walk ---------------------------------------------------- */

template <class Op, class T, class V>
int assignLoop(Tcl_Interp *interp, NumArraySharedBuffer *buf, NumArrayInfo *view, Tcl_Obj *value) {
    constexpr bool intDivision = Op::divisor != Divisor::None && std::is_same<T, NaWideInt>::value;
    NumArrayInfo *vi = objInfo(value);
    NumArraySharedBuffer *vb = objBuffer(value);
    const int tn = denseLength(view);

    if (isScalar(vi)) {
	const T v = widen<T>(*reinterpret_cast<const V *>(static_cast<char *>(vb->data) + vi->offset));
	if constexpr (intDivision) {
	    /*
	     * Every divisor is tested before any element changes, so that a
	     * failing division leaves the variable's value whole.
	     */
	    bool zero;
	    if (Op::divisor == Divisor::Right) {
		zero = v == 0 && elementCount(view) > 0;
	    } else {
		Rows<const T> scan(view, buf, tn);
		zero = anyZero(scan);
	    }
	    if (zero) {
		Tcl_SetResult(interp, (char *) INTEGER_DIVISION_BY_ZERO, TCL_STATIC);
		return 1;
	    }
	}
	Rows<T> tr(view, buf, tn);
	do {
	    rowFill<Op>(tr.ptr, tr.stride, v, tr.length);
	} while (tr.next());
	return 0;
    }

    /* Both dense: one row each; otherwise both iterators, in lockstep. */
    int ln = tn, vn = denseLength(vi);
    if (ln < 0 || vn < 0) ln = vn = -1;
    if constexpr (intDivision) {
	bool zero;
	if (Op::divisor == Divisor::Right) {
	    Rows<const V> scan(vi, vb, vn);
	    zero = anyZero(scan);
	} else {
	    Rows<const T> scan(view, buf, ln);
	    zero = anyZero(scan);
	}
	if (zero) {
	    Tcl_SetResult(interp, (char *) INTEGER_DIVISION_BY_ZERO, TCL_STATIC);
	    return 1;
	}
    }
    Rows<T> tr(view, buf, ln);
    Rows<const V> vr(vi, vb, vn);
    do {
	rowUpdate<Op>(tr.ptr, tr.stride, vr.ptr, vr.stride, vr.length);
	vr.next();
    } while (tr.next());
    return 0;
}

/* The pairs ".^=" does not define: names the target's and the value's type. */
template <class T, class V>
int undefinedAssignment(Tcl_Interp *interp, NumArraySharedBuffer *, NumArrayInfo *, Tcl_Obj *) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Assignment operator undefined for types %s, %s",
	NumArray_typename[ElemCode<T>::value], NumArray_typename[ElemCode<V>::value]));
    return 1;
}

} // namespace

/*
 * Named instantiations: NumArray<Op>AssignCmd_loop_<target>_<value>, in a
 * table of twelve slots indexed by target type * 3 + value type.  Slots of
 * a target narrower than its value, and the last three, stay empty: the
 * frame widens the target first.
 */
#define OMBRIX_ASSIGN_LOOP(CMD, OP, TT, VT)					\
    int CMD##_loop_##TT##_##VT(Tcl_Interp *interp, NumArraySharedBuffer *buf,	\
			       NumArrayInfo *view, Tcl_Obj *value) {		\
	return assignLoop<OP, TT, VT>(interp, buf, view, value);		\
    }
#define OMBRIX_ASSIGN_STUB(CMD, TT, VT)						\
    int CMD##_loop_##TT##_##VT(Tcl_Interp *interp, NumArraySharedBuffer *buf,	\
			       NumArrayInfo *view, Tcl_Obj *value) {		\
	return undefinedAssignment<TT, VT>(interp, buf, view, value);		\
    }
#define OMBRIX_ASSIGN_TABLE(CMD)						\
    constexpr AssignLoop CMD##_table[12] = {					\
	CMD##_loop_NaWideInt_NaWideInt, nullptr, nullptr,			\
	CMD##_loop_double_NaWideInt, CMD##_loop_double_double, nullptr,		\
	CMD##_loop_NumArray_Complex_NaWideInt, CMD##_loop_NumArray_Complex_double, \
	CMD##_loop_NumArray_Complex_NumArray_Complex,				\
	nullptr, nullptr, nullptr}
#define OMBRIX_ASSIGN_ALL(CMD, OP)						\
    OMBRIX_ASSIGN_LOOP(CMD, OP, NaWideInt, NaWideInt)				\
    OMBRIX_ASSIGN_LOOP(CMD, OP, double, NaWideInt)				\
    OMBRIX_ASSIGN_LOOP(CMD, OP, double, double)					\
    OMBRIX_ASSIGN_LOOP(CMD, OP, NumArray_Complex, NaWideInt)			\
    OMBRIX_ASSIGN_LOOP(CMD, OP, NumArray_Complex, double)			\
    OMBRIX_ASSIGN_LOOP(CMD, OP, NumArray_Complex, NumArray_Complex)		\
    OMBRIX_ASSIGN_TABLE(CMD)

namespace {

OMBRIX_ASSIGN_ALL(NumArraySetAssignCmd, Assign);
OMBRIX_ASSIGN_ALL(NumArrayPlusAssignCmd, Plus);
OMBRIX_ASSIGN_ALL(NumArrayMinusAssignCmd, Minus);
OMBRIX_ASSIGN_ALL(NumArrayTimesAssignCmd, Times);
OMBRIX_ASSIGN_ALL(NumArrayRdivideAssignCmd, Rdivide);
OMBRIX_ASSIGN_ALL(NumArrayLdivideAssignCmd, Ldivide);

/* Raising is defined for double targets only. */
OMBRIX_ASSIGN_STUB(NumArrayPowAssignCmd, NaWideInt, NaWideInt)
OMBRIX_ASSIGN_LOOP(NumArrayPowAssignCmd, Pow, double, NaWideInt)
OMBRIX_ASSIGN_LOOP(NumArrayPowAssignCmd, Pow, double, double)
OMBRIX_ASSIGN_STUB(NumArrayPowAssignCmd, NumArray_Complex, NaWideInt)
OMBRIX_ASSIGN_STUB(NumArrayPowAssignCmd, NumArray_Complex, double)
OMBRIX_ASSIGN_STUB(NumArrayPowAssignCmd, NumArray_Complex, NumArray_Complex)
OMBRIX_ASSIGN_TABLE(NumArrayPowAssignCmd);

/* --- The frame ------------------------------------------------------------ */

int assignmentCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const AssignLoop table[12]) {
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "numarrayvar ?slicelist? numarray");
	return TCL_ERROR;
    }
    Tcl_Obj *varName = objv[1];
    Tcl_Obj *sliceList = objc == 4 ? objv[2] : nullptr;
    Tcl_Obj *value = objv[objc - 1];

    Tcl_Obj *varObj = Tcl_ObjGetVar2(interp, varName, nullptr, TCL_LEAVE_ERR_MSG);
    if (varObj == nullptr) return TCL_ERROR;
    if (Tcl_ConvertToType(interp, varObj, &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    if (Tcl_ConvertToType(interp, value, &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    /* Reading the slice list may turn the value's own object (the same
     * word, or one of its triples) into a list; a duplicate keeps the array. */
    ObjRef valueHold(sliceList != nullptr ? Tcl_DuplicateObj(value) : nullptr);
    if (valueHold.get() != nullptr) value = valueHold.get();

    /* The target: a widened copy, a duplicate of a shared object, or the
     * variable's own object; in every case with a buffer of its own. */
    const int valueType = objInfo(value)->type;
    Tcl_Obj *target = varObj;
    if (objInfo(varObj)->type < valueType) {
	if (NumArrayConvertToType(interp, varObj, valueType, &target) != 0) return TCL_ERROR;
    } else if (Tcl_IsShared(varObj)) {
	target = Tcl_DuplicateObj(varObj);
    }
    ObjRef targetRef(target);
    if (attemptEnsureWriteable(interp, target) != 0) return TCL_ERROR;

    /* A value that still reads the target's buffer is read from a copy of
     * its old elements. */
    ObjRef valueCopy;
    if (objBuffer(value) == objBuffer(target)) {
	valueCopy.reset(Tcl_DuplicateObj(value));
	if (attemptUnshareBuffer(interp, valueCopy.get()) != 0) return TCL_ERROR;
	value = valueCopy.get();
    }

    NumArraySharedBuffer *buf = objBuffer(target);
    InfoGuard sliceView;
    NumArrayInfo *view = objInfo(target);
    if (sliceList != nullptr) {
	NumArrayInfo *sliced;
	if (NumArrayInfoSlice(interp, view, sliceList, &sliced) != 0) return TCL_ERROR;
	sliceView.reset(sliced);
	view = sliced;
    }

    NumArrayInfo *vi = objInfo(value);
    if (!isScalar(vi) && !NumArrayCompatibleDimensions(view, vi)) {
	Tcl_SetResult(interp, (char *) DIMENSION_MISMATCH, TCL_STATIC);
	return TCL_ERROR;
    }
    if (table[view->type * 3 + vi->type](interp, buf, view, value) != 0) return TCL_ERROR;

    Tcl_InvalidateStringRep(target);
    Tcl_Obj *stored = Tcl_ObjSetVar2(interp, varName, nullptr, target, TCL_LEAVE_ERR_MSG);
    if (stored == nullptr) return TCL_ERROR;
    Tcl_SetObjResult(interp, stored);
    return TCL_OK;
}

} // namespace

#define OMBRIX_ASSIGN_COMMAND(CMD)						\
    int CMD(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) { \
	return assignmentCommand(interp, objc, objv, CMD##_table);		\
    }

OMBRIX_ASSIGN_COMMAND(NumArraySetAssignCmd)
OMBRIX_ASSIGN_COMMAND(NumArrayPlusAssignCmd)
OMBRIX_ASSIGN_COMMAND(NumArrayMinusAssignCmd)
OMBRIX_ASSIGN_COMMAND(NumArrayTimesAssignCmd)
OMBRIX_ASSIGN_COMMAND(NumArrayRdivideAssignCmd)
OMBRIX_ASSIGN_COMMAND(NumArrayLdivideAssignCmd)
OMBRIX_ASSIGN_COMMAND(NumArrayPowAssignCmd)
