/*
 * ombrixapi.h --
 *
 *	The array interface of Ombrix: element types, descriptors, shared
 *	buffers, iterators, slicing, conversion and the Tcl value types of
 *	arrays and complex numbers.  A client extension loads the package into
 *	an interpreter of its process, calls Ombrix_InitStubs and only then uses
 *	the functions below.  Compiles as C and as C++.
 */

#ifndef OMBRIXAPI_H
#define OMBRIXAPI_H

#include <tcl.h>
#include <stdint.h>

#if defined(_WIN32)
#define OMBRIX_API __declspec(dllexport)
#else
#define OMBRIX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Element type codes, ordered by promotion: int < double < complex. */
enum {
    NumArray_Int = 0,
    NumArray_Float64 = 1,
    NumArray_Complex128 = 2
};
typedef int NumArrayType;

/* The int element: 32-bit two's complement on every platform. */
typedef int32_t NaWideInt;

typedef struct NumArray_Complex {
    double re;
    double im;
} NumArray_Complex;

/* The array descriptor.  All sizes are bytes; pitches may be negative. */
typedef struct NumArrayInfo {
    int type;
    int nDim;
    int bufsize;
    int offset;
    int canonical;
    int *dims;
    int *pitches;
} NumArrayInfo;

/* Reference-counted element storage shared by views. */
typedef struct NumArraySharedBuffer {
    int refcount;
    void *data;
} NumArraySharedBuffer;

typedef struct NumArrayIteratorLevel {
    int counter;
    int pitch;
    int dim;
} NumArrayIteratorLevel;

typedef struct NumArrayIterator {
    char *cur;
    int finished;
    int nLevels;
    NumArrayIteratorLevel *levels;
    int type;
    char *base;
} NumArrayIterator;

typedef struct NumArrayIndex {
    int pitches[3];
    char *base;
} NumArrayIndex;

/* A tagged scalar; type is -1 when no valid type is held. */
typedef struct NumArrayValue {
    int type;
    union {
	NaWideInt Int;
	double Double;
	NumArray_Complex Complex;
    } value;
} NumArrayValue;

/* Type names for messages, indexed by type code, null-terminated. */
OMBRIX_API extern const char *NumArray_typename[4];

/* Value types and the Tcl types looked up at start-up (null when absent). */
OMBRIX_API extern Tcl_ObjType NumArrayTclType;
OMBRIX_API extern Tcl_ObjType ComplexTclType;
OMBRIX_API extern const Tcl_ObjType *OmbrixNumArrayObjType;
OMBRIX_API extern const Tcl_ObjType *tclListType;
OMBRIX_API extern const Tcl_ObjType *tclDoubleType;
OMBRIX_API extern const Tcl_ObjType *tclIntType;
OMBRIX_API extern const Tcl_ObjType *tclWideIntType;

/* Package entry points. */
OMBRIX_API int Ombrix_Init(Tcl_Interp *interp);
OMBRIX_API const char *Ombrix_InitStubs(Tcl_Interp *interp, const char *version, int exact);

/* Element types. */
OMBRIX_API int NumArrayType_SizeOf(int type);
OMBRIX_API int NumArray_UpcastType(int type);
OMBRIX_API int NumArray_UpcastCommonType(int a, int b);

/* Descriptors. */
OMBRIX_API NumArrayInfo *CreateNumArrayInfo(int nDim, const int *dims, int type);
OMBRIX_API NumArrayInfo *CreateNumArrayInfoColMaj(int nDim, const int *dims, int type);
OMBRIX_API NumArrayInfo *DupNumArrayInfo(const NumArrayInfo *info);
OMBRIX_API void DeleteNumArrayInfo(NumArrayInfo *info);

/* Buffers. */
OMBRIX_API NumArraySharedBuffer *NumArrayNewSharedBuffer(unsigned int size);
OMBRIX_API void *NumArrayGetPtrFromSharedBuffer(NumArraySharedBuffer *sharedbuf);
OMBRIX_API void NumArraySharedBufferIncrRefcount(NumArraySharedBuffer *sharedbuf);
OMBRIX_API void NumArraySharedBufferDecrRefcount(NumArraySharedBuffer *sharedbuf);
OMBRIX_API int NumArrayIsShared(NumArraySharedBuffer *sharedbuf);

/* Array values. */
OMBRIX_API void NumArraySetInternalRep(Tcl_Obj *obj, NumArraySharedBuffer *sharedbuf, NumArrayInfo *info);
OMBRIX_API Tcl_Obj *NumArrayNewVector(int type, int n);
OMBRIX_API Tcl_Obj *NumArrayNewMatrix(int type, int m, int n);
OMBRIX_API Tcl_Obj *NumArrayNewMatrixColMaj(int type, int m, int n);
OMBRIX_API int NumArrayCompatibleDimensions(const NumArrayInfo *a, const NumArrayInfo *b);

/* Slicing. */
OMBRIX_API int NumArrayInfoSlice(Tcl_Interp *interp, NumArrayInfo *info, Tcl_Obj *slicelist, NumArrayInfo **out);
OMBRIX_API int NumArrayInfoSlice1Axis(Tcl_Interp *interp, NumArrayInfo *info, int axis, int start, int stop, int incr);
OMBRIX_API void NumArrayStripSingletonDimensions(NumArrayInfo *info);

