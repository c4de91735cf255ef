/*
 * ombrixapi.h --
 *
 *	The array interface of Ombrix: element types, descriptors, shared
 *	buffers, iterators, slicing, conversion and the Tcl value types of
 *	arrays and complex numbers.  A client extension loads the package into
 *	an interpreter of its process, calls Ombrix_InitStubs and only then uses
 *	the functions below.  Compiles as C and as C++.
 *
 *	Return conventions, stated per group below: "0/1" means 0 on success
 *	and 1 on failure (the same numbers as TCL_OK and TCL_ERROR); functions
 *	that return a pointer give null on failure.  A function that takes an
 *	interpreter accepts a null one and then sets no message; with one, a
 *	failure leaves its message as the interpreter result.  Functions with
 *	a failure result may also fail when an array's elements do not fit in
 *	memory or in 32-bit sizes; everything else ends the process when
 *	memory runs out, as Tcl_Alloc does.
 *
 *	Functions that read a Tcl_Obj as an array or a number convert it in
 *	place to the type they need, as Tcl's own Tcl_Get...FromObj do.  Descriptors, buffers and
 *	element addresses read from an array value are borrowed from it: they
 *	stay valid while the value is alive and keeps its array
 *	representation, and the caller neither frees them nor changes them
 *	unless it holds the value alone.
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

/*
 * Reference-counted element storage shared by views.  The buffer owns data;
 * every holder (an array value, or a function keeping the elements alive)
 * holds one counted reference.
 */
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

/* Type names for messages, indexed by type code, null-terminated; static. */
OMBRIX_API extern const char *NumArray_typename[4];

/*
 * Value types and the Tcl types looked up at start-up (null when absent).
 * The records belong to the package and are not to be changed.
 * OmbrixNumArrayObjType is set by Ombrix_Init and Ombrix_InitStubs.
 */
OMBRIX_API extern Tcl_ObjType NumArrayTclType;
OMBRIX_API extern Tcl_ObjType ComplexTclType;
OMBRIX_API extern const Tcl_ObjType *OmbrixNumArrayObjType;
OMBRIX_API extern const Tcl_ObjType *tclListType;
OMBRIX_API extern const Tcl_ObjType *tclDoubleType;
OMBRIX_API extern const Tcl_ObjType *tclIntType;
OMBRIX_API extern const Tcl_ObjType *tclWideIntType;

/*
 * Package entry points.  Ombrix_Init, the load entry: TCL_OK, or TCL_ERROR
 * with a message.  Ombrix_InitStubs: the package's version (a static
 * string) when the package is loaded in this process, else null without a
 * message; it makes no version check.
 */
OMBRIX_API int Ombrix_Init(Tcl_Interp *interp);
OMBRIX_API const char *Ombrix_InitStubs(Tcl_Interp *interp, const char *version, int exact);

/*
 * Element types, plain values.  NumArrayType_SizeOf gives 4, 8 or 16, and
 * for an unknown code prints a message on standard output and gives 1.  The
 * upcasts give a type code, or -1 when there is none.
 */
OMBRIX_API int NumArrayType_SizeOf(int type);
OMBRIX_API int NumArray_UpcastType(int type);
OMBRIX_API int NumArray_UpcastCommonType(int a, int b);

/*
 * Descriptors.  Each returns a new descriptor, never null, that the caller
 * owns: it hands it to an array value (NumArraySetInternalRep) or frees it
 * with DeleteNumArrayInfo.  A descriptor refers to no buffer; whoever
 * reads elements holds the descriptor and its buffer together.  dims may be
 * null (every length 0); a negative length counts as 0.  nDim is at least 1,
 * and the elements of the shape take at most 2147483647 bytes; any other
 * request ends the process with a message naming it (Tcl_Panic).
 */
OMBRIX_API NumArrayInfo *CreateNumArrayInfo(int nDim, const int *dims, int type);
OMBRIX_API NumArrayInfo *CreateNumArrayInfoColMaj(int nDim, const int *dims, int type);
OMBRIX_API NumArrayInfo *DupNumArrayInfo(const NumArrayInfo *info);
OMBRIX_API void DeleteNumArrayInfo(NumArrayInfo *info);

