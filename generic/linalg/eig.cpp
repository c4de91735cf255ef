/*
 * eig.cpp --
 *
 *	The eigen decomposition commands eig and eigv, through LAPACK's DGEEV
 *	and ZGEEV.  A real matrix with complex eigenvalues gets complex
 *	eigenvalues and eigenvectors, rebuilt from the real driver's
 *	conjugate-pair output.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "linalg/lapack.h"

#include <cmath>

using namespace ombrix;

namespace {

const char USAGE[] = "matrix";
const char NOT_SQUARE[] = "Eigendecomposition is only defined for square matrix";
const char DGEEV_NO_CONVERGENCE[] = "DGEEV failed to converge at eigenvector %d ";
const char ZGEEV_NO_CONVERGENCE[] = "ZGEEV failed to converge at eigenvector %d ";

/*
 * The complex eigenvectors of a real matrix: column j of VR with
 * imaginary parts 0.0 where WI[j] is 0.0, and for a conjugate pair starting
 * at j, VR[:, j] + i VR[:, j+1] and VR[:, j] - i VR[:, j+1].
 */
void rebuildPairs(int n, const double *vr, const double *wi, NumArray_Complex *v) {
    // The pointer-sized type keeps the column offsets j * ld out of int arithmetic: with n = 50000
    // the last column starts near 2.5e9, beyond a 32-bit int.
    const ptrdiff_t ld = n;
    for (int j = 0; j < n;) {
	const double *c = vr + j * ld;
	NumArray_Complex *d = v + j * ld;
	// The test on the last column keeps c1 and d1 inside the arrays when a nonzero or not-a-number
	// WI has no partner to its right. With n = 3 and WI = {0, 2, -2}, column 0 is copied alone,
	// then j = 1 fills columns 1 and 2 and the loop ends at 3.
	if (wi[j] == 0.0 || j + 1 == n) {
	    for (int r = 0; r < n; r++) d[r] = {c[r], 0.0};
	    j++;
	} else {
	    const double *c1 = c + ld;
	    NumArray_Complex *d1 = d + ld;
	    for (int r = 0; r < n; r++) {
		// LAPACK stores the eigenvalue with the positive imaginary part first, so the +
		// combination belongs in column j and its conjugate in j + 1, matching the order of the
		// eigenvalues.
		d[r] = {c[r], c1[r]};
		d1[r] = {c[r], -c1[r]};
	    }
	    j += 2;
	}
    }
}

// Complex input needs no rebuilding: ZGEEV writes eigenvalues and vectors straight into the result
// arrays. A null vectors asks for eigenvalues only. The out-arguments are set only on success; on
// an earlier return the FreshObj holders free what was made.
int eigComplex(Tcl_Interp *interp, Tcl_Obj *matrix, int n, Tcl_Obj **values, Tcl_Obj **vectors) {
    const bool wantVectors = vectors != nullptr;
    // The driver overwrites its input matrix, so it works on a column-major copy.
    FreshObj work(colMajCopy(interp, matrix, NumArray_Complex128, n, n));
    if (work.get() == nullptr) return 1;
    FreshObj w(newVector(interp, NumArray_Complex128, n)), vr;
    if (w.get() == nullptr) return 1;
    if (wantVectors) {
	vr.reset(newColMaj(interp, NumArray_Complex128, n, n));
	if (vr.get() == nullptr) return 1;
    }
    lapack_int lwork;
    // 2n is the least complex workspace ZGEEV accepts; there is no prior call asking for the
    // optimal size.
    if (lapackWorkLength(interp, 2LL * n, sizeof(NumArray_Complex), lwork)) return 1;
    Workspace<NumArray_Complex> wk(lwork);
    Workspace<double> rwork(2 * (size_t) n);
    const lapack_int ln = n, lda = n, ldvl = n, ldvr = n;
    lapack_int info = 0;
    LapackCall call(interp);
    // Left eigenvectors are never requested, so their array may be null, but the leading dimension
    // must still be valid. The two closing 1s are the hidden lengths of the job characters.
    zgeev_("N", wantVectors ? "V" : "N", &ln, arrayData<NumArray_Complex>(work.get()), &lda,
	   arrayData<NumArray_Complex>(w.get()), nullptr, &ldvl,
	   wantVectors ? arrayData<NumArray_Complex>(vr.get()) : nullptr, &ldvr, wk.get(), &lwork,
	   rwork.get(), &info, 1, 1);
    if (call.failed("ZGEEV ", info)) return 1;
    if (info > 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(ZGEEV_NO_CONVERGENCE, (int) info));
	return 1;
    }
    *values = w.release();
    if (wantVectors) *vectors = vr.release();
    return 0;
}

