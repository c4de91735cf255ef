/*
 * concat.cpp --
 *
 *	concat joins two arrays along an axis into a fresh array of their wider
 *	element type; diag puts a vector on one diagonal of a square matrix or
 *	takes one diagonal of a matrix out as a vector.  Results are fresh
 *	canonical arrays filled through one-axis views of themselves.
 */

#include "ombrixInt.h"
#include "commands.h"
#include "elemtypes.h"

#include <climits>

using namespace ombrix;

namespace {

// Implements joining two arrays and moving a vector onto or off a matrix diagonal. The join
// converts both operands, works out the result's shape together with the index range each operand
// occupies on the axis, and only then allocates one buffer and fills both ranges through sliced
// descriptors. The diagonal command passes its operand to a worker that chooses between building a
// square and extracting a vector by shape, then by element type. Sizes are computed in long long
// and checked before they are narrowed to int.
const char CONCAT_USAGE[] = "numarray1 numarray2 axis";
const char DIAG_USAGE[] = "numarray index";

const char DIMENSION_OUT_OF_BOUNDS[] = "Dimension out of bounds";
const char DIMENSION_MISMATCH[] = "Dimension mismatch";
const char DATATYPE_MATCHING[] = "Error in datatype matching";
const char DIAGONAL_OUT_OF_RANGE[] = "requested diagonal out of range";
const char UNKNOWN_DATATYPE[] = "Unknown datatype";
const char CANNOT_COPY[] = "Can't copy data";
const char DIMENSION_TOO_LARGE[] = "array too large: a dimension exceeds 2147483647";

// Only shape {0} counts, not a matrix with a zero dimension such as 0 x 3.
bool isEmptyVector(const NumArrayInfo *info) {
    return info->nDim == 1 && info->dims[0] == 0;
}

/* A small dimension list; long long so that sums and +1 cannot overflow. */
class Shape {
public:
    // Up to 20 dimensions live inside the object and longer lists on the heap; the destructor
    // tells them apart by comparing dims_ with small_.
    explicit Shape(int capacity)
	: dims_(capacity <= SMALL ? small_ : naAllocArray<long long>(capacity)) {}
    ~Shape() { if (dims_ != small_) naFree(dims_); }
    // A copied dims_ would point into the other object's small_ or be freed twice.
    Shape(const Shape &) = delete;
    Shape &operator=(const Shape &) = delete;
    long long &operator[](int k) { return dims_[k]; }
    int nDim = 0;
    // Neither this nor push checks the capacity, so the constructor must be given room for every
    // dimension added later.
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
    // A borrowed pointer; Part takes no reference of its own.
    Tcl_Obj *obj;
    bool scalar;	/* filled with the operand's single value */
    // For a 2 x 3 and a 4 x 3 array joined on axis 0, the first part is start 0, length 2 and the
    // second start 2, length 4.
    long long start;
    long long length;
};

/* The lower-rank operand has exactly the dims of the other with the axis left out. */
bool matchesWithoutAxis(const NumArrayInfo *low, const NumArrayInfo *high, int axis) {
    // j walks the lower rank and stands still at the axis: {3} against {2, 3} with axis 0 skips
    // the 2 and compares 3 with 3. The ranks must differ by exactly one and axis must be below the
    // higher one, or low->dims would be read past its end.
    for (int k = 0, j = 0; k < high->nDim; k++) {
	if (k == axis) continue;
	if (low->dims[j++] != high->dims[k]) return false;
    }
    return true;
}

// Narrows a duplicate of the result's descriptor to the part's range, so writes through the view
// land in the shared result buffer while the result's own descriptor stays whole.
int fillPart(Tcl_Interp *interp, const Part &part, NumArrayInfo *result, NumArraySharedBuffer *buf,
	     int axis) {
    // The slice takes an inclusive last index, which for an empty part would be start - 1.
    if (part.length == 0) return TCL_OK;
    InfoGuard view(DupNumArrayInfo(result));
    NumArrayInfoSlice1Axis(nullptr, view.get(), axis, (int) part.start,
			   (int) (part.start + part.length - 1), 1);
    // A scalar is repeated over the whole slice, whatever the extent of the other axes.
    if (part.scalar) {
	NumArrayValue value;
	if (NumArrayGetScalarValueFromObj(interp, part.obj, &value) != 0) return TCL_ERROR;
	if (NumArraySetValue(view.get(), buf, value) != 0) return fail(interp, CANNOT_COPY);
	return TCL_OK;
    }
    // The operand may have a narrower element type than the result, so both descriptors go along
    // instead of a plain byte copy.
    if (NumArrayCopy(objInfo(part.obj), objBuffer(part.obj), view.get(), buf) != 0) {
	return fail(interp, CANNOT_COPY);
    }
    return TCL_OK;
}

/* --- diag -------------------------------------------------------------------- */

/* Square s x s matrix with the vector where row minus column equals k. */
template <class T> void buildDiag(NumArrayInfo *vinfo, NumArraySharedBuffer *vbuf, T *dst, int s, int k) {
    // The product is formed in long long because s * s passes the int range from s = 46341 on.
    const T zero = zeroOf<T>();
    const long long total = (long long) s * s;
    for (long long i = 0; i < total; i++) dst[i] = zero;
    NumArrayIterator it;
    NumArrayIteratorInit(vinfo, vbuf, &it);
    IteratorGuard guard(it);
    // The walk starts on the left edge for positive k and on the top edge for negative k. Two
    // elements with k = 1 give s = 3 and go to (1, 0) and (2, 1), which are dst[3] and dst[7].
    int row = k > 0 ? k : 0;
    int col = k > 0 ? 0 : -k;
    for (void *p = NumArrayIteratorDeRefPtr(&it); p != nullptr; p = NumArrayIteratorAdvance(&it)) {
	dst[(long long) row * s + col] = *static_cast<const T *>(p);
	row++;
	col++;
    }
}

/* Element i of the result is matrix element (r0 + i, c0 + i). */
template <class T> void extractDiag(NumArrayIndex *index, T *dst, int len, int r0, int c0) {
    // Elements are addressed through the index, so the matrix may be a view with any strides; dst
    // is filled densely.
    for (int i = 0; i < len; i++) {
	dst[i] = *static_cast<const T *>(NumArrayIndex2DGetPtr(index, r0 + i, c0 + i));
    }
}

// Returns 0 with *out set, or 1 with a message. The last dimension is the length for both accepted
// shapes, {n} and {1, n}.
int diagOfVector(Tcl_Interp *interp, Tcl_Obj *obj, int k, Tcl_Obj **out) {
    NumArrayInfo *info = objInfo(obj);
    const int n = info->dims[info->nDim - 1];
    if (n == 0) {
	*out = Tcl_NewObj();
	return 0;
    }
    // A single element on the main diagonal is its own result, so the operand object itself is
    // handed back with its shape unchanged.
    if (n == 1 && k == 0) {
	*out = obj;
	return 0;
    }
    // k is widened before it is negated, since negating the smallest int would overflow.
    const long long side = (long long) n + (k < 0 ? -(long long) k : (long long) k);
    if (side > INT_MAX) {
	fail(interp, DIMENSION_TOO_LARGE);
	return 1;
    }
    const int s = (int) side;
    const int dims[2] = {s, s};
    if (checkArraySize(interp, 2, dims, info->type)) return 1;
    // Leaves exactly three types for the switch below, so its default case can only be complex.
    if (info->type < NumArray_Int || info->type > NumArray_Complex128) {
	fail(interp, UNKNOWN_DATATYPE);
	return 1;
    }
    /* The square grows with the offset: its memory may not be there. */
    InfoGuard square(CreateNumArrayInfo(2, dims, info->type));
    // Nothing can fail between here and NumArraySetInternalRep, so the buffer needs no guard,
    // unlike in NumArrayConcatCmd.
    NumArraySharedBuffer *buf = attemptSharedBuffer(interp, square->bufsize);
    if (buf == nullptr) return 1;
    NumArraySharedBuffer *vbuf = objBuffer(obj);
    switch (info->type) {
    case NumArray_Int:
	buildDiag(info, vbuf, static_cast<NaWideInt *>(buf->data), s, k);
	break;
    case NumArray_Float64:
	buildDiag(info, vbuf, static_cast<double *>(buf->data), s, k);
	break;
    default:
	buildDiag(info, vbuf, static_cast<NumArray_Complex *>(buf->data), s, k);
	break;
    }
    Tcl_Obj *result = Tcl_NewObj();
    NumArraySetInternalRep(result, buf, square.release());
    *out = result;
    return 0;
}

int diagOfMatrix(Tcl_Interp *interp, Tcl_Obj *obj, int k, Tcl_Obj **out) {
    NumArrayInfo *info = objInfo(obj);
    const int m = info->dims[0];
    const int n = info->dims[1];
    // A 2 x 3 matrix accepts k from -1 to 2.
    if (!(-(long long) m < k && k < n)) {
	fail(interp, DIAGONAL_OUT_OF_RANGE);
	return 1;
    }
    int len, r0, c0;
    // The length stops at whichever edge comes first. For a 2 x 4 matrix, k = 1 gives min(2, 3) =
    // 2 elements starting at (0, 1), and k = -1 gives min(1, 4) = 1 element at (1, 0).
    if (k >= 0) {
	len = m < n - k ? m : n - k;
	r0 = 0;
	c0 = k;
    } else {
	len = m + k < n ? m + k : n;
	r0 = -k;
	c0 = 0;
    }
    NumArrayIndex index;
    NumArrayIndexInit(info, objBuffer(obj), &index);
    Tcl_Obj *result;
    switch (info->type) {
    case NumArray_Int:
	// The vector is created inside each case so that an unknown type leaves no unused object
	// behind.
	result = NumArrayNewVector(info->type, len);
	extractDiag(&index, static_cast<NaWideInt *>(objBuffer(result)->data), len, r0, c0);
	break;
    case NumArray_Float64:
	result = NumArrayNewVector(info->type, len);
	extractDiag(&index, static_cast<double *>(objBuffer(result)->data), len, r0, c0);
	break;
    case NumArray_Complex128:
	result = NumArrayNewVector(info->type, len);
	extractDiag(&index, static_cast<NumArray_Complex *>(objBuffer(result)->data), len, r0, c0);
	break;
    default:
	fail(interp, UNKNOWN_DATATYPE);
	return 1;
    }
    *out = result;
    return 0;
}

/*
 * The worker of diag: 0 with the result in *out, or 1 with a message (and
 * nothing in *out).
 */
int NumArrayDiagMatrix(Tcl_Interp *interp, Tcl_Obj *obj, int k, Tcl_Obj **out) {
    // objInfo is valid only once the object holds the array representation, so the conversion
    // comes first.
    if (Tcl_ConvertToType(interp, obj, &NumArrayTclType) != TCL_OK) return 1;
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

int NumArrayConcatCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, CONCAT_USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *a = objv[1];
    Tcl_Obj *b = objv[2];
    if (Tcl_ConvertToType(interp, a, &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    if (Tcl_ConvertToType(interp, b, &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    int axis;
    if (getInt32(interp, objv[3], &axis) != TCL_OK) return TCL_ERROR;
    /* The axis word may be an operand itself, now read as an integer. */
    if (Tcl_ConvertToType(interp, a, &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    if (Tcl_ConvertToType(interp, b, &NumArrayTclType) != TCL_OK) return TCL_ERROR;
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
