/*
 * linalg.cpp --
 *
 *	The matrix operator commands: the matrix product "*", the least-squares
 *	solve "\" (LAPACK's complete orthogonal factorization drivers), and the
 *	matrix division "/" and power "^"/"**", which are defined only with a
 *	scalar operand.  A scalar (one dimension of length 1; a 1 x 1 matrix is
 *	none) hands "*", "/" and "^" over to the element-wise commands.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "core/elemtypes.h"
#include "linalg/lapack.h"
#include "linalg/matmul.h"

#include <cstdio>

using namespace ombrix;

namespace {

const char DOT_USAGE[] = "numarray1 numarray2";
const char BACKSLASH_USAGE[] = "matrix rhs";
const char BINARY_USAGE[] = "array1 array2";
const char UNKNOWN_DATATYPES[] = "Unknown datatypes";
const char INCOMPATIBLE_OPERANDS[] = "incompatible operands";
const char LDIVIDE_MATRIX_2D[] = "Matrix ldivide only defined for 2D matrix";
const char LDIVIDE_RHS_2D[] = "Matrix ldivide only defined for 2D right hand side";
const char LDIVIDE_ROWS[] = "Matrix and right-hand-side must have equal number of rows";
const char LDIVIDE_NOT_FINITE[] = "Matrix ldivide only defined for finite matrix elements";
const char RDIVIDE_NOT_IMPLEMENTED[] = "Matrix rdivide not implemented";
const char MATRIX_POW_NOT_IMPLEMENTED[] = "Matrix power operator not implemented";
const char RANK_DEFICIENT[] = "Warning: Matrix is rank deficient, ncol = %ld, rank = %ld\n";
const char CANT_COPY[] = "Can't copy data";

int convertBoth(Tcl_Interp *interp, Tcl_Obj *const objv[]) {
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    if (convertOperand(interp, objv[2]) != TCL_OK) return TCL_ERROR;
    return TCL_OK;
}

/*
 * A fresh canonical array value of these dims, elements unwritten; null,
 * with the message in interp, when the memory is not there.
 */
Tcl_Obj *newArray(Tcl_Interp *interp, int nDim, const int *dims, int type, void **data) {
    Tcl_Obj *obj = attemptArray(interp, CreateNumArrayInfo(nDim, dims, type));
    if (obj != nullptr) *data = objBuffer(obj)->data;
    return obj;
}

/*
 * Writes the address of every element of (info restricted to index 0 on
 * axis), in row-major order, to starts (count entries).  The axis has a
 * length of at least 1.
 */
void slabStarts(const NumArrayInfo *info, NumArraySharedBuffer *buf, int axis,
		const char **starts, long long count) {
    InfoGuard slab(DupNumArrayInfo(info));
    NumArrayInfoSlice1Axis(nullptr, slab.get(), axis, 0, 0, 1);
    NumArrayIterator it;
    NumArrayIteratorInit(slab.get(), buf, &it);
    IteratorGuard itGuard(it);
    long long n = 0;
    if (!NumArrayIteratorFinished(&it)) {
	for (char *p = static_cast<char *>(NumArrayIteratorDeRefPtr(&it)); p != nullptr && n < count;
	     p = static_cast<char *>(NumArrayIteratorAdvance(&it))) {
	    starts[n++] = p;
	}
    }
}

/* Sums of no terms: count elements of the result type, each its zero. */
template <class T> void fillZero(void *data, long long count) {
    T *p = static_cast<T *>(data);
    for (long long i = 0; i < count; i++) p[i] = zeroOf<T>();
}

struct ZeroFills : EveryType {
    typedef void (*Routine)(void *data, long long count);
    template <class T> static constexpr Routine loop = fillZero<T>;
};

constexpr TypeTable<ZeroFills::Routine> zeroFills = typeTable<ZeroFills>();

