/*
 * intwords.cpp --
 *
 *	Reading the integer words of a command line that must fit a 32-bit
 *	int (indices, dimensions, axes, slice bounds) and the limit on the
 *	number of dimensions a command may make.
 */

#include "core/ombrixInt.h"

#include <cstdint>

namespace ombrix {

const char INT_TOO_LARGE[] = "integer value too large to represent";
const char TOO_MANY_DIMENSIONS[] = "too many dimensions: at most 19";

/*
 * Tcl's integer readers accept values up to the unsigned range of their
 * result and wrap them (4294967295 reads as the int -1, 2^64-1 as the long
 * -1).  Such a value keeps Tcl's bignum representation or lies outside the
 * signed 32-bit range; either way it is refused here with Tcl's own message.
 */
int getInt32(Tcl_Interp *interp, Tcl_Obj *obj, int *out) {
    Tcl_WideInt w;
    if (Tcl_GetWideIntFromObj(interp, obj, &w) != TCL_OK) return TCL_ERROR;
    if (hasType(obj, tclBignumType) || w < INT32_MIN || w > INT32_MAX) {
	if (interp) {
	    Tcl_SetResult(interp, (char *) INT_TOO_LARGE, TCL_STATIC);
	    Tcl_SetErrorCode(interp, "ARITH", "IOVERFLOW", INT_TOO_LARGE, (char *) nullptr);
	}
	return TCL_ERROR;
    }
    *out = (int) w;
    return TCL_OK;
}

int checkDimensionCount(Tcl_Interp *interp, int nDim) {
    if (nDim <= MAX_DIMENSIONS) return 0;
    if (interp) Tcl_SetResult(interp, (char *) TOO_MANY_DIMENSIONS, TCL_STATIC);
    return 1;
}

} // namespace ombrix
