/*
 * views.cpp --
 *
 *	slice, reshape, transpose and adjoint: new ways of seeing an array's
 *	elements.  slice and transpose cost a descriptor over the same buffer;
 *	reshape too once the array is dense row-major (anything else is made
 *	dense first); adjoint is transpose, except that a complex array becomes
 *	a conjugated dense copy.  One-dimensional arrays are column vectors, so
 *	the transpose of a vector of length n is the 1 x n row and back.
 */

#include "core/ombrixInt.h"
#include "commands.h"

using namespace ombrix;

namespace {

const char SLICE_USAGE[] = "numarrayvalue slicelist";
const char RESHAPE_USAGE[] = "numarray dim1 ?dim2 ...?";
const char TRANSPOSE_USAGE[] = "numarray ?dim1 dim2?";

const char DIMENSION_MISMATCH[] = "Dimension mismatch";
const char AXIS_OUT_OF_RANGE[] = "Dimension index out of range";
const char AXIS_OUT_OF_RANGE_VECTOR[] = "Dimension index out of range for columnvector";

/*
 * Gives obj a new descriptor: in place when nothing else holds obj,
 * otherwise on a new object that shares the buffer.  Returns the object
 * that carries the descriptor (its string form is invalid).
 */
Tcl_Obj *withDescriptor(Tcl_Obj *obj, NumArrayInfo *info) {
    if (Tcl_IsShared(obj)) {
	Tcl_Obj *view = Tcl_NewObj();
	NumArraySetInternalRep(view, objBuffer(obj), info);
	return view;
    }
    DeleteNumArrayInfo(objInfo(obj));
    obj->internalRep.twoPtrValue.ptr2 = info;
    Tcl_InvalidateStringRep(obj);
    return obj;
}

bool isAxisPair01(int d1, int d2) {
    return (d1 == 0 && d2 == 1) || (d1 == 1 && d2 == 0);
}

/*
 * The transposed descriptor of info with axes d1 and d2 (unequal), or null
 * with a message.
 */
NumArrayInfo *transposedInfo(Tcl_Interp *interp, const NumArrayInfo *info, int d1, int d2) {
    if (info->nDim == 1 && info->dims[0] == 1) return DupNumArrayInfo(info);
    if (info->nDim == 1) {
	/* Column vector of length n to the 1 x n row. */
	if (!isAxisPair01(d1, d2)) {
	    fail(interp, AXIS_OUT_OF_RANGE_VECTOR);
	    return nullptr;
	}
	const int n = info->dims[0];
	int dims[2] = {1, n};
	NumArrayInfo *t = CreateNumArrayInfo(2, dims, info->type);
	t->bufsize = info->bufsize;
	t->canonical = info->canonical;
	t->offset = info->offset;
	t->pitches[0] = mul32(info->pitches[0], n);
	t->pitches[1] = info->pitches[0];
	return t;
    }
    if (info->nDim == 2 && info->dims[0] == 1) {
	/* 1 x n row back to the column vector. */
	if (!isAxisPair01(d1, d2)) {
	    fail(interp, AXIS_OUT_OF_RANGE_VECTOR);
	    return nullptr;
	}
	NumArrayInfo *t = CreateNumArrayInfo(1, &info->dims[1], info->type);
	t->bufsize = info->bufsize;
	t->canonical = info->canonical;
	t->offset = info->offset;
	t->pitches[0] = info->pitches[1];
	return t;
    }
    if (d1 < 0 || d1 >= info->nDim || d2 < 0 || d2 >= info->nDim) {
	fail(interp, AXIS_OUT_OF_RANGE);
	return nullptr;
    }
    NumArrayInfo *t = DupNumArrayInfo(info);
    t->dims[d1] = info->dims[d2];
    t->dims[d2] = info->dims[d1];
    t->pitches[d1] = info->pitches[d2];
    t->pitches[d2] = info->pitches[d1];
    t->canonical = 0;
    return t;
}

/*
 * Writes the elements of the view, in its row-major order, densely into dst
 * with every imaginary part negated.  Negation flips the sign bit only, so
 * 0.0 becomes -0.0 and a NaN keeps its payload.
 */
void conjugateInto(NumArrayInfo *view, NumArraySharedBuffer *buf, NumArray_Complex *dst) {
    NumArrayIterator it;
    NumArrayIteratorInit(view, buf, &it);
    IteratorGuard guard(it);
    const int n = NumArrayIteratorRowLength(&it);
    const int pitch = NumArrayIteratorRowPitchTyped(&it);
    for (void *row = NumArrayIteratorDeRefPtr(&it); row != nullptr; row = NumArrayIteratorAdvanceRow(&it)) {
	const NumArray_Complex *src = static_cast<const NumArray_Complex *>(row);
	for (int i = 0; i < n; i++, src += pitch, dst++) {
	    dst->re = src->re;
	    dst->im = -src->im;
	}
    }
}

int NumArrayTransposeAdjointCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int adjoint) {
    if (objc != 2 && objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, TRANSPOSE_USAGE);
	return TCL_ERROR;
    }
    int d1 = 0, d2 = 1;
    if (objc == 4) {
	if (getInt32(interp, objv[2], &d1) != TCL_OK) return TCL_ERROR;
	if (getInt32(interp, objv[3], &d2) != TCL_OK) return TCL_ERROR;
    }
    Tcl_Obj *arg = objv[1];
    /* Exchanging an axis with itself changes nothing: not even a conversion. */
    if (d1 == d2) {
	Tcl_SetObjResult(interp, arg);
	return TCL_OK;
    }
    if (convertOperand(interp, arg) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *info = objInfo(arg);
    if (info->nDim == 1 && info->dims[0] == 0) {
	Tcl_SetObjResult(interp, arg);
	return TCL_OK;
    }
    InfoGuard view(transposedInfo(interp, info, d1, d2));
    if (view.get() == nullptr) return TCL_ERROR;

    if (!adjoint || info->type != NumArray_Complex128) {
	Tcl_SetObjResult(interp, withDescriptor(arg, view.release()));
	return TCL_OK;
    }

    /* Complex adjoint: a dense conjugated copy of the transposed view. */
    InfoGuard dense(CreateNumArrayInfo(view->nDim, view->dims, NumArray_Complex128));
    NumArraySharedBuffer *buf = attemptSharedBuffer(interp, dense->bufsize);
    if (buf == nullptr) return TCL_ERROR;
    conjugateInto(view.get(), objBuffer(arg), static_cast<NumArray_Complex *>(buf->data));
    Tcl_Obj *result = arg;
    if (Tcl_IsShared(arg)) {
	result = Tcl_NewObj();
    } else {
	FreeNumArrayInternalRep(arg);
	arg->typePtr = nullptr;
    }
    NumArraySetInternalRep(result, buf, dense.release());
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace

int NumArraySliceCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, SLICE_USAGE);
	return TCL_ERROR;
    }
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    /*
     * Reading the slice list may turn the array object into a list or a
     * number when the list is, or holds, that object; keep a descriptor and
     * a buffer reference of our own so that the slice stays valid.
     */
    InfoGuard info(DupNumArrayInfo(objInfo(objv[1])));
    BufferRef buf(objBuffer(objv[1]));
    NumArrayInfo *view;
    if (NumArrayInfoSlice(interp, info.get(), objv[2], &view) != 0) return TCL_ERROR;
    Tcl_Obj *result = Tcl_NewObj();
    NumArraySetInternalRep(result, buf.get(), view);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int NumArrayReshapeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, RESHAPE_USAGE);
	return TCL_ERROR;
    }
    if (checkDimensionCount(interp, objc - 2)) return TCL_ERROR;
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *obj = objv[1];
    if (Tcl_IsShared(obj)) obj = Tcl_DuplicateObj(obj);
    ObjRef hold(obj);
    /* A canonical array keeps its buffer, shared or not. */
    if (attemptEnsureContiguous(interp, obj) != 0) return TCL_ERROR;
    const NumArrayInfo *cur = objInfo(obj);
    const long long count = elementCount(cur);

    const int nDim = objc - 2;
    InfoGuard info(CreateNumArrayInfo(nDim, nullptr, cur->type));
    bool hasZero = false, tooMany = false;
    long long product = 1;
    for (int d = 0; d < nDim; d++) {
	int dim;
	if (getInt32(interp, objv[d + 2], &dim) != TCL_OK) return TCL_ERROR;
	if (dim < 0) return fail(interp, DIMENSION_MISMATCH);
	info->dims[d] = dim;
	if (dim == 0) {
	    hasZero = true;
	} else if (!tooMany) {
	    /* count is below 2^31, so stopping above it keeps the product exact enough. */
	    product *= dim;
	    tooMany = product > count;
	}
    }
    if (hasZero ? count != 0 : (tooMany || product != count)) return fail(interp, DIMENSION_MISMATCH);

    info->pitches[nDim - 1] = NumArrayType_SizeOf(cur->type);
    for (int d = nDim - 2; d >= 0; d--) {
	info->pitches[d] = mul32(info->pitches[d + 1], info->dims[d + 1]);
    }
    info->bufsize = cur->bufsize;
    info->offset = 0;
    info->canonical = 1;

    DeleteNumArrayInfo(objInfo(obj));
    obj->internalRep.twoPtrValue.ptr2 = info.release();
    Tcl_InvalidateStringRep(obj);
    Tcl_SetObjResult(interp, obj);
    return TCL_OK;
}

int NumArrayTransposeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return NumArrayTransposeAdjointCmd(interp, objc, objv, 0);
}

int NumArrayAdjointCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return NumArrayTransposeAdjointCmd(interp, objc, objv, 1);
}
