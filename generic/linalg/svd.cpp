/*
 * svd.cpp --
 *
 *	The singular value decomposition commands svd and svd1, through
 *	LAPACK's divide-and-conquer drivers DGESDD and ZGESDD.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "linalg/lapack.h"

using namespace ombrix;

namespace {

const char USAGE[] = "matrix";
const char SVD_2D[] = "SVD only defined for 2D matrix";
const char SVD_NOT_FINITE[] = "SVD only defined for finite matrix elements";
const char SVD_EMPTY[] = "SVD of empty matrix undefined";

inline long long maxOf(long long a, long long b) { return a > b ? a : b; }

/*
 * S, and for svd (u and vt given) U and VT, of the matrix.  0 with new
 * objects (reference count 0) in the out-arguments, or 1 with a message.
 */
int doSVD(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **s, Tcl_Obj **u, Tcl_Obj **vt) {
    if (convertOperand(interp, matrix) != TCL_OK) return 1;
    NumArrayInfo *info = objInfo(matrix);
    if (info->nDim > 2) {
	Tcl_SetResult(interp, (char *) SVD_2D, TCL_STATIC);
	return 1;
    }
    if (!allFinite(info, objBuffer(matrix))) {
	Tcl_SetResult(interp, (char *) SVD_NOT_FINITE, TCL_STATIC);
	return 1;
    }
    int m, n;
    if (info->nDim == 1) {
	// A vector counts as a single column: m elements make an m x 1 matrix, with one singular
	// value, an m x m U and a 1 x 1 VT.
	m = info->dims[0];
	n = 1;
	if (m == 0) {
	    Tcl_SetResult(interp, (char *) SVD_EMPTY, TCL_STATIC);
	    return 1;
	}
    } else {
	m = info->dims[0];
	n = info->dims[1];
    }
    // Both pointers must be given to get vectors. Job A then yields the full square U (m x m) and
    // VT (n x n); job N computes singular values only.
    const bool vectors = u != nullptr && vt != nullptr;
    const char *jobz = vectors ? "A" : "N";
    const bool complex = info->type == NumArray_Complex128;
    const int type = complex ? NumArray_Complex128 : NumArray_Float64;

    // The driver destroys its input matrix, so it works on this column-major copy, never on the
    // caller's data. Any type other than complex is widened to double.
    FreshObj work(colMajCopy(interp, matrix, type, m, n));
    if (work.get() == nullptr) return 1;
    // Kept in 64 bits because the workspace formulas square mn: at mn = 30000, 4 * mn * mn is
    // 3.6e9, past a 32-bit int.
    const long long mn = m < n ? m : n, mx = m > n ? m : n;
    // Singular values are real for complex input too, hence a double vector in both cases.
    FreshObj sObj(newVector(interp, NumArray_Float64, (int) mn)), uObj, vtObj;
    if (sObj.get() == nullptr) return 1;
    if (vectors) {
	uObj.reset(newColMaj(interp, type, m, m));
	if (uObj.get() == nullptr) return 1;
	vtObj.reset(newColMaj(interp, type, n, n));
	if (vtObj.get() == nullptr) return 1;
    }

    const lapack_int lm = m, ln = n, lda = m, ldu = m, ldvt = n;
    lapack_int info2 = 0, lwork;
    Workspace<lapack_int> iwork((size_t) (8 * mn));
    int failed;
    if (!complex) {
	/* The fixed size, or LAPACK's documented minimum where that is larger. */
	long long need = 3 * mn * mn + maxOf(mx, 4 * mn * mn + 4 * mn);
	// The second size wins for tall or wide shapes: a 1000 x 2 matrix with vectors gets 12 + 1000
	// = 1012 above, but 16 + 12 + 1000 = 1028 here.
	need = maxOf(need, vectors ? 4 * mn * mn + 6 * mn + mx : 3 * mn + maxOf(mx, 7 * mn));
	if (lapackWorkLength(interp, need, sizeof(double), lwork)) return 1;
	Workspace<double> wk(lwork);
	// Must be alive while the driver runs: it registers itself as the thread's current call, which
	// is where xerbla_ delivers an invalid-argument report.
	LapackCall call(interp);
	dgesdd_(jobz, &lm, &ln, arrayData<double>(work.get()), &lda,
		arrayData<double>(sObj.get()), vectors ? arrayData<double>(uObj.get()) : nullptr,
		&ldu, vectors ? arrayData<double>(vtObj.get()) : nullptr, &ldvt, wk.get(), &lwork,
		iwork.get(), &info2, 1);
	failed = call.failed("DGESDD", info2);
    } else {
	// The documented minimum for job A, which also covers the smaller need of job N: a 5 x 3
	// matrix gets 9 + 6 + 5 = 20 complex elements.
	long long need = mn * mn + 2 * mn + mx;
	/* RWORK has no length argument: give the largest documented minimum. */
	long long rneed = maxOf(5 * mn * mn + 5 * mn, 2 * mx * mn + 2 * mn * mn + mn);
	rneed = maxOf(rneed, 7 * mn);
	lapack_int lrwork;
	if (lapackWorkLength(interp, need, sizeof(NumArray_Complex), lwork) ||
	    lapackWorkLength(interp, rneed, sizeof(double), lrwork)) {
	    return 1;
	}
	Workspace<NumArray_Complex> wk(lwork);
	Workspace<double> rwork(lrwork);
	LapackCall call(interp);
	zgesdd_(jobz, &lm, &ln, arrayData<NumArray_Complex>(work.get()), &lda,
		arrayData<double>(sObj.get()),
		vectors ? arrayData<NumArray_Complex>(uObj.get()) : nullptr, &ldu,
		vectors ? arrayData<NumArray_Complex>(vtObj.get()) : nullptr, &ldvt, wk.get(),
		&lwork, rwork.get(), iwork.get(), &info2, 1);
	failed = call.failed("ZGESDD", info2);
    }
    // The out-arguments are written only past this point, so after a failure the caller must not
    // read them.
    if (failed) return 1;
    *s = sObj.release();
    if (vectors) {
	*u = uObj.release();
	*vt = vtObj.release();
    }
    return 0;
}

} // namespace

int NumArraySVDCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *parts[3];
    if (doSVD(interp, objv[1], &parts[0], &parts[1], &parts[2])) return TCL_ERROR;
    // The list takes its own reference to each part, in the order S, U, VT.
    Tcl_SetObjResult(interp, Tcl_NewListObj(3, parts));
    return TCL_OK;
}

int NumArraySVD1Cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *s;
    // The null pointers select job N, so neither U nor VT is allocated.
    if (doSVD(interp, objv[1], &s, nullptr, nullptr)) return TCL_ERROR;
    Tcl_SetObjResult(interp, s);
    return TCL_OK;
}
