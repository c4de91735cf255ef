/*
 * ombrixInt.h --
 *
 *	Private declarations shared by the sources of the package: memory
 *	helpers, small RAII guards and the command procedures of the command
 *	table.  Nothing here is exported.
 */

#ifndef OMBRIXINT_H
#define OMBRIXINT_H

#include "ombrixapi.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

/*
 * All package memory goes through naAlloc/naFree.  They are Tcl's allocator;
 * sanitizer builds switch to the C allocator so that every block is seen on
 * its own instead of being carved from Tcl's pools.
 */
/*
 * Tcl's allocator takes 32-bit sizes: a larger request is never cut short
 * but ends the process like a failed allocation (or fails, for an attempt),
 * with either allocator.
 */
#ifdef OMBRIX_SYSTEM_MALLOC
inline void *naAlloc(size_t n) {
    void *p = n > UINT_MAX ? nullptr : std::malloc(n ? n : 1);
    if (!p) Tcl_Panic("unable to alloc %zu bytes", n);
    return p;
}
inline void *naRealloc(void *p, size_t n) {
    void *q = n > UINT_MAX ? nullptr : std::realloc(p, n ? n : 1);
    if (!q) Tcl_Panic("unable to realloc %zu bytes", n);
    return q;
}
inline void naFree(void *p) { std::free(p); }
inline void *naAttemptAlloc(size_t n) { return n > UINT_MAX ? nullptr : std::malloc(n ? n : 1); }
#else
inline void *naAlloc(size_t n) {
    if (n > UINT_MAX) Tcl_Panic("unable to alloc %zu bytes", n);
    return Tcl_Alloc((unsigned int) n);
}
inline void *naRealloc(void *p, size_t n) {
    if (n > UINT_MAX) Tcl_Panic("unable to realloc %zu bytes", n);
    return Tcl_Realloc((char *) p, (unsigned int) n);
}
inline void naFree(void *p) { Tcl_Free((char *) p); }
inline void *naAttemptAlloc(size_t n) {
    return n > UINT_MAX ? nullptr : Tcl_AttemptAlloc((unsigned int) n);
}
#endif

template <class T> inline T *naAllocArray(size_t n) {
    return static_cast<T *>(naAlloc(n * sizeof(T)));
}

