/*
 * descriptors.cpp --
 *
 *	Element types, array descriptors, shared buffers, the constructors of
 *	new array values and the shape test of element-wise operands.
 */

#include "core/elemtypes.h"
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
NumArrayInfo *newInfoRecord(int nDim, const int *dims, int type, int canonical, int s) {
    NumArrayInfo *info = naAllocArray<NumArrayInfo>(1);
    info->type = type;
    info->nDim = nDim;
    info->canonical = canonical;
    info->offset = 0;
    info->dims = naAllocArray<int>(nDim);
    info->pitches = naAllocArray<int>(nDim);
    unsigned int bufsize = s;	/* unsigned: wraps instead of overflowing */
    for (int k = 0; k < nDim; k++) {
	int d = dims ? (dims[k] < 0 ? 0 : dims[k]) : 0;
	info->dims[k] = d;
	bufsize *= (unsigned int) d;
    }
    info->bufsize = bufsize == 0 ? 1 : (int) bufsize;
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
    NumArrayInfo *dup = naAllocArray<NumArrayInfo>(1);
    *dup = *info;
    dup->dims = naAllocArray<int>(info->nDim);
    dup->pitches = naAllocArray<int>(info->nDim);
    for (int k = 0; k < info->nDim; k++) {
	dup->dims[k] = info->dims[k];
	dup->pitches[k] = info->pitches[k];
    }
    return dup;
}

extern "C" void DeleteNumArrayInfo(NumArrayInfo *info) {
    naFree(info->pitches);
    naFree(info->dims);
    naFree(info);
}

extern "C" NumArraySharedBuffer *NumArrayNewSharedBuffer(unsigned int size) {
    NumArraySharedBuffer *buf = naAllocArray<NumArraySharedBuffer>(1);
    buf->refcount = 0;
    buf->data = naAlloc(size);
    return buf;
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
	naFree(sharedbuf->data);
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
    void *data = naAttemptAlloc(size);
    if (data == nullptr) {
	if (interp) {
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("not enough memory for an array of %u bytes", size));
	}
	return nullptr;
    }
    NumArraySharedBuffer *buf = naAllocArray<NumArraySharedBuffer>(1);
    buf->refcount = 0;
    buf->data = data;
    return buf;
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
