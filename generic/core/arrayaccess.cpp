/*
 * arrayaccess.cpp --
 *
 *	Access to array values, conversion to a wider element type, copying
 *	between views of any layout, copy on write, filling a view with one
 *	value and reading scalars.
 *
 *	Values are widened, never narrowed: int -> double by value, int or
 *	double -> complex with imaginary part 0.0.
 */

#include "core/elemtypes.h"
#include "core/ombrixInt.h"

#include <cstring>
#include <type_traits>

using namespace ombrix;

namespace {

const char CANNOT_DOWNCAST[] = "Cannot downcast numeric array to requested type";
const char UNKNOWN_CONVERSION[] = "Unknown data type conversion";
const char CANNOT_COPY[] = "Can't copy data";
const char EXPECTED_SCALAR[] = "Expected scalar value";
const char UNKNOWN_TYPE[] = "Unknown data type in array";

int convertArray(Tcl_Interp *interp, Tcl_Obj *obj) {
    return Tcl_ConvertToType(interp, obj, OmbrixNumArrayObjType) != TCL_OK;
}

inline bool isArray(Tcl_Obj *obj) {
    return hasType(obj, OmbrixNumArrayObjType);
}

/* --- Row copy ------------------------------------------------------------- */

/*
 * Copies every row of the source iterator into the matching row of the
 * destination; the row length is the source's and the walk ends with the
 * destination's last row.  Both iterators must be unfinished.
 */
template <class D, class S> void copyRows(NumArrayIterator &src, NumArrayIterator &dst) {
    const int n = NumArrayIteratorRowLength(&src);
    const ptrdiff_t sp = NumArrayIteratorRowPitchTyped(&src);
    const ptrdiff_t dp = NumArrayIteratorRowPitchTyped(&dst);
    do {
	const S *s = reinterpret_cast<const S *>(src.cur);
	D *d = reinterpret_cast<D *>(dst.cur);
	if (sp == 1 && dp == 1) {
	    if constexpr (std::is_same<D, S>::value) {
		std::memmove(d, s, (size_t) n * sizeof(S));
	    } else {
		for (int i = 0; i < n; i++) d[i] = widen<D>(s[i]);
	    }
	} else {
	    for (int i = 0; i < n; i++) d[i * dp] = widen<D>(s[i * sp]);
	}
	NumArrayIteratorAdvanceRow(&src);
    } while (NumArrayIteratorAdvanceRow(&dst) != nullptr);
}

typedef void (*RowCopyFn)(NumArrayIterator &, NumArrayIterator &);

/* One row copy per (destination type, source type); none for a narrowing pair. */
struct RowCopies {
    typedef RowCopyFn Routine;
    template <class D, class S> static constexpr bool defined = widens<D, S>;
    template <class D, class S> static constexpr Routine loop = copyRows<D, S>;
    template <class D, class S> static constexpr Routine stub = nullptr;
};

constexpr PairTable<RowCopyFn> rowCopyTable = pairTable<RowCopies>();

RowCopyFn rowCopyFor(int dstType, int srcType) {
    if (!isElemType(dstType) || !isElemType(srcType)) return nullptr;
    return rowCopyTable[pairSlot(dstType, srcType)];
}

/* --- Fill ----------------------------------------------------------------- */

template <class T> void fillRows(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, T v) {
    NumArrayIterator it;
    NumArrayIteratorInit(info, sharedbuf, &it);
    IteratorGuard guard(it);
    if (NumArrayIteratorFinished(&it)) return;
    const int n = NumArrayIteratorRowLength(&it);
    const ptrdiff_t p = NumArrayIteratorRowPitchTyped(&it);
    do {
	T *d = reinterpret_cast<T *>(it.cur);
	if (p == 1) {
	    for (int i = 0; i < n; i++) d[i] = v;
	} else {
	    for (int i = 0; i < n; i++) d[i * p] = v;
	}
    } while (NumArrayIteratorAdvanceRow(&it) != nullptr);
}

/* Releases the old representation's parts and installs new ones, string kept. */
void replaceRep(Tcl_Obj *obj, NumArraySharedBuffer *buf, NumArrayInfo *info) {
    NumArraySharedBuffer *oldBuf = objBuffer(obj);
    NumArrayInfo *oldInfo = objInfo(obj);
    NumArraySharedBufferIncrRefcount(buf);
    obj->internalRep.twoPtrValue.ptr1 = buf;
    obj->internalRep.twoPtrValue.ptr2 = info;
    NumArraySharedBufferDecrRefcount(oldBuf);
    DeleteNumArrayInfo(oldInfo);
}

} // namespace

