/*
 * linreg.cpp --
 *
 *	The least-squares straight line y = intercept + slope * x through the
 *	points of two double vectors, in two passes: the means first, then the
 *	sums of products of the deviations from them.  Degenerate input (no
 *	points, one point, equal abscissae) is not treated apart: the divisions
 *	give what IEEE arithmetic gives.
 */

#include "commands.h"
#include "core/ombrixInt.h"

#include <cstddef>

using namespace ombrix;

namespace {

const char DATATYPE_MUST_BE_DOUBLE[] = "Datatype must be double";
const char MUST_BE_VECTORS[] = "Input data must be vectors";
const char SAME_LENGTH[] = "Input data must have the same length";

/* Element i of a vector view lies i pitches beyond its first element. */
struct VectorView {
    const char *first;
    ptrdiff_t pitch;
    double operator[](ptrdiff_t i) const { return *reinterpret_cast<const double *>(first + i * pitch); }
};

VectorView viewOf(Tcl_Obj *obj) {
    const NumArrayInfo *info = objInfo(obj);
    const char *data = static_cast<const char *>(NumArrayGetPtrFromSharedBuffer(objBuffer(obj)));
    return VectorView{data + info->offset, info->pitches[0]};
}

int linreg(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "vectorx vectory");
	return TCL_ERROR;
    }
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    if (convertOperand(interp, objv[2]) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *xinfo = objInfo(objv[1]);
    const NumArrayInfo *yinfo = objInfo(objv[2]);
    if (xinfo->type != NumArray_Float64 || yinfo->type != NumArray_Float64) {
	Tcl_SetResult(interp, (char *) DATATYPE_MUST_BE_DOUBLE, TCL_STATIC);
	return TCL_ERROR;
    }
    if (xinfo->nDim != 1 || yinfo->nDim != 1) {
	Tcl_SetResult(interp, (char *) MUST_BE_VECTORS, TCL_STATIC);
	return TCL_ERROR;
    }
    if (xinfo->dims[0] != yinfo->dims[0]) {
	Tcl_SetResult(interp, (char *) SAME_LENGTH, TCL_STATIC);
	return TCL_ERROR;
    }

    const ptrdiff_t n = xinfo->dims[0];
    const VectorView x = viewOf(objv[1]);
    const VectorView y = viewOf(objv[2]);
    double sx = 0.0, sy = 0.0;
    for (ptrdiff_t i = 0; i < n; i++) {
	sx = sx + x[i];
	sy = sy + y[i];
    }
    const double mx = sx / (double) n;
    const double my = sy / (double) n;
    double sxx = 0.0, sxy = 0.0;
    for (ptrdiff_t i = 0; i < n; i++) {
	double dx = x[i] - mx;
	sxx = sxx + dx * dx;
	sxy = sxy + (y[i] - my) * dx;
    }
    const double slope = sxy / sxx;
    const double intercept = my - mx * slope;

    Tcl_Obj *coeffs[2] = {Tcl_NewDoubleObj(intercept), Tcl_NewDoubleObj(slope)};
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, coeffs));
    return TCL_OK;
}

} // namespace

int NumArrayLinRegCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return linreg(interp, objc, objv);
}
