/*
 * fft.cpp --
 *
 *	The fft and ifft commands: the discrete Fourier transform of a vector
 *	and its inverse, neither scaled, through the transform kit of
 *	fftkit.h.  Int, double and complex vectors are accepted; the result is
 *	always a fresh canonical complex vector of the same length.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "fft/fftkit.h"

using namespace ombrix;

namespace {

const char FFT_USAGE[] = "numarray";
const char CANT_CONVERT[] = "Can't convert input to complex";
const char ND_NOT_IMPLEMENTED[] = "N-D-FFT not implemented";

/* Releases a transform on scope exit. */
class FftGuard {
public:
    explicit FftGuard(fft_object f) : f_(f) {}
    ~FftGuard() { free_fft(f_); }
    FftGuard(const FftGuard &) = delete;
    FftGuard &operator=(const FftGuard &) = delete;
    fft_object get() const { return f_; }
private:
    fft_object f_;
};

int NumArrayFFTSignCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], int sign) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, FFT_USAGE);
	return TCL_ERROR;
    }
    Tcl_Obj *arg = objv[1];
    if (convertOperand(interp, arg) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *info = objInfo(arg);
    NumArraySharedBuffer *buf = objBuffer(arg);

    /*
     * The transform reads N dense complex values.  A canonical complex
     * argument is read in place; anything else is first copied densely,
     * widening int and double elements.  The copy holds its own reference,
     * so it lives as long as this frame whatever the argument does.
     */
    ObjRef dense;
    if (info->type != NumArray_Complex128 || !info->canonical) {
	if (checkArraySize(interp, info->nDim, info->dims, NumArray_Complex128)) return TCL_ERROR;
	Tcl_Obj *copy = attemptArray(interp, CreateNumArrayInfo(info->nDim, info->dims, NumArray_Complex128));
	if (copy == nullptr) return TCL_ERROR;
	dense.reset(copy);
	NumArrayInfo *ci = objInfo(copy);
	NumArraySharedBuffer *cb = objBuffer(copy);
	if (NumArrayCopy(info, buf, ci, cb) != 0) {
	    Tcl_SetResult(interp, (char *) CANT_CONVERT, TCL_STATIC);
	    return TCL_ERROR;
	}
	info = ci;
	buf = cb;
    }

    if (info->nDim != 1) {
	Tcl_SetResult(interp, (char *) ND_NOT_IMPLEMENTED, TCL_STATIC);
	return TCL_ERROR;
    }

    const int n = info->dims[0];
    Tcl_Obj *result = attemptArray(interp, DupNumArrayInfo(info));
    if (result == nullptr) return TCL_ERROR;
    ObjRef resultRef(result);
    NumArraySharedBuffer *rb = objBuffer(result);

    if (n > 0) {
	/*
	 * The kit keeps the plans of recently used lengths, so a repeated
	 * length starts with its tables made; only the transform's
	 * workspace belongs to this call.  A vector a descriptor can hold is
	 * never too long for the kit, so no transform means its memory ran
	 * out: the command fails as for any other workspace.
	 */
	size_t missing = 0;
	FftGuard plan(fft_init_checked(n, sign, 0, &missing));
	if (plan.get() == nullptr) throw OutOfMemory(missing);
	const NumArray_Complex *in = reinterpret_cast<const NumArray_Complex *>(
	    static_cast<const char *>(buf->data) + info->offset);
	fft_exec(plan.get(), in, static_cast<NumArray_Complex *>(rb->data));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace

int NumArrayFFTCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return NumArrayFFTSignCmd(interp, objc, objv, 1);
}

int NumArrayIFFTCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return NumArrayFFTSignCmd(interp, objc, objv, -1);
}
