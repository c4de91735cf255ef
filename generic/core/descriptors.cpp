/*
 * descriptors.cpp --
 *
 *	Element types, array descriptors, shared buffers, the constructors of
 *	new array values and the shape test of element-wise operands.
 */

#include "core/elemtypes.h"
#include "core/hugepages.h"
#include "core/ombrixInt.h"

#include <climits>
#include <cstdio>

const char *NumArray_typename[4] = {"int", "double", "complex", nullptr};

extern "C" int NumArrayType_SizeOf(int type) {
    switch (type) {
    case NumArray_Int: return sizeof(NaWideInt);
    case NumArray_Float64: return sizeof(double);
    case NumArray_Complex128: return sizeof(NumArray_Complex);
    default:
	printf("Error: unknown data type %d", type);
	return 1;
    }
}

extern "C" int NumArray_UpcastType(int type) {
    return type + 1 < ombrix::TYPE_COUNT ? type + 1 : -1;
}

extern "C" int NumArray_UpcastCommonType(int a, int b) {
    if (a < 0 || b < 0) return -1;
    int c = a > b ? a : b;
    return c < ombrix::TYPE_COUNT ? c : -1;
}

namespace {

/*
 * The part both layouts share: clamped lengths, bufsize (1 for an array
 * without elements, so that a buffer always has storage).
 */
/*
 * A descriptor and its dims and pitches are one block: one allocation per
 * descriptor instead of three, which a small array's command feels.  A
 * descriptor a client put together from separate blocks is freed as such.
 */
NumArrayInfo *allocInfo(int nDim) {
    NumArrayInfo *info = static_cast<NumArrayInfo *>(
	naAlloc(sizeof(NumArrayInfo) + 2 * (size_t) nDim * sizeof(int)));
    info->dims = reinterpret_cast<int *>(info + 1);
    info->pitches = info->dims + nDim;
    return info;
}

inline bool hasInlineArrays(const NumArrayInfo *info) {
    return info->dims == reinterpret_cast<const int *>(info + 1);
}

/*
 * The constructors do not fail: a descriptor that cannot be made (no
 * dimension at all, or elements of more bytes than its 32-bit sizes hold)
 * ends the process with a message naming the request, as a failed
 * allocation does, never with a descriptor of a smaller size than its shape.
 * Commands check sizes before they build one.
 */
NumArrayInfo *newInfoRecord(int nDim, const int *dims, int type, int canonical, int s) {
    if (nDim < 1) Tcl_Panic("array descriptor of %d dimensions: at least 1 is needed", nDim);
    NumArrayInfo *info = allocInfo(nDim);
    info->type = type;
    info->nDim = nDim;
    info->canonical = canonical;
    info->offset = 0;
    /* Exact up to 2^53, far past the limit; a length of 0 leaves no bytes. */
    double bytes = s;
    bool empty = false;
    for (int k = 0; k < nDim; k++) {
	int d = dims ? (dims[k] < 0 ? 0 : dims[k]) : 0;
	info->dims[k] = d;
	if (d == 0) empty = true;
	else bytes *= d;
    }
    if (empty) {
	info->bufsize = 1;
    } else if (bytes > INT_MAX) {
	/* Tcl_Panic passes its arguments on as words: no double among them. */
	char size[400];
	std::snprintf(size, sizeof size, "%.0f", bytes);
	Tcl_Panic("array of %s bytes: its size in bytes exceeds 2147483647", size);
    } else {
	info->bufsize = (int) bytes;
    }
    return info;
}

} // namespace

extern "C" NumArrayInfo *CreateNumArrayInfo(int nDim, const int *dims, int type) {
    int s = NumArrayType_SizeOf(type);
    NumArrayInfo *info = newInfoRecord(nDim, dims, type, 1, s);
    /* Pitches in front of a zero length are 0. */
    info->pitches[nDim - 1] = s;
    for (int k = nDim - 2; k >= 0; k--) {
	info->pitches[k] = (int) ((unsigned int) info->pitches[k + 1] * (unsigned int) info->dims[k + 1]);
    }
    return info;
}

extern "C" NumArrayInfo *CreateNumArrayInfoColMaj(int nDim, const int *dims, int type) {
    int s = NumArrayType_SizeOf(type);
    NumArrayInfo *info = newInfoRecord(nDim, dims, type, 0, s);
    info->pitches[0] = s;
    for (int k = 0; k < nDim - 1; k++) {
	info->pitches[k + 1] = (int) ((unsigned int) info->pitches[k] * (unsigned int) info->dims[k]);
    }
    return info;
}

extern "C" NumArrayInfo *DupNumArrayInfo(const NumArrayInfo *info) {
    NumArrayInfo *dup = allocInfo(info->nDim);
    int *dims = dup->dims, *pitches = dup->pitches;
    *dup = *info;
    dup->dims = dims;
    dup->pitches = pitches;
    for (int k = 0; k < info->nDim; k++) {
	dup->dims[k] = info->dims[k];
	dup->pitches[k] = info->pitches[k];
    }
    return dup;
}

extern "C" void DeleteNumArrayInfo(NumArrayInfo *info) {
    if (!hasInlineArrays(info)) {
	naFree(info->pitches);
	naFree(info->dims);
    }
    naFree(info);
}

/*
 * The elements of a small buffer follow its record in the same block, at an
 * offset that keeps the block's alignment; larger ones have a block of their
 * own (their size is checked and may fail).  A buffer a client put together
 * from two blocks never has its data at that offset: every allocator keeps
 * a header in front of a block.
 */
