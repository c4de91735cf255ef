/*
 * concat.cpp --
 *
 *	concat joins two arrays along an axis into a fresh array of their wider
 *	element type.  The result is a fresh canonical array filled through
 *	one-axis views of itself.
 */

#include "core/ombrixInt.h"
#include "commands.h"

#include <climits>

using namespace ombrix;

namespace {

const char CONCAT_USAGE[] = "numarray1 numarray2 axis";

const char DIMENSION_OUT_OF_BOUNDS[] = "Dimension out of bounds";
const char DIMENSION_MISMATCH[] = "Dimension mismatch";
const char DATATYPE_MATCHING[] = "Error in datatype matching";
const char CANNOT_COPY[] = "Can't copy data";
const char DIMENSION_TOO_LARGE[] = "array too large: a dimension exceeds 2147483647";

bool isEmptyVector(const NumArrayInfo *info) {
    return info->nDim == 1 && info->dims[0] == 0;
}

/* A small dimension list; long long so that sums and +1 cannot overflow. */
class Shape {
public:
    explicit Shape(int capacity)
	: dims_(capacity <= SMALL ? small_ : naAllocArray<long long>(capacity)) {}
    ~Shape() { if (dims_ != small_) naFree(dims_); }
    Shape(const Shape &) = delete;
    Shape &operator=(const Shape &) = delete;
    long long &operator[](int k) { return dims_[k]; }
    int nDim = 0;
    void assign(const NumArrayInfo *info) {
	nDim = info->nDim;
	for (int k = 0; k < nDim; k++) dims_[k] = info->dims[k];
    }
    void push(long long d) { dims_[nDim++] = d; }
private:
    static const int SMALL = 20;
    long long small_[SMALL];
    long long *dims_;
};

/* One operand's place in the result: indices [start, start + length) on the axis. */
struct Part {
    Tcl_Obj *obj;
    bool scalar;	/* filled with the operand's single value */
    long long start;
    long long length;
};

/* The lower-rank operand has exactly the dims of the other with the axis left out. */
bool matchesWithoutAxis(const NumArrayInfo *low, const NumArrayInfo *high, int axis) {
    for (int k = 0, j = 0; k < high->nDim; k++) {
	if (k == axis) continue;
	if (low->dims[j++] != high->dims[k]) return false;
    }
    return true;
}

int fillPart(Tcl_Interp *interp, const Part &part, NumArrayInfo *result, NumArraySharedBuffer *buf,
	     int axis) {
    if (part.length == 0) return TCL_OK;
    InfoGuard view(DupNumArrayInfo(result));
    NumArrayInfoSlice1Axis(nullptr, view.get(), axis, (int) part.start,
			   (int) (part.start + part.length - 1), 1);
    if (part.scalar) {
	NumArrayValue value;
	if (NumArrayGetScalarValueFromObj(interp, part.obj, &value) != 0) return TCL_ERROR;
	if (NumArraySetValue(view.get(), buf, value) != 0) return fail(interp, CANNOT_COPY);
	return TCL_OK;
    }
    if (NumArrayCopy(objInfo(part.obj), objBuffer(part.obj), view.get(), buf) != 0) {
	return fail(interp, CANNOT_COPY);
    }
    return TCL_OK;
}

} // namespace

int NumArrayConcatCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, CONCAT_USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *a = objv[1];
    Tcl_Obj *b = objv[2];
    if (convertOperand(interp, a) != TCL_OK) return TCL_ERROR;
    if (convertOperand(interp, b) != TCL_OK) return TCL_ERROR;
    int axis;
    if (getInt32(interp, objv[3], &axis) != TCL_OK) return TCL_ERROR;
    /* The axis word may be an operand itself, now read as an integer. */
    if (convertOperand(interp, a) != TCL_OK) return TCL_ERROR;
    if (convertOperand(interp, b) != TCL_OK) return TCL_ERROR;
    if (axis < 0) return fail(interp, DIMENSION_OUT_OF_BOUNDS);

    const NumArrayInfo *ia = objInfo(a);
    const NumArrayInfo *ib = objInfo(b);
    if (isEmptyVector(ia)) {
	Tcl_SetObjResult(interp, b);
	return TCL_OK;
    }
    if (isEmptyVector(ib)) {
	Tcl_SetObjResult(interp, a);
	return TCL_OK;
    }
    const int r1 = ia->nDim, r2 = ib->nDim;
    const bool sa = isScalar(ia), sb = isScalar(ib);
    if ((r1 - r2 >= 2 || r2 - r1 >= 2) && !sa && !sb) return fail(interp, DIMENSION_MISMATCH);
    const int type = NumArray_UpcastCommonType(ia->type, ib->type);
    if (type < 0) return fail(interp, DATATYPE_MATCHING);

    Shape shape((r1 > r2 ? r1 : r2) + 1);
    Part first{a, false, 0, 0};
    Part second{b, false, 0, 0};
    if (sa || sb) {
	/* One operand is a scalar: it takes one index along the axis. */
	const NumArrayInfo *arr = sa ? ib : ia;
	if (axis > arr->nDim) return fail(interp, DIMENSION_OUT_OF_BOUNDS);
	shape.assign(arr);
	if (axis == arr->nDim) shape.push(2);
	else shape[axis] += 1;
	const long long total = shape[axis];
	if (sa) {
	    first.scalar = true;
	    first.length = 1;
	    second.start = 1;
	    second.length = total - 1;
	} else {
	    second.scalar = true;
	    first.length = total - 1;
	    second.start = total - 1;
	    second.length = 1;
	}
    } else {
	if (axis > r1 || axis > r2) return fail(interp, DIMENSION_OUT_OF_BOUNDS);
	if (r1 == r2 && axis == r1) {
	    /* Stacking on a new last axis. */
	    for (int k = 0; k < r1; k++) {
		if (ia->dims[k] != ib->dims[k]) return fail(interp, DIMENSION_MISMATCH);
	    }
	    shape.assign(ia);
	    shape.push(2);
	    first.length = 1;
	    second.start = 1;
	    second.length = 1;
	} else if (r1 == r2) {
	    for (int k = 0; k < r1; k++) {
		if (k != axis && ia->dims[k] != ib->dims[k]) return fail(interp, DIMENSION_MISMATCH);
	    }
	    shape.assign(ia);
	    shape[axis] = (long long) ia->dims[axis] + ib->dims[axis];
	    first.length = ia->dims[axis];
	    second.start = ia->dims[axis];
	    second.length = ib->dims[axis];
	} else {
	    /* Ranks differ by one: the lower-rank operand takes one index. */
	    const bool aLow = r1 < r2;
	    const NumArrayInfo *low = aLow ? ia : ib;
	    const NumArrayInfo *high = aLow ? ib : ia;
	    if (!matchesWithoutAxis(low, high, axis)) return fail(interp, DIMENSION_MISMATCH);
	    shape.assign(high);
	    shape[axis] += 1;
	    const long long highLen = high->dims[axis];
	    if (aLow) {
		first.length = 1;
		second.start = 1;
		second.length = highLen;
	    } else {
		first.length = highLen;
		second.start = highLen;
		second.length = 1;
	    }
	}
    }

    /* A new axis may take the result past the dimensions its text can hold. */
    if (checkDimensionCount(interp, shape.nDim)) return TCL_ERROR;
    /* Every dimension and the byte size must fit the descriptor's 32-bit ints. */
    for (int k = 0; k < shape.nDim; k++) {
	if (shape[k] > INT_MAX) return fail(interp, DIMENSION_TOO_LARGE);
    }
    int *dims = naAllocArray<int>(shape.nDim);
    for (int k = 0; k < shape.nDim; k++) dims[k] = (int) shape[k];
    int tooLarge = checkArraySize(interp, shape.nDim, dims, type);
    NumArrayInfo *rinfo = tooLarge ? nullptr : CreateNumArrayInfo(shape.nDim, dims, type);
    naFree(dims);
    if (tooLarge) return TCL_ERROR;
    InfoGuard result(rinfo);

    NumArraySharedBuffer *buf = attemptSharedBuffer(interp, result->bufsize);
    if (buf == nullptr) return TCL_ERROR;
    BufferRef hold(buf);
    if (elementCount(result.get()) > 0) {
	if (fillPart(interp, first, result.get(), buf, axis) != TCL_OK) return TCL_ERROR;
	if (fillPart(interp, second, result.get(), buf, axis) != TCL_OK) return TCL_ERROR;
    }
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, result.release());
    Tcl_SetObjResult(interp, obj);
    return TCL_OK;
}
