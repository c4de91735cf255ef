/*
 * vmparser.cpp --
 *
 *	The vector-math parser package (placeholder until the parser lands).
 */

#include "ombrixInt.h"
#include "commands.h"

int Vmparser_Init(Tcl_Interp *interp) {
    return TCL_OK;
}