/*
 * Buffers.  NumArrayNewSharedBuffer returns a buffer of size uncleared
 * bytes with reference count 0: the first holder takes a reference
 * (NumArraySetInternalRep does), or one NumArraySharedBufferDecrRefcount
 * frees it unused.  The release that brings the count to 0 or below frees
 * data and record.  NumArrayGetPtrFromSharedBuffer returns the data,
 * borrowed; NumArrayIsShared gives 1 for more than one holder, else 0.
 */
OMBRIX_API NumArraySharedBuffer *NumArrayNewSharedBuffer(unsigned int size);
OMBRIX_API void *NumArrayGetPtrFromSharedBuffer(NumArraySharedBuffer *sharedbuf);
OMBRIX_API void NumArraySharedBufferIncrRefcount(NumArraySharedBuffer *sharedbuf);
OMBRIX_API void NumArraySharedBufferDecrRefcount(NumArraySharedBuffer *sharedbuf);
OMBRIX_API int NumArrayIsShared(NumArraySharedBuffer *sharedbuf);

/*
 * Array values.  NumArraySetInternalRep makes a fresh object (or one whose
 * representation was already released) an array value and drops its
 * string: the object takes one reference to the buffer and owns the
 * descriptor from then on.  The NumArrayNew... constructors return a new
 * object, never null, with reference count 0 and no string, holding its
 * own descriptor and a new buffer (count 1) whose elements the caller
 * fills; a shape of more than 2147483647 bytes ends the process, as for the
 * descriptors.  NumArrayCompatibleDimensions gives 1 when the dimension lists
 * agree once lengths of 1 are removed, else 0.
 */
OMBRIX_API void NumArraySetInternalRep(Tcl_Obj *obj, NumArraySharedBuffer *sharedbuf, NumArrayInfo *info);
OMBRIX_API Tcl_Obj *NumArrayNewVector(int type, int n);
OMBRIX_API Tcl_Obj *NumArrayNewMatrix(int type, int m, int n);
OMBRIX_API Tcl_Obj *NumArrayNewMatrixColMaj(int type, int m, int n);
OMBRIX_API int NumArrayCompatibleDimensions(const NumArrayInfo *a, const NumArrayInfo *b);

/*
 * Slicing, 0/1.  NumArrayInfoSlice leaves info as it is and, on success
 * only, stores in *out a new descriptor that the caller owns: a view into
 * the same buffer as info.  NumArrayInfoSlice1Axis changes info in place,
 * and leaves it unchanged on failure.  NumArrayStripSingletonDimensions
 * changes info in place and cannot fail.
 */
OMBRIX_API int NumArrayInfoSlice(Tcl_Interp *interp, NumArrayInfo *info, Tcl_Obj *slicelist, NumArrayInfo **out);
OMBRIX_API int NumArrayInfoSlice1Axis(Tcl_Interp *interp, NumArrayInfo *info, int axis, int start, int stop, int incr);
OMBRIX_API void NumArrayStripSingletonDimensions(NumArrayInfo *info);

/*
 * Iterators.  The caller owns the NumArrayIterator record (usually a local
 * one); each Init allocates its level table, which NumArrayIteratorFree
 * releases, also after a failed NumArrayIteratorInitObj (0/1).  An
 * iterator holds no reference: the descriptor and the buffer must outlive
 * it.  Reset, Advance and AdvanceRow return the address of the current
 * element (or row), or null when the walk is over; all addresses point
 * into the buffer.
 */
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

/*
 * Direct addressing for arrays of up to three dimensions.  A NumArrayIndex
 * owns nothing and needs no release; NumArrayIndexInitObj is 0/1.  The
 * GetPtr functions return addresses into the buffer, without bounds check.
 */