namespace ombrix {

/* Owns a descriptor until it is handed over with release(). */
class InfoGuard {
public:
    explicit InfoGuard(NumArrayInfo *info = nullptr) : info_(info) {}
    ~InfoGuard() { if (info_) DeleteNumArrayInfo(info_); }
    InfoGuard(const InfoGuard &) = delete;
    InfoGuard &operator=(const InfoGuard &) = delete;
    NumArrayInfo *get() const { return info_; }
    NumArrayInfo *operator->() const { return info_; }
    NumArrayInfo *release() { NumArrayInfo *i = info_; info_ = nullptr; return i; }
    void reset(NumArrayInfo *info) { if (info_) DeleteNumArrayInfo(info_); info_ = info; }
private:
    NumArrayInfo *info_;
};

/* Holds one counted reference to a buffer for the guard's lifetime. */
class BufferRef {
public:
    explicit BufferRef(NumArraySharedBuffer *buf) : buf_(buf) {
	if (buf_) NumArraySharedBufferIncrRefcount(buf_);
    }
    ~BufferRef() { if (buf_) NumArraySharedBufferDecrRefcount(buf_); }
    BufferRef(const BufferRef &) = delete;
    BufferRef &operator=(const BufferRef &) = delete;
    NumArraySharedBuffer *get() const { return buf_; }
private:
    NumArraySharedBuffer *buf_;
};

/* Holds one Tcl reference to an object. */
class ObjRef {
public:
    explicit ObjRef(Tcl_Obj *obj = nullptr) : obj_(obj) { if (obj_) Tcl_IncrRefCount(obj_); }
    ~ObjRef() { if (obj_) Tcl_DecrRefCount(obj_); }
    ObjRef(const ObjRef &) = delete;
    ObjRef &operator=(const ObjRef &) = delete;
    Tcl_Obj *get() const { return obj_; }
    void reset(Tcl_Obj *obj) {
	if (obj) Tcl_IncrRefCount(obj);
	if (obj_) Tcl_DecrRefCount(obj_);
	obj_ = obj;
    }
private:
    Tcl_Obj *obj_;
};

/* Releases an iterator's level table on scope exit. */
class IteratorGuard {
public:
    explicit IteratorGuard(NumArrayIterator &it) : it_(it) {}
    ~IteratorGuard() { NumArrayIteratorFree(&it_); }
    IteratorGuard(const IteratorGuard &) = delete;
    IteratorGuard &operator=(const IteratorGuard &) = delete;
private:
    NumArrayIterator &it_;
};

/* Internal accessors of an array value's representation (no conversion). */
inline NumArraySharedBuffer *objBuffer(Tcl_Obj *obj) {
    return static_cast<NumArraySharedBuffer *>(obj->internalRep.twoPtrValue.ptr1);
}
inline NumArrayInfo *objInfo(Tcl_Obj *obj) {
    return static_cast<NumArrayInfo *>(obj->internalRep.twoPtrValue.ptr2);
}

/* A type pointer looked up at start-up; a null one matches nothing. */
inline bool hasType(const Tcl_Obj *obj, const Tcl_ObjType *type) {
    return type != nullptr && obj->typePtr == type;
}

/*
 * Makes a command's argument an array value and checks its element type:
 * an array a client extension built may carry any type code, which no
 * command computes with.  TCL_OK, or TCL_ERROR with the conversion's message
 * or "Unknown data type in array".  Every command takes its array arguments
 * through here.
 */
int convertOperand(Tcl_Interp *interp, Tcl_Obj *obj);

/* Tcl's bignum type, looked up at start-up; null when absent. */
extern const Tcl_ObjType *tclBignumType;

/* A Tcl integer of any size: int, wide or big. */
inline bool isTclInteger(const Tcl_Obj *obj) {
    return hasType(obj, tclIntType) || hasType(obj, tclWideIntType) || hasType(obj, tclBignumType);
}

/*
 * The most dimensions an array may have: the text form nests at most this
 * many list levels, so every array a command makes reads back from its text.
 */
const int MAX_DIMENSIONS = 19;

/*
 * Reads a word that must be a signed 32-bit integer (an index, a dimension,
 * an axis, a slice bound); anything outside that range fails with
 * "integer value too large to represent".  TCL_OK or TCL_ERROR.
 */
int getInt32(Tcl_Interp *interp, Tcl_Obj *obj, int *out);

/* 1 with a message in interp (when given) when nDim exceeds MAX_DIMENSIONS. */
int checkDimensionCount(Tcl_Interp *interp, int nDim);

/* Element count of a descriptor (product of dims). */
inline long long elementCount(const NumArrayInfo *info) {
    long long n = 1;
    for (int k = 0; k < info->nDim; k++) n *= info->dims[k];
    return n;
}

/* One dimension of length 1; a 1 x 1 matrix is not a scalar. */
inline bool isScalar(const NumArrayInfo *info) {
    return info->nDim == 1 && info->dims[0] == 1;
}

/*
 * The element count when the descriptor lays its elements out densely in
 * row-major order from its first element (axes of length 1 ignored, offset
 * free; the canonical flag of a view need not say so), else -1.  Such an
 * array walks as one row of stride 1, which is what the iterator would
 * visit, without setting one up.
 */
inline int denseLength(const NumArrayInfo *info) {
    long long expect = NumArrayType_SizeOf(info->type), count = 1;
    bool dense = true;
    for (int k = info->nDim - 1; k >= 0; k--) {
	int d = info->dims[k];
	if (d == 0) return 0;
	if (d != 1 && info->pitches[k] != expect) dense = false;
	expect *= d;
	count *= d;
    }
    return dense ? (int) count : -1;
}

/*
 * A 32-bit product that wraps instead of overflowing, for byte distances
 * formed from pitches (sizes beyond 32 bits are outside the design, and the
 * pitches in front of a zero length are 0 anyway).
 */
inline int mul32(int a, int b) {
    return (int) ((unsigned int) a * (unsigned int) b);
}

/* Leaves a static message as the result of interp, when there is one. */
inline void setStatic(Tcl_Interp *interp, const char *msg) {
    if (interp) Tcl_SetResult(interp, (char *) msg, TCL_STATIC);
}

/* setStatic, and TCL_ERROR for the caller to return. */
inline int fail(Tcl_Interp *interp, const char *msg) {
    setStatic(interp, msg);
    return TCL_ERROR;
}

/*
 * Checks that an array of these dims and element type fits the 32-bit sizes
 * of a descriptor.  Leaves a message in interp (when given) and returns 1 when
 * it does not.
 */
int checkArraySize(Tcl_Interp *interp, int nDim, const int *dims, int type);

/*
 * A new buffer of size bytes (reference count 0) for a result whose size the
 * caller chose, or null with a message in interp (when given) when the
 * memory is not there: a huge but valid request fails the command instead of
 * ending the process.
 */
NumArraySharedBuffer *attemptSharedBuffer(Tcl_Interp *interp, unsigned int size);

/*
 * A new array value of this descriptor (which it takes over), elements
 * unwritten; null with the same message, the descriptor freed, when the
 * memory is not there.
 */
Tcl_Obj *attemptArray(Tcl_Interp *interp, NumArrayInfo *info);

/*
 * Copy on write for commands: NumArrayUnshareBuffer, NumArrayEnsureWriteable
 * and NumArrayEnsureContiguous, except that a private copy whose memory is
 * not there fails: 1 with the message in interp (when given) and the value
 * left as it was, else 0.
 */
int attemptUnshareBuffer(Tcl_Interp *interp, Tcl_Obj *naObj);
int attemptEnsureWriteable(Tcl_Interp *interp, Tcl_Obj *naObj);
int attemptEnsureContiguous(Tcl_Interp *interp, Tcl_Obj *naObj);

/*
 * Thrown where scratch memory of a command's own sizing is not there;
 * guardedCommand turns it into "not enough memory for a workspace of N
 * bytes".
 */
class OutOfMemory : public std::exception {
public:
    explicit OutOfMemory(size_t bytes) : bytes_(bytes) {}
    const char *what() const noexcept override { return "not enough memory"; }
    size_t bytes() const { return bytes_; }
private:
    size_t bytes_;
};

/*
 * Scratch memory of one command whose size comes from its operands: n
 * elements of T (at least one), not initialised, released on scope exit.
 * align, when given, is a power of two the first element is aligned to.
 *
 * The one policy for such memory: a shortage throws OutOfMemory, so the
 * command fails with a message instead of ending the process.  Commands
 * take their workspaces before they change any argument, so a failed one
 * leaves its arguments as they were.
 */
template <class T> class Workspace {
public:
    explicit Workspace(size_t n, size_t align = 0) {
	const size_t count = n > 0 ? n : 1;
	const size_t pad = align > 0 ? align - 1 : 0;
	/* The package's allocator takes sizes of 32 bits. */
	const size_t limit = (size_t) UINT_MAX - pad;
	if (count > limit / sizeof(T)) {
	    throw OutOfMemory(count > SIZE_MAX / sizeof(T) ? SIZE_MAX : count * sizeof(T));
	}
	raw_ = naAttemptAlloc(count * sizeof(T) + pad);
	if (raw_ == nullptr) throw OutOfMemory(count * sizeof(T));
	uintptr_t p = reinterpret_cast<uintptr_t>(raw_);
	if (pad) p = (p + pad) & ~(uintptr_t) pad;
	data_ = reinterpret_cast<T *>(p);
    }
    ~Workspace() { naFree(raw_); }
    Workspace(const Workspace &) = delete;
    Workspace &operator=(const Workspace &) = delete;
    T *get() const { return data_; }
    T &operator[](size_t k) const { return data_[k]; }
private:
    void *raw_;
    T *data_;
};

/* The message guardedCommand gives for OutOfMemory. */
inline void setWorkspaceError(Tcl_Interp *interp, size_t bytes) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "not enough memory for a workspace of %zu bytes", bytes);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(msg, -1));
}

/*
 * Runs a command body, turning any C++ exception into a Tcl error.  The
 * start-up installs every command behind it.
 */
template <class F> int guardedCommand(Tcl_Interp *interp, F &&body) {
    try {
	return body();
    } catch (const OutOfMemory &e) {
	setWorkspaceError(interp, e.bytes());
    } catch (const std::bad_alloc &) {
	Tcl_SetResult(interp, (char *) "not enough memory", TCL_STATIC);
    } catch (const std::exception &e) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("internal error: %s", e.what()));
    } catch (...) {
	Tcl_SetResult(interp, (char *) "internal error", TCL_STATIC);
    }
    return TCL_ERROR;
}

} // namespace ombrix

#endif /* OMBRIXINT_H */
