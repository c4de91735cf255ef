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

#include "ombrixInt.h"

#include <cstddef>
#include <cstdint>
#include <cmath>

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

/*
 * Owns a new object (reference count 0) until release(); frees it on scope
 * exit otherwise.  A holder that took its own reference keeps it alive.
 */
class FreshObj {
public:
    explicit FreshObj(Tcl_Obj *obj = nullptr) : obj_(obj) {}
    ~FreshObj() { drop(); }
    FreshObj(const FreshObj &) = delete;
    FreshObj &operator=(const FreshObj &) = delete;
    Tcl_Obj *get() const { return obj_; }
    Tcl_Obj *release() { Tcl_Obj *o = obj_; obj_ = nullptr; return o; }
    void reset(Tcl_Obj *obj) { drop(); obj_ = obj; }
private:
    void drop() {
	if (obj_) {
	    Tcl_IncrRefCount(obj_);
	    Tcl_DecrRefCount(obj_);
	}
	obj_ = nullptr;
    }
    Tcl_Obj *obj_;
};

/*
 * A new column-major m x n array of the given type (reference count 0)
 * holding the elements of src (a matrix, or a vector of length m with
 * n = 1); null with a message on failure.
 */
inline Tcl_Obj *colMajCopy(Tcl_Interp *interp, Tcl_Obj *src, int type, int m, int n) {
    int dims[2] = {m, n};
    if (checkArraySize(interp, 2, dims, type)) return nullptr;
    FreshObj copy(attemptArray(interp, CreateNumArrayInfoColMaj(2, dims, type)));
    if (copy.get() == nullptr) return nullptr;
    if (NumArrayObjCopy(interp, src, copy.get()) != 0) return nullptr;
    return copy.release();
}

/* A new column-major m x n array, or null with a message when too large. */
inline Tcl_Obj *newColMaj(Tcl_Interp *interp, int type, int m, int n) {
    int dims[2] = {m, n};
    if (checkArraySize(interp, 2, dims, type)) return nullptr;
    return attemptArray(interp, CreateNumArrayInfoColMaj(2, dims, type));
}

/* A new vector of n elements, or null with a message when too large. */
inline Tcl_Obj *newVector(Tcl_Interp *interp, int type, int n) {
    if (checkArraySize(interp, 1, &n, type)) return nullptr;
    return attemptArray(interp, CreateNumArrayInfo(1, &n, type));
}

/* The data of a fresh column-major or canonical array value. */
template <class T> inline T *arrayData(Tcl_Obj *obj) {
    return static_cast<T *>(objBuffer(obj)->data);
}

/*
 * True when no element of the view is Inf or NaN (int arrays always pass).
 * Some drivers cannot take them: balancing reports them as an invalid
 * argument and the driver runs on with unset bounds, or the iteration never
 * ends; such matrices are refused before the call.
 */
inline bool allFinite(NumArrayInfo *info, NumArraySharedBuffer *buf) {
    if (info->type == NumArray_Int) return true;
    NumArrayIterator it;
    NumArrayIteratorInit(info, buf, &it);
    IteratorGuard guard(it);
    for (void *p = NumArrayIteratorReset(&it); p != nullptr; p = NumArrayIteratorAdvance(&it)) {
	const double *d = static_cast<const double *>(p);
	if (!std::isfinite(d[0])) return false;
	if (info->type == NumArray_Complex128 && !std::isfinite(d[1])) return false;
    }
    return true;
}

} // namespace ombrix

#endif /* OMBRIX_LAPACK_H */