// DGEEV returns real and imaginary parts separately and packs conjugate pairs of vectors into real
// columns, so the result type is settled only after the call.
int eigReal(Tcl_Interp *interp, Tcl_Obj *matrix, int n, Tcl_Obj **values, Tcl_Obj **vectors) {
    const bool wantVectors = vectors != nullptr;
    FreshObj work(colMajCopy(interp, matrix, NumArray_Float64, n, n));
    if (work.get() == nullptr) return 1;
    FreshObj vr;
    if (wantVectors) {
	vr.reset(newColMaj(interp, NumArray_Float64, n, n));
	if (vr.get() == nullptr) return 1;
    }
    Workspace<double> wr(n), wi(n);
    lapack_int lwork;
    // DGEEV needs at least 4n with eigenvectors and 3n without; 4n serves both cases.
    if (lapackWorkLength(interp, 4LL * n, sizeof(double), lwork)) return 1;
    const lapack_int ln = n, lda = n, ldvl = n, ldvr = n;
    lapack_int info = 0;
    {
	// This block frees the workspace and ends the hook's scope before the result arrays are
	// allocated.
	Workspace<double> wk(lwork);
	LapackCall call(interp);
	dgeev_("N", wantVectors ? "V" : "N", &ln, arrayData<double>(work.get()), &lda, wr.get(),
	       wi.get(), nullptr, &ldvl, wantVectors ? arrayData<double>(vr.get()) : nullptr, &ldvr,
	       wk.get(), &lwork, &info, 1, 1);
	if (call.failed("DGEEV ", info)) return 1;
    }
    if (info > 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(DGEEV_NO_CONVERGENCE, (int) info));
	return 1;
    }

    /* A not-a-number imaginary part counts as nonzero. */
    bool real = true;
    for (int j = 0; j < n; j++) {
	if (!(wi.get()[j] == 0.0)) real = false;
    }
    if (real) {
	// A plain pointer is enough here, since no step after the null check can fail.
	Tcl_Obj *w = newVector(interp, NumArray_Float64, n);
	if (w == nullptr) return 1;
	double *d = arrayData<double>(w);
	for (int j = 0; j < n; j++) d[j] = wr.get()[j];
	*values = w;
	if (wantVectors) *vectors = vr.release();
	return 0;
    }
    // One nonzero imaginary part makes the whole result complex. The matrix {{0 -1} {1 0}} has WR
    // = {0, 0} and WI = {1, -1}, giving 0+1i and 0-1i.
    FreshObj w(newVector(interp, NumArray_Complex128, n)), v;
    if (w.get() == nullptr) return 1;
    NumArray_Complex *d = arrayData<NumArray_Complex>(w.get());
    for (int j = 0; j < n; j++) d[j] = {wr.get()[j], wi.get()[j]};
    if (wantVectors) {
	v.reset(newColMaj(interp, NumArray_Complex128, n, n));
	if (v.get() == nullptr) return 1;
	rebuildPairs(n, arrayData<double>(vr.get()), wi.get(), arrayData<NumArray_Complex>(v.get()));
    }
    *values = w.release();
    if (wantVectors) *vectors = v.release();
    return 0;
}

const char NOT_FINITE[] = "Eigendecomposition is only defined for finite matrix elements";

/*
 * The eigenvalues, and for eig (vectors given) the right eigenvectors, of
 * the matrix.  0 with new objects in the out-arguments, or 1 with a
 * message.
 */
int doEig(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **values, Tcl_Obj **vectors) {
    if (convertOperand(interp, matrix) != TCL_OK) return 1;
    NumArrayInfo *info = objInfo(matrix);
    // Only a one-element vector takes this path; a 1 x 1 matrix goes through the driver.
    if (info->nDim == 1 && info->dims[0] == 1) {
	/* One element is its own eigenvalue. */
	*values = Tcl_DuplicateObj(matrix);
	if (vectors) *vectors = Tcl_NewDoubleObj(1.0);
	return 0;
    }
    if (info->nDim != 2 || info->dims[0] != info->dims[1]) {
	Tcl_SetResult(interp, (char *) NOT_SQUARE, TCL_STATIC);
	return 1;
    }
    if (!allFinite(info, objBuffer(matrix))) {
	Tcl_SetResult(interp, (char *) NOT_FINITE, TCL_STATIC);
	return 1;
    }
    const int n = info->dims[0];
    // Any other element type, int included, goes to the real driver, whose working copy is made as
    // Float64.
    if (info->type == NumArray_Complex128) return eigComplex(interp, matrix, n, values, vectors);
    return eigReal(interp, matrix, n, values, vectors);
}

} // namespace

int NumArrayEigCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *parts[2];
    // parts is uninitialized until doEig returns 0, so it must not be read on failure.
    if (doEig(interp, objv[1], &parts[0], &parts[1])) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, parts));
    return TCL_OK;
}

int NumArrayEigVCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *values;
    // The null pointer makes the driver skip the eigenvectors.
    if (doEig(interp, objv[1], &values, nullptr)) return TCL_ERROR;
    Tcl_SetObjResult(interp, values);
    return TCL_OK;
}
