/*
 * diag.cpp --
 *
 *	diag puts a vector on one diagonal of a square matrix, or takes one
 *	diagonal of a matrix out as a vector.  Results are fresh canonical
 *	arrays.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "core/elemtypes.h"

#include <climits>

using namespace ombrix;

namespace {

const char DIAG_USAGE[] = "numarray index";

const char DIAGONAL_OUT_OF_RANGE[] = "requested diagonal out of range";
const char UNKNOWN_DATATYPE[] = "Unknown datatype";
const char DIMENSION_TOO_LARGE[] = "array too large: a dimension exceeds 2147483647";

/* Square s x s matrix with the vector where row minus column equals k. */
template <class T> void buildDiag(NumArrayInfo *vinfo, NumArraySharedBuffer *vbuf, void *out, int s, int k) {
    T *dst = static_cast<T *>(out);
    const T zero = zeroOf<T>();
    const long long total = (long long) s * s;
    for (long long i = 0; i < total; i++) dst[i] = zero;
    NumArrayIterator it;
    NumArrayIteratorInit(vinfo, vbuf, &it);
    IteratorGuard guard(it);
    int row = k > 0 ? k : 0;
    int col = k > 0 ? 0 : -k;
    for (void *p = NumArrayIteratorDeRefPtr(&it); p != nullptr; p = NumArrayIteratorAdvance(&it)) {
	dst[(long long) row * s + col] = *static_cast<const T *>(p);
	row++;
	col++;
    }
}

/* Element i of the result is matrix element (r0 + i, c0 + i). */
template <class T> void extractDiag(NumArrayIndex *index, void *out, int len, int r0, int c0) {
    T *dst = static_cast<T *>(out);
    for (int i = 0; i < len; i++) {
	dst[i] = *static_cast<const T *>(NumArrayIndex2DGetPtr(index, r0 + i, c0 + i));
    }
}

/* One of each per element type (see elemtypes.h). */
struct DiagBuilds : EveryType {
    typedef void (*Routine)(NumArrayInfo *vinfo, NumArraySharedBuffer *vbuf, void *out, int s, int k);
    template <class T> static constexpr Routine loop = buildDiag<T>;
};
struct DiagExtracts : EveryType {
    typedef void (*Routine)(NumArrayIndex *index, void *out, int len, int r0, int c0);
    template <class T> static constexpr Routine loop = extractDiag<T>;
};

constexpr TypeTable<DiagBuilds::Routine> diagBuilds = typeTable<DiagBuilds>();
constexpr TypeTable<DiagExtracts::Routine> diagExtracts = typeTable<DiagExtracts>();

int diagOfVector(Tcl_Interp *interp, Tcl_Obj *obj, int k, Tcl_Obj **out) {
    NumArrayInfo *info = objInfo(obj);
    const int n = info->dims[info->nDim - 1];
    if (n == 0) {
	*out = Tcl_NewObj();
	return 0;
    }
    if (n == 1 && k == 0) {
	*out = obj;
	return 0;
    }
    const long long side = (long long) n + (k < 0 ? -(long long) k : (long long) k);
    if (side > INT_MAX) {
	fail(interp, DIMENSION_TOO_LARGE);
	return 1;
    }
    const int s = (int) side;
    const int dims[2] = {s, s};
    if (checkArraySize(interp, 2, dims, info->type)) return 1;
    if (!isElemType(info->type)) {
	fail(interp, UNKNOWN_DATATYPE);
	return 1;
    }
    /* The square grows with the offset: its memory may not be there. */
    InfoGuard square(CreateNumArrayInfo(2, dims, info->type));
    NumArraySharedBuffer *buf = attemptSharedBuffer(interp, square->bufsize);
    if (buf == nullptr) return 1;
    diagBuilds[info->type](info, objBuffer(obj), buf->data, s, k);
    Tcl_Obj *result = Tcl_NewObj();
    NumArraySetInternalRep(result, buf, square.release());
    *out = result;
    return 0;
}

int diagOfMatrix(Tcl_Interp *interp, Tcl_Obj *obj, int k, Tcl_Obj **out) {
    NumArrayInfo *info = objInfo(obj);
    const int m = info->dims[0];
    const int n = info->dims[1];
    if (!(-(long long) m < k && k < n)) {
	fail(interp, DIAGONAL_OUT_OF_RANGE);
	return 1;
    }
    int len, r0, c0;
    if (k >= 0) {
	len = m < n - k ? m : n - k;
	r0 = 0;
	c0 = k;
    } else {
	len = m + k < n ? m + k : n;
	r0 = -k;
	c0 = 0;
    }
    if (!isElemType(info->type)) {
	fail(interp, UNKNOWN_DATATYPE);
	return 1;
    }
    NumArrayIndex index;
    NumArrayIndexInit(info, objBuffer(obj), &index);
    Tcl_Obj *result = NumArrayNewVector(info->type, len);
    diagExtracts[info->type](&index, objBuffer(result)->data, len, r0, c0);
    *out = result;
    return 0;
}

/*
 * The worker of diag: 0 with the result in *out, or 1 with a message (and
 * nothing in *out).
 */
int NumArrayDiagMatrix(Tcl_Interp *interp, Tcl_Obj *obj, int k, Tcl_Obj **out) {
    if (convertOperand(interp, obj) != TCL_OK) return 1;
    const NumArrayInfo *info = objInfo(obj);
    if (info->nDim > 2) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("Diag undefined for %d dimensions", info->nDim));
	return 1;
    }
    /* A vector is one-dimensional or a 1 x n row (1 x 1 included). */
    if (info->nDim == 1 || info->dims[0] == 1) return diagOfVector(interp, obj, k, out);
    return diagOfMatrix(interp, obj, k, out);
}

} // namespace

int NumArrayDiagCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, DIAG_USAGE);
	return TCL_ERROR;
    }
    int k = 0;
    if (objc == 3 && getInt32(interp, objv[2], &k) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *result;
    if (NumArrayDiagMatrix(interp, objv[1], k, &result) != 0) return TCL_ERROR;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
