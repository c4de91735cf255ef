/*
 * elementaccess.cpp --
 *
 *	The commands get and set: reading one element of an array value and
 *	writing one element of the array held in a variable.  get counts
 *	negative indices from the end, set does not; both address the element
 *	through the descriptor, so views are read and written in their own
 *	index order.
 */

#include "core/ombrixInt.h"
#include "commands.h"

#include <cstdint>

using namespace ombrix;

namespace {

const char GET_USAGE[] = "numarray ind ?ind ...?";
const char SET_USAGE[] = "<numarrvariable> ?index index ...? value";

const char GET_DIMENSION_MISMATCH[] = "Dimension mismatch";
const char GET_OUT_OF_BOUNDS[] = "Index out of bounds";
const char SET_DIMENSION_MISMATCH[] = "Dimension mismatch.";
const char SET_OUT_OF_RANGE[] = "Index out of range.";

int unknownType(Tcl_Interp *interp, int type) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Error: unknown data type %d", type));
    return TCL_ERROR;
}

} // namespace

int NumArrayGetCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, GET_USAGE);
	return TCL_ERROR;
    }
    /*
     * An index word that is the array object itself would be turned into an
     * integer while its descriptor is in use; read from a duplicate then.
     */
    Tcl_Obj *arr = objv[1];
    for (int k = 2; k < objc; k++) {
	if (objv[k] == arr) {
	    arr = Tcl_DuplicateObj(arr);
	    break;
	}
    }
    ObjRef hold(arr);

    if (convertOperand(interp, arr) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *info = objInfo(arr);
    char *p = static_cast<char *>(objBuffer(arr)->data) + info->offset;
    if (objc - 2 != info->nDim) {
	setStatic(interp, GET_DIMENSION_MISMATCH);
	return TCL_ERROR;
    }
    for (int d = 0; d < info->nDim; d++) {
	int idx;
	if (getInt32(interp, objv[d + 2], &idx) != TCL_OK) return TCL_ERROR;
	if (idx < 0) idx += info->dims[d];
	if (idx < 0 || idx >= info->dims[d]) {
	    setStatic(interp, GET_OUT_OF_BOUNDS);
	    return TCL_ERROR;
	}
	p += (ptrdiff_t) idx * info->pitches[d];
    }

    switch (info->type) {
    case NumArray_Int:
	Tcl_SetObjResult(interp, Tcl_NewLongObj(*reinterpret_cast<NaWideInt *>(p)));
	return TCL_OK;
    case NumArray_Float64:
	Tcl_SetObjResult(interp, Tcl_NewDoubleObj(*reinterpret_cast<double *>(p)));
	return TCL_OK;
    case NumArray_Complex128:
	Tcl_SetObjResult(interp, NumArray_NewComplexObj(*reinterpret_cast<NumArray_Complex *>(p)));
	return TCL_OK;
    default:
	return unknownType(interp, info->type);
    }
}

int NumArraySetCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, SET_USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *val = Tcl_ObjGetVar2(interp, objv[1], nullptr, TCL_LEAVE_ERR_MSG);
    if (val == nullptr) return TCL_ERROR;

    /* Copy on write of the object; the duplicate shares the buffer. */
    if (Tcl_IsShared(val)) val = Tcl_DuplicateObj(val);
    ObjRef hold(val);

    if (convertOperand(interp, val) != TCL_OK) return TCL_ERROR;
    /* Copy on write of the buffer: other holders keep the old elements. */
    if (attemptEnsureWriteable(interp, val) != 0) return TCL_ERROR;

    const NumArrayInfo *info = objInfo(val);
    if (objc - 3 != info->nDim) {
	setStatic(interp, SET_DIMENSION_MISMATCH);
	return TCL_ERROR;
    }
    char *p = static_cast<char *>(objBuffer(val)->data) + info->offset;
    for (int d = 0; d < info->nDim; d++) {
	int idx;
	if (getInt32(interp, objv[d + 2], &idx) != TCL_OK) return TCL_ERROR;
	if (idx < 0 || idx >= info->dims[d]) {
	    setStatic(interp, SET_OUT_OF_RANGE);
	    return TCL_ERROR;
	}
	p += (ptrdiff_t) idx * info->pitches[d];
    }

    /* The value is read in the array's own type: set never widens. */
    Tcl_Obj *valueObj = objv[objc - 1];
    switch (info->type) {
    case NumArray_Int: {
	NaWideInt v;
	if (getInt32(interp, valueObj, &v) != TCL_OK) return TCL_ERROR;
	*reinterpret_cast<NaWideInt *>(p) = v;
	break;
    }
    case NumArray_Float64: {
	double v;
	if (myTcl_GetDoubleFromObj(interp, valueObj, &v) != 0) return TCL_ERROR;
	*reinterpret_cast<double *>(p) = v;
	break;
    }
    case NumArray_Complex128: {
	NumArray_Complex v;
	if (NumArray_GetComplexFromObj(interp, valueObj, &v) != 0) return TCL_ERROR;
	*reinterpret_cast<NumArray_Complex *>(p) = v;
	break;
    }
    default:
	return unknownType(interp, info->type);
    }

    Tcl_InvalidateStringRep(val);
    Tcl_Obj *stored = Tcl_ObjSetVar2(interp, objv[1], nullptr, val, TCL_LEAVE_ERR_MSG);
    if (stored == nullptr) return TCL_ERROR;
    Tcl_SetObjResult(interp, stored);
    return TCL_OK;
}
