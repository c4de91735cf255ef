/*
 * lapack.h --
 *
 *	The LAPACK drivers the solvers and decompositions call, with the
 *	Fortran calling convention of the installed library (every argument by
 *	address, 32-bit integers, a hidden length after the arguments for each
 *	character argument), and the package's LAPACK error hook.
 *
 *	The hook works as LAPACK's replaceable XERBLA: the package defines
 *	xerbla_, which LAPACK calls on an invalid argument instead of its own
 *	printing, process-ending handler.  A LapackCall scope names the
 *	interpreter that receives the message while a driver runs.
 */

#ifndef OMBRIX_LAPACK_H
#define OMBRIX_LAPACK_H

#include "core/ombrixInt.h"
#include "core/resultarrays.h"

#include <cstddef>
#include <cstdint>

typedef int lapack_int;
typedef int lapack_logical;
typedef size_t lapack_strlen;
typedef lapack_logical (*lapack_select)(...);

extern "C" {

void dgelsy_(const lapack_int *m, const lapack_int *n, const lapack_int *nrhs, double *a,
	     const lapack_int *lda, double *b, const lapack_int *ldb, lapack_int *jpvt,
	     const double *rcond, lapack_int *rank, double *work, const lapack_int *lwork,
	     lapack_int *info);
void zgelsy_(const lapack_int *m, const lapack_int *n, const lapack_int *nrhs,
	     NumArray_Complex *a, const lapack_int *lda, NumArray_Complex *b,
	     const lapack_int *ldb, lapack_int *jpvt, const double *rcond, lapack_int *rank,
	     NumArray_Complex *work, const lapack_int *lwork, double *rwork, lapack_int *info);

void dgesdd_(const char *jobz, const lapack_int *m, const lapack_int *n, double *a,
	     const lapack_int *lda, double *s, double *u, const lapack_int *ldu, double *vt,
	     const lapack_int *ldvt, double *work, const lapack_int *lwork, lapack_int *iwork,
	     lapack_int *info, lapack_strlen jobzLen);
void zgesdd_(const char *jobz, const lapack_int *m, const lapack_int *n, NumArray_Complex *a,
	     const lapack_int *lda, double *s, NumArray_Complex *u, const lapack_int *ldu,
	     NumArray_Complex *vt, const lapack_int *ldvt, NumArray_Complex *work,
	     const lapack_int *lwork, double *rwork, lapack_int *iwork, lapack_int *info,
	     lapack_strlen jobzLen);

void dgeev_(const char *jobvl, const char *jobvr, const lapack_int *n, double *a,
	    const lapack_int *lda, double *wr, double *wi, double *vl, const lapack_int *ldvl,
	    double *vr, const lapack_int *ldvr, double *work, const lapack_int *lwork,
	    lapack_int *info, lapack_strlen jobvlLen, lapack_strlen jobvrLen);
void zgeev_(const char *jobvl, const char *jobvr, const lapack_int *n, NumArray_Complex *a,
	    const lapack_int *lda, NumArray_Complex *w, NumArray_Complex *vl,
	    const lapack_int *ldvl, NumArray_Complex *vr, const lapack_int *ldvr,
	    NumArray_Complex *work, const lapack_int *lwork, double *rwork, lapack_int *info,
	    lapack_strlen jobvlLen, lapack_strlen jobvrLen);

void dgees_(const char *jobvs, const char *sort, lapack_select select, const lapack_int *n,
	    double *a, const lapack_int *lda, lapack_int *sdim, double *wr, double *wi,
	    double *vs, const lapack_int *ldvs, double *work, const lapack_int *lwork,
	    lapack_logical *bwork, lapack_int *info, lapack_strlen jobvsLen,
	    lapack_strlen sortLen);
void zgees_(const char *jobvs, const char *sort, lapack_select select, const lapack_int *n,
	    NumArray_Complex *a, const lapack_int *lda, lapack_int *sdim, NumArray_Complex *w,
	    NumArray_Complex *vs, const lapack_int *ldvs, NumArray_Complex *work,
	    const lapack_int *lwork, double *rwork, lapack_logical *bwork, lapack_int *info,
	    lapack_strlen jobvsLen, lapack_strlen sortLen);

/* LAPACK's invalid-argument handler, replaced by the package. */
OMBRIX_API void xerbla_(const char *srname, const lapack_int *info, lapack_strlen srnameLen);

} // extern "C"

namespace ombrix {

/*
 * Sets "%s: parameter number %d is invalid", filled with the routine's name
 * (blank-padded to six characters, as LAPACK hands it over) and the argument
 * position, as the result of interp.  Returns 1.  Prints nothing.
 */
int ombrix_xerbla(Tcl_Interp *interp, const char *name, const lapack_int *info);

/*
 * Brackets one driver call: while it lives, an invalid-argument report of
 * LAPACK goes to its interpreter.  Scopes nest (the previous one comes back
 * on destruction).
 */
class LapackCall {
public:
    explicit LapackCall(Tcl_Interp *interp);
    ~LapackCall();
    LapackCall(const LapackCall &) = delete;
    LapackCall &operator=(const LapackCall &) = delete;

    /*
     * After the driver returned: 1 when it refused an argument (INFO below
     * 0), with the hook's message in the interpreter, else 0.  A LAPACK that
     * reports only through INFO (its own handler bypassed ours) gets the same
     * message, formed here from the driver's padded name and -INFO.
     */
    int failed(const char *driver, lapack_int info);

    /* Called by the hook. */
    void report(const char *name, const lapack_int *info);

private:
    Tcl_Interp *interp_;
    LapackCall *outer_;
    bool reported_;
};

/*
 * A workspace length of at least 1 that fits LAPACK's 32-bit integers and
 * the package's allocator; 1 with a message when n elements of elemSize
 * bytes are too many.
 */
inline int lapackWorkLength(Tcl_Interp *interp, long long n, int elemSize, lapack_int &len) {
    if (n < 1) n = 1;
    if (n > INT32_MAX / elemSize) {
	Tcl_SetResult(interp, (char *) "matrix too large for the LAPACK workspace", TCL_STATIC);
	return 1;
    }
    len = (lapack_int) n;
    return 0;
}

} // namespace ombrix

#endif /* OMBRIX_LAPACK_H */
