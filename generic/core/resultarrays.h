/*
 * resultarrays.h --
 *
 *	Helpers of the commands that build their results as column-major
 *	matrices and canonical vectors (the solvers and decompositions): an
 *	owner of a fresh result object, size-checked constructors that fail
 *	instead of ending the process, typed element access and the
 *	finite-elements test.
 */

#ifndef OMBRIX_RESULTARRAYS_H
#define OMBRIX_RESULTARRAYS_H

#include "core/ombrixInt.h"

#include <cmath>

namespace ombrix {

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

#endif /* OMBRIX_RESULTARRAYS_H */