const unsigned int SMALL_BUFFER = 256;
const size_t INLINE_OFFSET = (sizeof(NumArraySharedBuffer) + 15) & ~(size_t) 15;

static inline NumArraySharedBuffer *smallBuffer(unsigned int size) {
    NumArraySharedBuffer *buf = static_cast<NumArraySharedBuffer *>(naAlloc(INLINE_OFFSET + size));
    buf->refcount = 0;
    buf->data = reinterpret_cast<char *>(buf) + INLINE_OFFSET;
    return buf;
}

static inline bool hasInlineData(const NumArraySharedBuffer *buf) {
    return buf->data == reinterpret_cast<const char *>(buf) + INLINE_OFFSET;
}

/* A large buffer: its record, and the elements in a block of their own. */
static NumArraySharedBuffer *largeBuffer(void *data, unsigned int size) {
    ombrix::adviseHugePages(data, size);
    NumArraySharedBuffer *buf = naAllocArray<NumArraySharedBuffer>(1);
    buf->refcount = 0;
    buf->data = data;
    return buf;
}

extern "C" NumArraySharedBuffer *NumArrayNewSharedBuffer(unsigned int size) {
    if (size <= SMALL_BUFFER) return smallBuffer(size);
    return largeBuffer(naAlloc(size), size);
}

extern "C" void *NumArrayGetPtrFromSharedBuffer(NumArraySharedBuffer *sharedbuf) {
    return sharedbuf->data;
}

extern "C" void NumArraySharedBufferIncrRefcount(NumArraySharedBuffer *sharedbuf) {
    sharedbuf->refcount++;
}

extern "C" void NumArraySharedBufferDecrRefcount(NumArraySharedBuffer *sharedbuf) {
    sharedbuf->refcount--;
    if (sharedbuf->refcount <= 0) {
	if (!hasInlineData(sharedbuf)) naFree(sharedbuf->data);
	naFree(sharedbuf);
    }
}

extern "C" int NumArrayIsShared(NumArraySharedBuffer *sharedbuf) {
    return sharedbuf->refcount > 1;
}

extern "C" void NumArraySetInternalRep(Tcl_Obj *obj, NumArraySharedBuffer *sharedbuf, NumArrayInfo *info) {
    Tcl_InvalidateStringRep(obj);
    obj->internalRep.twoPtrValue.ptr1 = sharedbuf;
    NumArraySharedBufferIncrRefcount(sharedbuf);
    obj->internalRep.twoPtrValue.ptr2 = info;
    obj->typePtr = OmbrixNumArrayObjType;
}

namespace {

Tcl_Obj *newArrayObj(NumArrayInfo *info) {
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info);
    return obj;
}

} // namespace

extern "C" Tcl_Obj *NumArrayNewVector(int type, int n) {
    return newArrayObj(CreateNumArrayInfo(1, &n, type));
}

extern "C" Tcl_Obj *NumArrayNewMatrix(int type, int m, int n) {
    int dims[2] = {m, n};
    return newArrayObj(CreateNumArrayInfo(2, dims, type));
}

extern "C" Tcl_Obj *NumArrayNewMatrixColMaj(int type, int m, int n) {
    int dims[2] = {m, n};
    return newArrayObj(CreateNumArrayInfoColMaj(2, dims, type));
}

extern "C" int NumArrayCompatibleDimensions(const NumArrayInfo *a, const NumArrayInfo *b) {
    int i = 0, j = 0;
    while (i < a->nDim && j < b->nDim) {
	if (a->dims[i] == 1) { i++; continue; }
	if (b->dims[j] == 1) { j++; continue; }
	if (a->dims[i] != b->dims[j]) return 0;
	i++;
	j++;
    }
    for (; i < a->nDim; i++) if (a->dims[i] != 1) return 0;
    for (; j < b->nDim; j++) if (b->dims[j] != 1) return 0;
    return 1;
}

namespace ombrix {

NumArraySharedBuffer *attemptSharedBuffer(Tcl_Interp *interp, unsigned int size) {
    if (size <= SMALL_BUFFER) return smallBuffer(size);
    void *data = naAttemptAlloc(size);
    if (data == nullptr) {
	if (interp) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("not enough memory for an array of %u bytes", size));
	}
	return nullptr;
    }
    return largeBuffer(data, size);
}

Tcl_Obj *attemptArray(Tcl_Interp *interp, NumArrayInfo *info) {
    NumArraySharedBuffer *buf = attemptSharedBuffer(interp, (unsigned int) info->bufsize);
    if (buf == nullptr) {
	DeleteNumArrayInfo(info);
	return nullptr;
    }
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info);
    return obj;
}

static const char ARRAY_TOO_LARGE[] = "array too large: its size in bytes exceeds 2147483647";

int checkArraySize(Tcl_Interp *interp, int nDim, const int *dims, int type) {
    /* A length of 0 anywhere leaves no bytes, whatever the other lengths. */
    for (int k = 0; k < nDim; k++) {
	if (dims[k] <= 0) return 0;
    }
    long long bytes = NumArrayType_SizeOf(type);
    for (int k = 0; k < nDim; k++) {
	bytes *= dims[k];
	if (bytes > INT_MAX) {
	    if (interp) Tcl_SetResult(interp, (char *) ARRAY_TOO_LARGE, TCL_STATIC);
	    return 1;
	}
    }
    return 0;
}

} // namespace ombrix