OMBRIX_API void NumArrayIndexInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, NumArrayIndex *ind);
OMBRIX_API int NumArrayIndexInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIndex *ind);
OMBRIX_API void *NumArrayIndex1DGetPtr(NumArrayIndex *ind, int i);
OMBRIX_API void *NumArrayIndex2DGetPtr(NumArrayIndex *ind, int i, int j);
OMBRIX_API void *NumArrayIndex3DGetPtr(NumArrayIndex *ind, int i, int j, int k);

/*
 * Access, conversion and copying.  The Get...FromObj functions return the
 * value's descriptor, buffer or first element, borrowed, or null when the
 * value does not convert to an array.  The others are 0/1:
 * - NumArrayConvertToType stores in *dest a new object (reference count 0)
 *   of the wider type; for the value's own type it succeeds without
 *   writing *dest, and the caller goes on with the value itself.
 * - NumArrayCopy and NumArraySetValue write into the given buffer, shared
 *   or not, and refuse a narrowing type pair or an unknown type code with
 *   1 and no message.
 * - NumArrayObjCopy copies into destObj's buffer as it is, shared or not.
 * - NumArrayGetScalarValueFromObj fills *value, which the caller owns.
 * NumArrayUnshareBuffer (always), NumArrayEnsureWriteable (when the buffer
 * is shared) and NumArrayEnsureContiguous (when the descriptor is not
 * canonical) give an array value that no one else holds a private dense
 * buffer; they return nothing.  They replace its descriptor and release its
 * reference to the old buffer, so descriptors and addresses read from it
 * before are no longer its own.
 */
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

/*
 * The array value type and its helpers.  The four procedures of
 * NumArrayTclType are Tcl's to call: SetNumArrayFromAny (TCL_OK or
 * TCL_ERROR, through Tcl_ConvertToType) gives the object a new descriptor
 * and a buffer held once; the string of UpdateStringOfNumArray belongs to
 * the object.  NumArrayIncrRefcount and NumArrayDecrRefcount add or release
 * one reference to an array value's buffer (not to the Tcl object) and
 * leave other values alone.  myTcl_GetDoubleFromObj is 0/1 and may leave
 * the object a Tcl number.
 */
OMBRIX_API int SetNumArrayFromAny(Tcl_Interp *interp, Tcl_Obj *objPtr);
OMBRIX_API void UpdateStringOfNumArray(Tcl_Obj *objPtr);
OMBRIX_API void DupNumArrayInternalRep(Tcl_Obj *srcPtr, Tcl_Obj *copyPtr);
OMBRIX_API void FreeNumArrayInternalRep(Tcl_Obj *objPtr);
OMBRIX_API void NumArrayIncrRefcount(Tcl_Obj *naObj);
OMBRIX_API void NumArrayDecrRefcount(Tcl_Obj *naObj);
OMBRIX_API int myTcl_GetDoubleFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *dblptr);

/*
 * The complex value type.  Complex_Init returns 0.  NumArray_NewComplexObj
 * returns a new object with reference count 0 and no string.
 * NumArray_GetComplexFromObj and NumArray_ParseComplex are 0/1 and copy the
 * number into *value.  NumArray_PrintComplex writes into the caller's
 * buffer, which needs 2 * TCL_DOUBLE_SPACE + 2 bytes (64 are enough).  The
 * last four are the procedures of ComplexTclType, Tcl's to call;
 * setComplexFromAny returns TCL_OK or TCL_ERROR.
 */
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
 * (m >= n), real and complex: on success *qr receives the column-major
 * factorization and *rdiag R's diagonal, new objects with reference count
 * 0 that the caller owns; on failure neither is written.  The solves apply
 * such a factorization to a right-hand side and leave the least-squares
 * solution, a new object, as the interpreter result (with a null
 * interpreter it is discarded).  All return TCL_OK or TCL_ERROR with a
 * message.
 */
OMBRIX_API int QRDecompositionColMaj(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr, Tcl_Obj **rdiag);
OMBRIX_API int QRDecompositionColMajC(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr, Tcl_Obj **rdiag);
OMBRIX_API int QRsolveColMaj(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs);
OMBRIX_API int QRsolveColMajC(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs);

#ifdef __cplusplus
}
#endif

#endif /* OMBRIXAPI_H */