int matrixProduct(Tcl_Interp *interp, Tcl_Obj *leftObj, Tcl_Obj *rightObj) {
    NumArrayInfo *l = objInfo(leftObj), *r = objInfo(rightObj);
    NumArraySharedBuffer *lbuf = objBuffer(leftObj), *rbuf = objBuffer(rightObj);
    const int lt = l->type, rt = r->type;
    if (!isElemType(lt) || !isElemType(rt)) return fail(interp, UNKNOWN_DATATYPES);
    const int resType = NumArray_UpcastCommonType(lt, rt);
    const int pair = pairSlot(lt, rt);

    if (l->nDim == 1) {
	/* A column vector times a 1 x m row: the outer product. */
	if (r->nDim != 2 || r->dims[0] != 1) return fail(interp, INCOMPATIBLE_OPERANDS);
	int dims[2] = {l->dims[0], r->dims[1]};
	if (checkArraySize(interp, 2, dims, resType)) return TCL_ERROR;
	void *out;
	Tcl_Obj *result = newArray(interp, 2, dims, resType, &out);
	if (result == nullptr) return TCL_ERROR;
	NumArrayDotCmd_outer_table[pair](static_cast<char *>(lbuf->data) + l->offset, l->pitches[0],
					 dims[0], static_cast<char *>(rbuf->data) + r->offset,
					 r->pitches[1], dims[1], out);
	Tcl_SetObjResult(interp, result);
	return TCL_OK;
    }

    const int p = l->nDim, q = r->nDim;
    const int K = l->dims[p - 1];
    if (r->dims[0] != K) return fail(interp, INCOMPATIBLE_OPERANDS);
    const int rank = p + q - 2;
    /* Every array made must read back from its text. */
    if (checkDimensionCount(interp, rank)) return TCL_ERROR;
    Workspace<int> dims(rank);
    bool empty = false;
    for (int k = 0; k < p - 1; k++) dims.get()[k] = l->dims[k];
    for (int k = 1; k < q; k++) dims.get()[p - 2 + k] = r->dims[k];
    for (int k = 0; k < rank; k++) empty = empty || dims.get()[k] == 0;
    if (checkArraySize(interp, rank, dims.get(), resType)) return TCL_ERROR;
    void *out;
    Tcl_Obj *result = newArray(interp, rank, dims.get(), resType, &out);
    if (result == nullptr) return TCL_ERROR;
    ObjRef hold(result);
    if (!empty) {
	/* Without a length of 0 the size check bounds both products. */
	long long I = 1, J = 1;
	for (int k = 0; k < p - 1; k++) I *= l->dims[k];
	for (int k = 1; k < q; k++) J *= r->dims[k];
	if (K == 0) {
	    zeroFills[resType](out, I * J);
	} else {
	    /* Both counts are bounded by the result's element count. */
	    Workspace<const char *> rows(I), cols(J);
	    slabStarts(l, lbuf, p - 1, rows.get(), I);
	    slabStarts(r, rbuf, 0, cols.get(), J);
	    MatmulOperand left = {rows.get(), (int) I, l->pitches[p - 1]};
	    MatmulOperand right = {cols.get(), (int) J, r->pitches[0]};
	    NumArrayDotCmd_table[pair](left, right, K, out);
	}
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* --- Least squares --------------------------------------------------------- */

/* The m x n shape of a matrix operand (a vector of length m is m x 1). */
struct SolveShape {
    int m, n, nrhs;
    bool vectorRhs;
};

int solveShape(Tcl_Interp *interp, const NumArrayInfo *a, const NumArrayInfo *b, SolveShape &s) {
    if (a->nDim > 2) return fail(interp, LDIVIDE_MATRIX_2D);
    s.m = a->dims[0];
    s.n = a->nDim == 1 ? 1 : a->dims[1];
    if (b->nDim > 2) return fail(interp, LDIVIDE_RHS_2D);
    s.vectorRhs = b->nDim == 1;
    s.nrhs = b->nDim == 1 ? 1 : b->dims[1];
    if (b->dims[0] != s.m) return fail(interp, LDIVIDE_ROWS);
    return TCL_OK;
}

/*
 * The solution's descriptor: the first n rows of the column-major mx x nrhs
 * array X, one-dimensional when there is one right-hand side.
 */
void restrictToSolution(Tcl_Obj *x, int n, int nrhs) {
    NumArrayInfo *info = objInfo(x);
    info->dims[0] = n;
    if (nrhs == 1) info->nDim = 1;
    Tcl_InvalidateStringRep(x);
}

/* Twice the double machine epsilon. */
const double RCOND = 0x1p-51;

/*
 * The drivers return rank 0 at once when there is no right-hand side to
 * solve for: that rank says nothing of A, so no warning then.
 */
void warnRankDeficient(const SolveShape &s, lapack_int rank) {
    if (s.nrhs > 0 && s.m >= s.n && rank < s.n) {
	std::fprintf(stderr, RANK_DEFICIENT, (long) s.n, (long) rank);
    }
}

/*
 * The copy of A and the mx x nrhs array X holding B in its first m rows, of
 * the working type; 0 on success.
 */
int prepareSolve(Tcl_Interp *interp, Tcl_Obj *aObj, Tcl_Obj *bObj, int type, const SolveShape &s,
		 FreshObj &acopy, FreshObj &x) {
    /*
     * The rank-revealing factorization takes an Inf or NaN of A for a rank
     * of 0 and returns zeros as a solution.  B goes through as it is.
     */
    if (!allFinite(objInfo(aObj), objBuffer(aObj))) return fail(interp, LDIVIDE_NOT_FINITE);
    const int mx = s.m > s.n ? s.m : s.n;
    acopy.reset(colMajCopy(interp, aObj, type, s.m, s.n));
    if (acopy.get() == nullptr) return 1;
    x.reset(newColMaj(interp, type, mx, s.nrhs));
    if (x.get() == nullptr) return 1;
    InfoGuard top(DupNumArrayInfo(objInfo(x.get())));
    top->dims[0] = s.m;
    if (NumArrayCopy(objInfo(bObj), objBuffer(bObj), top.get(), objBuffer(x.get())) != 0) {
	return fail(interp, CANT_COPY);
    }
    return 0;
}

/*
 * The workers of "\\" for real and for complex operands: 0 with the solution
 * (a new object) in *result, or 1 with a message.
 */
int solvedQRP(Tcl_Interp *interp, Tcl_Obj *aObj, Tcl_Obj *bObj, Tcl_Obj **result) {
    SolveShape s;
    if (solveShape(interp, objInfo(aObj), objInfo(bObj), s) != TCL_OK) return 1;
    const int mx = s.m > s.n ? s.m : s.n;
    FreshObj acopy, x;
    if (prepareSolve(interp, aObj, bObj, NumArray_Float64, s, acopy, x)) return 1;
    lapack_int lwork;
    long long need = (long long) mx + 3LL * s.n + 1;
    long long need2 = 2LL * mx + s.nrhs;
    if (lapackWorkLength(interp, need > need2 ? need : need2, sizeof(double), lwork)) return 1;

    const lapack_int m = s.m, n = s.n, nrhs = s.nrhs, lda = s.m, ldb = mx;
    lapack_int rank = 0, info = 0;
    {
	/* Every column free to move. */
	Workspace<lapack_int> jpvt(n);
	for (int j = 0; j < n; j++) jpvt.get()[j] = 0;
	Workspace<double> work(lwork);
	LapackCall call(interp);
	dgelsy_(&m, &n, &nrhs, arrayData<double>(acopy.get()), &lda, arrayData<double>(x.get()),
		&ldb, jpvt.get(), &RCOND, &rank, work.get(), &lwork, &info);
	if (call.failed("DGELSY", info)) return 1;
    }
    warnRankDeficient(s, rank);
    restrictToSolution(x.get(), s.n, s.nrhs);
    *result = x.release();
    return 0;
}

int solvezQRP(Tcl_Interp *interp, Tcl_Obj *aObj, Tcl_Obj *bObj, Tcl_Obj **result) {
    SolveShape s;
    if (solveShape(interp, objInfo(aObj), objInfo(bObj), s) != TCL_OK) return 1;
    const int mx = s.m > s.n ? s.m : s.n;
    FreshObj acopy, x;
    if (prepareSolve(interp, aObj, bObj, NumArray_Complex128, s, acopy, x)) return 1;
    lapack_int lwork;
    long long inner = 2LL * mx;
    if (s.n + 1LL > inner) inner = s.n + 1LL;
    if ((long long) mx + s.nrhs > inner) inner = (long long) mx + s.nrhs;
    if (lapackWorkLength(interp, mx + inner, sizeof(NumArray_Complex), lwork)) return 1;

    const lapack_int m = s.m, n = s.n, nrhs = s.nrhs, lda = s.m, ldb = mx;
    lapack_int rank = 0, info = 0;
    {
	Workspace<lapack_int> jpvt(n);
	for (int j = 0; j < n; j++) jpvt.get()[j] = 0;
	Workspace<NumArray_Complex> work(lwork);
	Workspace<double> rwork(2 * (size_t) n);
	LapackCall call(interp);
	zgelsy_(&m, &n, &nrhs, arrayData<NumArray_Complex>(acopy.get()), &lda,
		arrayData<NumArray_Complex>(x.get()), &ldb, jpvt.get(), &RCOND, &rank, work.get(),
		&lwork, rwork.get(), &info);
	if (call.failed("ZGELSY", info)) return 1;
    }
    warnRankDeficient(s, rank);
    restrictToSolution(x.get(), s.n, s.nrhs);
    *result = x.release();
    return 0;
}

} // namespace

int NumArrayDotCmd(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, DOT_USAGE);
	return TCL_ERROR;
    }
    if (convertBoth(interp, objv) != TCL_OK) return TCL_ERROR;
    if (isScalar(objInfo(objv[1])) || isScalar(objInfo(objv[2]))) {
	return NumArrayTimesCmd(clientData, interp, objc, objv);
    }
    return matrixProduct(interp, objv[1], objv[2]);
}

int NumArrayBackslashCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, BACKSLASH_USAGE);
	return TCL_ERROR;
    }
    if (convertBoth(interp, objv) != TCL_OK) return TCL_ERROR;
    const bool complex = objInfo(objv[1])->type == NumArray_Complex128 ||
			 objInfo(objv[2])->type == NumArray_Complex128;
    Tcl_Obj *result = nullptr;
    int failed = complex ? solvezQRP(interp, objv[1], objv[2], &result)
			 : solvedQRP(interp, objv[1], objv[2], &result);
    if (failed) return TCL_ERROR;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int NumArraySlashCmd(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, BINARY_USAGE);
	return TCL_ERROR;
    }
    if (convertBoth(interp, objv) != TCL_OK) return TCL_ERROR;
    if (isScalar(objInfo(objv[1])) || isScalar(objInfo(objv[2]))) {
	return NumArrayRdivideCmd(clientData, interp, objc, objv);
    }
    return fail(interp, RDIVIDE_NOT_IMPLEMENTED);
}

int NumArrayMatrixPowCmd(ClientData clientData, Tcl_Interp *interp, int objc,
			 Tcl_Obj *const objv[]) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, BINARY_USAGE);
	return TCL_ERROR;
    }
    if (convertBoth(interp, objv) != TCL_OK) return TCL_ERROR;
    if (isScalar(objInfo(objv[1])) || isScalar(objInfo(objv[2]))) {
	return NumArrayPowCmd(clientData, interp, objc, objv);
    }
    return fail(interp, MATRIX_POW_NOT_IMPLEMENTED);
}