/* Iterators. */
OMBRIX_API void NumArrayIteratorInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, NumArrayIterator *it);
OMBRIX_API int NumArrayIteratorInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIterator *it);
OMBRIX_API void NumArrayIteratorInitColMaj(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, NumArrayIterator *it);
OMBRIX_API void NumArrayIteratorFree(NumArrayIterator *it);
OMBRIX_API void *NumArrayIteratorReset(NumArrayIterator *it);
OMBRIX_API void *NumArrayIteratorAdvance(NumArrayIterator *it);
OMBRIX_API int NumArrayIteratorFinished(NumArrayIterator *it);
OMBRIX_API void *NumArrayIteratorAdvanceRow(NumArrayIterator *it);
OMBRIX_API int NumArrayIteratorRowLength(NumArrayIterator *it);
OMBRIX_API int NumArrayIteratorRowPitch(NumArrayIterator *it);
OMBRIX_API int NumArrayIteratorRowPitchTyped(NumArrayIterator *it);
OMBRIX_API void *NumArrayIteratorDeRefPtr(NumArrayIterator *it);
OMBRIX_API NaWideInt NumArrayIteratorDeRefInt(NumArrayIterator *it);
OMBRIX_API double NumArrayIteratorDeRefDouble(NumArrayIterator *it);
OMBRIX_API NumArray_Complex NumArrayIteratorDeRefComplex(NumArrayIterator *it);
OMBRIX_API NumArrayValue NumArrayIteratorDeRefValue(NumArrayIterator *it);

/* Direct addressing for arrays of up to three dimensions. */
OMBRIX_API void NumArrayIndexInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, NumArrayIndex *ind);
OMBRIX_API int NumArrayIndexInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIndex *ind);
OMBRIX_API void *NumArrayIndex1DGetPtr(NumArrayIndex *ind, int i);
OMBRIX_API void *NumArrayIndex2DGetPtr(NumArrayIndex *ind, int i, int j);
OMBRIX_API void *NumArrayIndex3DGetPtr(NumArrayIndex *ind, int i, int j, int k);

/* Access, conversion and copying. */
OMBRIX_API NumArrayInfo *NumArrayGetInfoFromObj(Tcl_Interp *interp, Tcl_Obj *naObj);
OMBRIX_API NumArraySharedBuffer *NumArrayGetSharedBufferFromObj(Tcl_Interp *interp, Tcl_Obj *naObj);
OMBRIX_API void *NumArrayGetPtrFromObj(Tcl_Interp *interp, Tcl_Obj *naObj);
OMBRIX_API int NumArrayConvertToType(Tcl_Interp *interp, Tcl_Obj *naObj, int type, Tcl_Obj **dest);
OMBRIX_API int NumArrayCopy(NumArrayInfo *srcinfo, NumArraySharedBuffer *srcbuf, NumArrayInfo *destinfo, NumArraySharedBuffer *destbuf);
OMBRIX_API void NumArrayUnshareBuffer(Tcl_Obj *naObj);
OMBRIX_API void NumArrayEnsureWriteable(Tcl_Obj *naObj);
OMBRIX_API void NumArrayEnsureContiguous(Tcl_Obj *naObj);
OMBRIX_API int NumArrayObjCopy(Tcl_Interp *interp, Tcl_Obj *srcObj, Tcl_Obj *destObj);
OMBRIX_API int NumArraySetValue(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, NumArrayValue value);
OMBRIX_API int NumArrayGetScalarValueFromObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayValue *value);

/* The array value type and its helpers. */
OMBRIX_API int SetNumArrayFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
OMBRIX_API void UpdateStringOfNumArray(Tcl_Obj *objPtr);
OMBRIX_API void DupNumArrayInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr);
OMBRIX_API void FreeNumArrayInternalRep(Tcl_Obj *objPtr);
OMBRIX_API void NumArrayIncrRefcount(Tcl_Obj *naObj);
OMBRIX_API void NumArrayDecrRefcount(Tcl_Obj *naObj);
OMBRIX_API int myTcl_GetDoubleFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *dblptr);

/* The complex value type. */
OMBRIX_API int Complex_Init(Tcl_Interp *interp);
OMBRIX_API Tcl_Obj *NumArray_NewComplexObj(NumArray_Complex value);
OMBRIX_API int NumArray_GetComplexFromObj(Tcl_Interp *interp, Tcl_Obj *cplxObj, NumArray_Complex *value);
OMBRIX_API void NumArray_PrintComplex(NumArray_Complex c, char *buf);
OMBRIX_API int NumArray_ParseComplex(Tcl_Interp *interp, const char *s, NumArray_Complex *value);
OMBRIX_API int setComplexFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
OMBRIX_API void updateStringOfComplex(Tcl_Obj *objPtr);
OMBRIX_API void dupComplexInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr);
OMBRIX_API void freeComplexInternalRep(Tcl_Obj *objPtr);

/*
 * The package's own Householder QR decomposition of an m x n matrix
 * (m >= n), real and complex: *qr receives the column-major factorization,
 * *rdiag R's diagonal (new objects, reference count 0).  The solves apply
 * such a factorization to a right-hand side and leave the least-squares
 * solution as the interpreter result.  All return TCL_OK or TCL_ERROR with
 * a message.
 */
OMBRIX_API int QRDecompositionColMaj(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr, Tcl_Obj **rdiag);
OMBRIX_API int QRDecompositionColMajC(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr, Tcl_Obj **rdiag);
OMBRIX_API int QRsolveColMaj(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs);
OMBRIX_API int QRsolveColMajC(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs);

#ifdef __cplusplus
}
#endif

#endif /* OMBRIXAPI_H */
