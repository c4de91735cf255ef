/*
 * tcl_xerbla.cpp --
 *
 *	The LAPACK error hook.  LAPACK reports an invalid argument by calling
 *	XERBLA with the routine's name and the argument's position; the
 *	library's own XERBLA prints and ends the process.  The package defines
 *	xerbla_ itself, so that the report becomes the interpreter result of
 *	the command that made the call, and the driver returns with INFO below
 *	0 instead.
 */

#include "core/ombrixInt.h"
#include "linalg/lapack.h"

#include <cstring>

namespace ombrix {

namespace {

const char INVALID_PARAMETER[] = "%s: parameter number %d is invalid";

/* The innermost active driver call of this thread, or null. */
thread_local LapackCall *currentCall = nullptr;

} // namespace

int ombrix_xerbla(Tcl_Interp *interp, const char *name, const lapack_int *info) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf(INVALID_PARAMETER, name, (int) *info));
    return 1;
}

LapackCall::LapackCall(Tcl_Interp *interp)
    : interp_(interp), outer_(currentCall), reported_(false) {
    currentCall = this;
}

LapackCall::~LapackCall() {
    currentCall = outer_;
}

void LapackCall::report(const char *name, const lapack_int *info) {
    /* The first report stands; it may come from a routine the driver calls. */
    if (reported_) return;
    reported_ = true;
    if (interp_) ombrix_xerbla(interp_, name, info);
}

int LapackCall::failed(const char *driver, lapack_int info) {
    if (info >= 0) return 0;
    if (!reported_) {
	lapack_int position = -info;
	report(driver, &position);
    }
    return 1;
}

} // namespace ombrix

extern "C" void xerbla_(const char *srname, const lapack_int *info, lapack_strlen srnameLen) {
    /* Outside the package's own calls the report is dropped: nothing prints. */
    ombrix::LapackCall *call = ombrix::currentCall;
    if (call == nullptr) return;
    char name[33];
    size_t n = srnameLen < sizeof name - 1 ? srnameLen : sizeof name - 1;
    std::memcpy(name, srname, n);
    name[n] = '\0';
    call->report(name, info);
}
