/*
 * construct.cpp --
 *
 *	The commands that build arrays (create, eye, constfill) and report on
 *	them (info, shape, dimensions).
 */

#include "core/ombrixInt.h"
#include "commands.h"

#include <vector>

using namespace ombrix;

namespace {

const char CREATE_USAGE[] = "numarray create <valuelist>";
const char DIMENSIONS_MUST_BE_POSITIVE[] = "Dimensions must be positive";
const char ZERO_DIMENSION[] = "Zero dimension";
const char NEGATIVE_DIMENSION[] = "Negative dimension";

// The list comes back with no reference held, so the caller must hand it on, here to a dict or to
// the interpreter result. With n of 0 it is an empty list.
Tcl_Obj *intList(const int *values, int n) {
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int k = 0; k < n; k++) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(values[k]));
    return list;
}

/*
 * A fresh canonical double array of these dims, elements not yet written;
 * null with a message when the memory is not there.
 */
Tcl_Obj *newDoubleArray(Tcl_Interp *interp, const std::vector<int> &dims, double **data) {
    // The guard frees the descriptor if the buffer can't be had; release() below passes ownership
    // to the new object. The size isn't checked here, so callers run checkArraySize on the same
    // dims first.
    InfoGuard info(CreateNumArrayInfo((int) dims.size(), dims.data(), NumArray_Float64));
    NumArraySharedBuffer *buf = attemptSharedBuffer(interp, info->bufsize);
    if (buf == nullptr) return nullptr;
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info.release());
    *data = static_cast<double *>(buf->data);
    return obj;
}

/* Converts the single array argument of the inspection commands. */
NumArrayInfo *singleArrayArg(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], const char *usage) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, usage);
	return nullptr;
    }
    if (convertOperand(interp, objv[1]) != TCL_OK) return nullptr;
    // Borrowed from objv[1], which keeps owning the descriptor: callers only read it and must not
    // free it.
    return objInfo(objv[1]);
}

} // namespace

int NumArrayCreateCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	// CREATE_USAGE already spells out the command, so it is set directly instead of through
	// Tcl_WrongNumArgs, which would put the command word in front. TCL_STATIC stores the pointer,
	// which needs text that outlives the call.
	Tcl_SetResult(interp, (char *) CREATE_USAGE, TCL_STATIC);
	return TCL_ERROR;
    }
    // Conversion works on the argument object itself, and that same object becomes the result: no
    // new array is built.
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, objv[1]);
    return TCL_OK;
}

int NumArrayInfoCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    NumArrayInfo *info = singleArrayArg(interp, objc, objv, "<numarray>");
    if (!info) return TCL_ERROR;
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [&](const char *key, Tcl_Obj *value) {
	// A null interpreter is enough, since a put into a fresh, unshared dict has no error to
	// report.
	Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    put("dimensions", intList(info->dims, info->nDim));
    put("offset", Tcl_NewIntObj(info->offset));
    put("pitches", intList(info->pitches, info->nDim));
    put("canonical", Tcl_NewIntObj(info->canonical));
    put("bufsize", Tcl_NewIntObj(info->bufsize));
    // This counts holders of the buffer, not of the Tcl object, so views sharing the buffer are
    // included.
    put("refcount", Tcl_NewIntObj(objBuffer(objv[1])->refcount));
    put("type", Tcl_NewIntObj(info->type));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

int NumArrayShapeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    NumArrayInfo *info = singleArrayArg(interp, objc, objv, "numarray");
    if (!info) return TCL_ERROR;
    Tcl_SetObjResult(interp, intList(info->dims, info->nDim));
    return TCL_OK;
}

int NumArrayDimensionsCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    NumArrayInfo *info = singleArrayArg(interp, objc, objv, "numarray");
    if (!info) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(info->nDim));
    return TCL_OK;
}

int NumArrayEyeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "dim1 ?dim2?");
	return TCL_ERROR;
    }
    int m, n;
    if (getInt32(interp, objv[1], &m) != TCL_OK) return TCL_ERROR;
    // The default must be set before the optional word is read: one argument gives a square.
    n = m;
    if (objc == 3 && getInt32(interp, objv[2], &n) != TCL_OK) return TCL_ERROR;
    if (m < 0 || n < 0) {
	Tcl_SetResult(interp, (char *) DIMENSIONS_MUST_BE_POSITIVE, TCL_STATIC);
	return TCL_ERROR;
    }
    // A single column becomes a one-dimensional vector: 3 1 gives dims {3} holding 1 0 0, while 1
    // 3 stays a 1 x 3 matrix. The fill below suits both, as i * n + j is just i when n is 1.
    std::vector<int> dims = n == 1 ? std::vector<int>{m} : std::vector<int>{m, n};
    if (checkArraySize(interp, (int) dims.size(), dims.data(), NumArray_Float64)) return TCL_ERROR;
    double *data;
    Tcl_Obj *result = newDoubleArray(interp, dims, &data);
    if (result == nullptr) return TCL_ERROR;
    for (int i = 0; i < m; i++) {
	// Row-major position, widened before multiplying. For 2 x 3 the ones land at 0 and 1 * 3 + 1 =
	// 4.
	for (int j = 0; j < n; j++) data[(size_t) i * n + j] = i == j ? 1.0 : 0.0;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int NumArrayConstFillCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "value dim1 ?dim2 ...?");
	return TCL_ERROR;
    }
    double value;
    if (myTcl_GetDoubleFromObj(interp, objv[1], &value) != 0) return TCL_ERROR;
    // At least one dimension is present, because objc is 3 or more here.
    if (checkDimensionCount(interp, objc - 2)) return TCL_ERROR;
    std::vector<int> dims;
    for (int k = 2; k < objc; k++) {
	int d;
	if (getInt32(interp, objv[k], &d) != TCL_OK) return TCL_ERROR;
	// Zero is accepted only as the first dimension: 0 3 passes this loop, 3 0 is refused.
	if (d == 0 && k > 2) {
	    Tcl_SetResult(interp, (char *) ZERO_DIMENSION, TCL_STATIC);
	    return TCL_ERROR;
	}
	if (d < 0) {
	    Tcl_SetResult(interp, (char *) NEGATIVE_DIMENSION, TCL_STATIC);
	    return TCL_ERROR;
	}
	dims.push_back(d);
    }
    if (checkArraySize(interp, (int) dims.size(), dims.data(), NumArray_Float64)) return TCL_ERROR;
    double *data;
    Tcl_Obj *result = newDoubleArray(interp, dims, &data);
    if (result == nullptr) return TCL_ERROR;
    long long count = elementCount(objInfo(result));
    // The new array is dense with offset 0, so one flat pass reaches every element: dims 2 3 give
    // 6 writes, a leading zero none.
    for (long long i = 0; i < count; i++) data[i] = value;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