/* --- Access --------------------------------------------------------------- */

int ombrix::convertOperand(Tcl_Interp *interp, Tcl_Obj *obj) {
    if (Tcl_ConvertToType(interp, obj, &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    if (!isElemType(objInfo(obj)->type)) return fail(interp, UNKNOWN_TYPE);
    return TCL_OK;
}

extern "C" NumArrayInfo *NumArrayGetInfoFromObj(Tcl_Interp *interp, Tcl_Obj *naObj) {
    if (convertArray(interp, naObj)) return nullptr;
    return objInfo(naObj);
}

extern "C" NumArraySharedBuffer *NumArrayGetSharedBufferFromObj(Tcl_Interp *interp, Tcl_Obj *naObj) {
    if (convertArray(interp, naObj)) return nullptr;
    return objBuffer(naObj);
}

extern "C" void *NumArrayGetPtrFromObj(Tcl_Interp *interp, Tcl_Obj *naObj) {
    if (convertArray(interp, naObj)) return nullptr;
    return static_cast<char *>(objBuffer(naObj)->data) + objInfo(naObj)->offset;
}

/* --- Copy and conversion -------------------------------------------------- */

extern "C" int NumArrayCopy(NumArrayInfo *srcinfo, NumArraySharedBuffer *srcbuf,
			    NumArrayInfo *destinfo, NumArraySharedBuffer *destbuf) {
    RowCopyFn copy = rowCopyFor(destinfo->type, srcinfo->type);
    if (copy == nullptr) return 1;

    /*
     * Two dense row-major views of one type are one block of memory each;
     * the caller guarantees that they hold the same elements.
     */
    const int srcCount = srcinfo->type == destinfo->type ? denseLength(srcinfo) : -1;
    if (srcCount >= 0 && denseLength(destinfo) == srcCount) {
	if (srcCount > 0) {
	    const char *s = static_cast<const char *>(srcbuf->data) + srcinfo->offset;
	    char *d = static_cast<char *>(destbuf->data) + destinfo->offset;
	    const size_t bytes = (size_t) srcCount * NumArrayType_SizeOf(srcinfo->type);
	    if (srcbuf == destbuf) std::memmove(d, s, bytes);
	    else std::memcpy(d, s, bytes);
	}
	return 0;
    }

    NumArrayIterator src, dst;
    NumArrayIteratorInit(srcinfo, srcbuf, &src);
    IteratorGuard srcGuard(src);
    NumArrayIteratorInit(destinfo, destbuf, &dst);
    IteratorGuard dstGuard(dst);
    /* A view without elements is a single row of length 0. */
    if (NumArrayIteratorFinished(&src) || NumArrayIteratorFinished(&dst)) return 0;
    copy(src, dst);
    return 0;
}

extern "C" int NumArrayConvertToType(Tcl_Interp *interp, Tcl_Obj *naObj, int type, Tcl_Obj **dest) {
    if (convertArray(interp, naObj)) return 1;
    NumArrayInfo *info = objInfo(naObj);
    if (type < info->type) {
	setStatic(interp, CANNOT_DOWNCAST);
	return 1;
    }
    if (type == info->type) return 0;

    const bool knownTarget = type == NumArray_Float64 || type == NumArray_Complex128;
    /* A wider element can push the byte size past the 32-bit limit. */
    if (knownTarget && checkArraySize(interp, info->nDim, info->dims, type)) return 1;
    InfoGuard converted(CreateNumArrayInfo(info->nDim, info->dims, type));
    NumArraySharedBuffer *buf = attemptSharedBuffer(interp, converted->bufsize);
    if (buf == nullptr) return 1;
    if (!knownTarget || NumArrayCopy(info, objBuffer(naObj), converted.get(), buf) != 0) {
	NumArraySharedBufferDecrRefcount(buf);
	setStatic(interp, UNKNOWN_CONVERSION);
	return 1;
    }
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, converted.release());
    *dest = obj;
    return 0;
}

extern "C" int NumArrayObjCopy(Tcl_Interp *interp, Tcl_Obj *srcObj, Tcl_Obj *destObj) {
    if (convertArray(interp, srcObj)) return 1;
    if (convertArray(interp, destObj)) return 1;
    if (NumArrayCopy(objInfo(srcObj), objBuffer(srcObj), objInfo(destObj), objBuffer(destObj))) {
	setStatic(interp, CANNOT_COPY);
	return 1;
    }
    return 0;
}

/* --- Copy on write -------------------------------------------------------- */

namespace {

/*
 * Gives an array value a private dense copy of its elements.  With attempt
 * set, memory that is not there fails with the message in interp (when
 * given); otherwise the allocation ends the process as Tcl_Alloc does.  On
 * failure the value is left as it was.
 */
int unshare(Tcl_Interp *interp, Tcl_Obj *naObj, bool attempt) {
    NumArrayInfo *info = objInfo(naObj);
    /* Views made by the commands pass; one a client built may not. */
    if (attempt && checkArraySize(interp, info->nDim, info->dims, info->type)) return 1;
    InfoGuard dense(CreateNumArrayInfo(info->nDim, info->dims, info->type));
    NumArraySharedBuffer *buf = attempt ? attemptSharedBuffer(interp, (unsigned int) dense->bufsize)
					: NumArrayNewSharedBuffer(dense->bufsize);
    if (buf == nullptr) return 1;
    if (NumArrayCopy(info, objBuffer(naObj), dense.get(), buf) != 0) {
	/* Only an invalid type code gets here. */
	NumArraySharedBufferDecrRefcount(buf);
	setStatic(interp, UNKNOWN_TYPE);
	return 1;
    }
    /* The elements are unchanged, so the string representation stays valid. */
    replaceRep(naObj, buf, dense.release());
    return 0;
}

} // namespace

extern "C" void NumArrayUnshareBuffer(Tcl_Obj *naObj) {
    if (isArray(naObj)) unshare(nullptr, naObj, false);
}

extern "C" void NumArrayEnsureWriteable(Tcl_Obj *naObj) {
    if (isArray(naObj) && NumArrayIsShared(objBuffer(naObj))) NumArrayUnshareBuffer(naObj);
}

extern "C" void NumArrayEnsureContiguous(Tcl_Obj *naObj) {
    if (isArray(naObj) && !objInfo(naObj)->canonical) NumArrayUnshareBuffer(naObj);
}

int ombrix::attemptUnshareBuffer(Tcl_Interp *interp, Tcl_Obj *naObj) {
    return isArray(naObj) ? unshare(interp, naObj, true) : 0;
}

int ombrix::attemptEnsureWriteable(Tcl_Interp *interp, Tcl_Obj *naObj) {
    if (isArray(naObj) && NumArrayIsShared(objBuffer(naObj))) return unshare(interp, naObj, true);
    return 0;
}

int ombrix::attemptEnsureContiguous(Tcl_Interp *interp, Tcl_Obj *naObj) {
    if (isArray(naObj) && !objInfo(naObj)->canonical) return unshare(interp, naObj, true);
    return 0;
}

/* --- Values --------------------------------------------------------------- */

extern "C" int NumArraySetValue(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
				NumArrayValue value) {
    if (value.type > info->type) return 1;
    switch (info->type) {
    case NumArray_Int:
	if (value.type != NumArray_Int) return 1;
	fillRows<NaWideInt>(info, sharedbuf, value.value.Int);
	return 0;
    case NumArray_Float64:
	if (value.type == NumArray_Int) {
	    fillRows<double>(info, sharedbuf, widen<double>(value.value.Int));
	} else if (value.type == NumArray_Float64) {
	    fillRows<double>(info, sharedbuf, value.value.Double);
	} else {
	    return 1;
	}
	return 0;
    case NumArray_Complex128: {
	NumArray_Complex c;
	if (value.type == NumArray_Int) {
	    c = widen<NumArray_Complex>(value.value.Int);
	} else if (value.type == NumArray_Float64) {
	    c = widen<NumArray_Complex>(value.value.Double);
	} else if (value.type == NumArray_Complex128) {
	    c = value.value.Complex;
	} else {
	    return 1;
	}
	fillRows<NumArray_Complex>(info, sharedbuf, c);
	return 0;
    }
    default:
	return 1;
    }
}

extern "C" int NumArrayGetScalarValueFromObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayValue *value) {
    if (convertArray(interp, naObj)) return 1;
    NumArrayInfo *info = objInfo(naObj);
    if (info->nDim != 1 || info->dims[0] != 1) {
	setStatic(interp, EXPECTED_SCALAR);
	return 1;
    }
    const char *p = static_cast<const char *>(objBuffer(naObj)->data) + info->offset;
    value->type = info->type;
    switch (info->type) {
    case NumArray_Int:
	std::memcpy(&value->value.Int, p, sizeof(NaWideInt));
	return 0;
    case NumArray_Float64:
	std::memcpy(&value->value.Double, p, sizeof(double));
	return 0;
    case NumArray_Complex128:
	std::memcpy(&value->value.Complex, p, sizeof(NumArray_Complex));
	return 0;
    default:
	setStatic(interp, UNKNOWN_TYPE);
	return 1;
    }
}
