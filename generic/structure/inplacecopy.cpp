/*
 * inplacecopy.cpp --
 *
 *	fastadd and fastcopy: add a double array to, or copy an array over, the
 *	array held in a variable with one flat pass over dense row-major
 *	buffers.  Shapes must match exactly (no scalar extension, no axes of
 *	length 1 ignored) and types are never widened; the general forms are
 *	the assignment operators.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "core/isa.h"

#include <cstring>

using namespace ombrix;

namespace {

const char USAGE[] = "numarrayvar numarray";
const char DATATYPE_MUST_BE_DOUBLE[] = "Datatype must be double";
const char INCOMPATIBLE_DATATYPES[] = "Incompatible datatypes";
const char DIMENSION_MISMATCH[] = "Dimension mismatch";
const char SIZE_MISMATCH[] = "Size mismatch";
const char SOURCE_NOT_CANONICAL[] = "Source must be a canonical array";
const char INTERNAL_ERROR[] = "Internal error";

enum class Work { Add, Copy };

/*
 * t[i] += s[i]: both dense, never overlapping (the target is private).  The
 * blocks of eight are straight-line code that the compiler turns into
 * vector adds at -O2; each sum is still one rounded double addition.  One
 * copy for the baseline and one for AVX2, which AVX-512 uses as well.
 */
inline __attribute__((always_inline)) void addInPlaceAny(double *__restrict t, const double *__restrict s,
							 long long n) {
    long long i = 0;
    for (; i + 8 <= n; i += 8) {
	t[i] = t[i] + s[i];
	t[i + 1] = t[i + 1] + s[i + 1];
	t[i + 2] = t[i + 2] + s[i + 2];
	t[i + 3] = t[i + 3] + s[i + 3];
	t[i + 4] = t[i + 4] + s[i + 4];
	t[i + 5] = t[i + 5] + s[i + 5];
	t[i + 6] = t[i + 6] + s[i + 6];
	t[i + 7] = t[i + 7] + s[i + 7];
    }
    for (; i < n; i++) t[i] = t[i] + s[i];
}

void addInPlaceBaseline(double *__restrict t, const double *__restrict s, long long n) {
    addInPlaceAny(t, s, n);
}

#ifdef OMBRIX_ISA_X86
OMBRIX_TARGET_AVX2 void addInPlaceAvx2(double *__restrict t, const double *__restrict s, long long n) {
    addInPlaceAny(t, s, n);
}
#endif

void addInPlace(double *__restrict t, const double *__restrict s, long long n) {
#ifdef OMBRIX_ISA_X86
    if (isaActive() >= IsaAvx2) {
	addInPlaceAvx2(t, s, n);
	return;
    }
#endif
    addInPlaceBaseline(t, s, n);
}

int inPlaceCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], Work work) {
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *target = Tcl_ObjGetVar2(interp, objv[1], nullptr, TCL_LEAVE_ERR_MSG);
    if (target == nullptr) return TCL_ERROR;
    Tcl_Obj *source = objv[2];

    /* Conversion changes only the internal form: done before any copy. */
    if (convertOperand(interp, target) != TCL_OK) return TCL_ERROR;
    if (convertOperand(interp, source) != TCL_OK) return TCL_ERROR;
    /*
     * Reading the source may have turned the target into a number when the
     * source holds it as an element; the repeat is free otherwise.
     */
    if (convertOperand(interp, target) != TCL_OK) return TCL_ERROR;

    const NumArrayInfo *tinfo = objInfo(target);
    const NumArrayInfo *sinfo = objInfo(source);
    if (work == Work::Add) {
	if (tinfo->type != NumArray_Float64 || sinfo->type != NumArray_Float64) {
	    return fail(interp, DATATYPE_MUST_BE_DOUBLE);
	}
    } else if (tinfo->type != sinfo->type) {
	return fail(interp, INCOMPATIBLE_DATATYPES);
    }
    if (tinfo->nDim != sinfo->nDim) return fail(interp, DIMENSION_MISMATCH);
    for (int d = 0; d < tinfo->nDim; d++) {
	if (tinfo->dims[d] != sinfo->dims[d]) return fail(interp, SIZE_MISMATCH);
    }
    if (!sinfo->canonical) return fail(interp, SOURCE_NOT_CANONICAL);

    /* Copy on write: other holders of the object or its buffer keep theirs. */
    if (Tcl_IsShared(target)) target = Tcl_DuplicateObj(target);
    ObjRef hold(target);
    if (attemptEnsureWriteable(interp, target) != 0) return TCL_ERROR;
    if (attemptEnsureContiguous(interp, target) != 0) return TCL_ERROR;
    tinfo = objInfo(target);
    if (tinfo->bufsize != sinfo->bufsize) return fail(interp, INTERNAL_ERROR);

    /* Both are dense row-major: flat position i is one index tuple in both. */
    char *tdata = static_cast<char *>(objBuffer(target)->data) + tinfo->offset;
    const char *sdata = static_cast<const char *>(objBuffer(source)->data) + sinfo->offset;
    if (work == Work::Add) {
	addInPlace(reinterpret_cast<double *>(tdata), reinterpret_cast<const double *>(sdata),
		   elementCount(tinfo));
    } else {
	memcpy(tdata, sdata, (size_t) sinfo->bufsize);
    }

    Tcl_InvalidateStringRep(target);
    Tcl_Obj *stored = Tcl_ObjSetVar2(interp, objv[1], nullptr, target, TCL_LEAVE_ERR_MSG);
    if (stored == nullptr) return TCL_ERROR;
    Tcl_SetObjResult(interp, stored);
    return TCL_OK;
}

} // namespace

int NumArrayFastAddCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return inPlaceCommand(interp, objc, objv, Work::Add);
}

int NumArrayFastCopyCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return inPlaceCommand(interp, objc, objv, Work::Copy);
}
