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

#include "core/elemtypes.h"
#include "core/ombrixInt.h"
#include "elementwise/rowkernels.h"
#include "commands.h"

#include <array>
#include <type_traits>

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

/* Raising in place is defined for double targets only. */
template <class Op, class T> constexpr bool inPlace = true;
template <class T> constexpr bool inPlace<Pow, T> = std::is_same<T, double>::value;

/* The loops of one operator, one per (target type, value type) (see elemtypes.h). */
template <class Op> struct AssignFamily {
    typedef AssignLoop Routine;
    template <class T, class V> static constexpr bool defined = inPlace<Op, T>;
    template <class T, class V> static constexpr Routine loop = assignLoop<Op, T, V>;
    template <class T, class V> static constexpr Routine stub = undefinedAssignment<T, V>;
};

/*
 * Twelve slots, indexed by target type * 3 + value type: the layout of the
 * assignment tables reserves a row for a fourth target type (slots 9 to
 * 11).  That row stays empty, and so do the slots of a target narrower
 * than its value: the frame widens the target first, so it reaches
 * neither.
 */
constexpr int ASSIGN_SLOTS = PAIR_COUNT + TYPE_COUNT;
typedef std::array<AssignLoop, ASSIGN_SLOTS> AssignTable;

/*
 * The loops of an operator under their names,
 * NumArray<Op>AssignCmd_loop_<target>_<value>, each the operator's routine
 * for its pair, and their table NumArray<Op>AssignCmd_table.
 */
#define OMBRIX_ASSIGN_LOOP(CMD, OP, T, V)					\
    int CMD##_loop_##T##_##V(Tcl_Interp *interp, NumArraySharedBuffer *buf,	\
			     NumArrayInfo *view, Tcl_Obj *value) {		\
	return pairRoutine<AssignFamily<OP>, T, V>()(interp, buf, view, value);	\
    }
#define OMBRIX_ASSIGNMENT_OPERATOR(CMD, OP)					\
    OMBRIX_WIDENING_PAIRS(OMBRIX_ASSIGN_LOOP, CMD, OP)				\
    constexpr AssignTable CMD##_table = placeRoutines<AssignLoop, ASSIGN_SLOTS>(	\
	{OMBRIX_WIDENING_PAIRS(OMBRIX_NAMED_SLOT, CMD)})

OMBRIX_ASSIGNMENT_OPERATOR(NumArraySetAssignCmd, Assign);
OMBRIX_ASSIGNMENT_OPERATOR(NumArrayPlusAssignCmd, Plus);
OMBRIX_ASSIGNMENT_OPERATOR(NumArrayMinusAssignCmd, Minus);
OMBRIX_ASSIGNMENT_OPERATOR(NumArrayTimesAssignCmd, Times);
OMBRIX_ASSIGNMENT_OPERATOR(NumArrayRdivideAssignCmd, Rdivide);
OMBRIX_ASSIGNMENT_OPERATOR(NumArrayLdivideAssignCmd, Ldivide);
OMBRIX_ASSIGNMENT_OPERATOR(NumArrayPowAssignCmd, Pow);

/* --- The frame ------------------------------------------------------------ */

int assignmentCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const AssignTable &table) {
    if (objc != 3 && objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "numarrayvar ?slicelist? numarray");
	return TCL_ERROR;
    }
    Tcl_Obj *varName = objv[1];
    Tcl_Obj *sliceList = objc == 4 ? objv[2] : nullptr;
    Tcl_Obj *value = objv[objc - 1];

    Tcl_Obj *varObj = Tcl_ObjGetVar2(interp, varName, nullptr, TCL_LEAVE_ERR_MSG);
    if (varObj == nullptr) return TCL_ERROR;
    if (convertOperand(interp, varObj) != TCL_OK) return TCL_ERROR;
    if (convertOperand(interp, value) != TCL_OK) return TCL_ERROR;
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
    if (table[pairSlot(view->type, vi->type)](interp, buf, view, value) != 0) return TCL_ERROR;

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
