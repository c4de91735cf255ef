/*
 * schur.cpp --
 *
 *	The Schur decomposition command schur, through LAPACK's DGEES and
 *	ZGEES: the matrix equals Z T Z^T (Z T Z^H for complex input).
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "linalg/lapack.h"

using namespace ombrix;

namespace {

const char USAGE[] = "matrix";
const char NOT_SQUARE[] = "Schur decomposition is only defined for square matrix";
/*
 * The QR iteration never deflates on Inf or NaN and runs its full iteration
 * budget for every eigenvalue (minutes at n = 200, hours at n = 1000) only
 * to report no convergence; such input is refused up front.
 */
const char NOT_FINITE[] = "Schur decomposition is only defined for finite matrix elements";
const char DGEES_NO_CONVERGENCE[] = "DGEES failed to converge at eigenvector %d ";
const char ZGEES_NO_CONVERGENCE[] = "ZGEES failed to converge at eigenvector %d ";

/* Z and T of the square matrix; 0 with new objects, or 1 with a message. */
int doSchur(Tcl_Interp *interp, Tcl_Obj *matrix, int n, bool complex, Tcl_Obj **z, Tcl_Obj **t) {
    const int type = complex ? NumArray_Complex128 : NumArray_Float64;
    /* The copy is overwritten with the Schur form T. */
    FreshObj work(colMajCopy(interp, matrix, type, n, n));
    if (work.get() == nullptr) return 1;
    FreshObj vs(newColMaj(interp, type, n, n));
    if (vs.get() == nullptr) return 1;
    const lapack_int ln = n, lda = n, ldvs = n;
    lapack_int sdim = 0, info = 0, lwork;
    if (!complex) {
	if (lapackWorkLength(interp, 3LL * n, sizeof(double), lwork)) return 1;
	Workspace<double> wr(n), wi(n), wk(lwork);
	LapackCall call(interp);
	dgees_("V", "N", nullptr, &ln, arrayData<double>(work.get()), &lda, &sdim, wr.get(),
	       wi.get(), arrayData<double>(vs.get()), &ldvs, wk.get(), &lwork, nullptr, &info, 1,
	       1);
	if (call.failed("DGEES ", info)) return 1;
    } else {
	if (lapackWorkLength(interp, 2LL * n, sizeof(NumArray_Complex), lwork)) return 1;
	Workspace<NumArray_Complex> w(n), wk(lwork);
	Workspace<double> rwork(n);
	LapackCall call(interp);
	zgees_("V", "N", nullptr, &ln, arrayData<NumArray_Complex>(work.get()), &lda, &sdim,
	       w.get(), arrayData<NumArray_Complex>(vs.get()), &ldvs, wk.get(), &lwork,
	       rwork.get(), nullptr, &info, 1, 1);
	if (call.failed("ZGEES ", info)) return 1;
    }
    if (info > 0) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf(complex ? ZGEES_NO_CONVERGENCE
						       : DGEES_NO_CONVERGENCE,
					       (int) info));
	return 1;
    }
    *z = vs.release();
    *t = work.release();
    return 0;
}

} // namespace

int NumArraySchurCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *info = objInfo(objv[1]);
    Tcl_Obj *parts[2];
    if (info->nDim == 1 && info->dims[0] == 1) {
	parts[0] = Tcl_NewDoubleObj(1.0);
	parts[1] = Tcl_DuplicateObj(objv[1]);
    } else {
	if (info->nDim != 2 || info->dims[0] != info->dims[1]) {
	    Tcl_SetResult(interp, (char *) NOT_SQUARE, TCL_STATIC);
	    return TCL_ERROR;
	}
	if (!allFinite(info, objBuffer(objv[1]))) {
	    Tcl_SetResult(interp, (char *) NOT_FINITE, TCL_STATIC);
	    return TCL_ERROR;
	}
	if (doSchur(interp, objv[1], info->dims[0], info->type == NumArray_Complex128,
		    &parts[0], &parts[1])) {
	    return TCL_ERROR;
	}
    }
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, parts));
    return TCL_OK;
}
