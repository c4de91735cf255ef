/*
 * binops.cpp --
 *
 *	The command frame shared by the seventeen binary operator commands:
 *	argument count, conversion of both operands, dispatch on the pair of
 *	element types.  The operators and their tables are in binops_arith.cpp,
 *	binops_divide.cpp, binops_compare.cpp and binops_select.cpp.
 */

#include "elementwise/binops.h"

namespace ombrix {

const char INCOMPATIBLE_OPERANDS[] = "incompatible operands";

int binaryOperatorCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
			  const PairTable<BinaryLoop> &table) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "numarray1 numarray2");
	return TCL_ERROR;
    }
    Tcl_Obj *left = objv[1], *right = objv[2];
    if (convertOperand(interp, left) != TCL_OK) return TCL_ERROR;
    if (convertOperand(interp, right) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *result = nullptr;
    const int slot = pairSlot(objInfo(left)->type, objInfo(right)->type);
    if (table[slot](interp, left, right, &result) != 0) return TCL_ERROR;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace ombrix
