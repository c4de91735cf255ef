/*
 * iterator.cpp --
 *
 *	Iterators over array views and the direct-addressing index helper.
 *
 *	An iterator keeps one level per axis whose length is not 1, level 0
 *	being the fastest, followed by a terminator level {1, 0, 1}.  Dropping
 *	the axes of length 1 gives two views whose shapes agree once those
 *	lengths are removed the same levels, so they can be walked in lockstep.
 *
 *	Row walk contract: cur is the first element of the current row; the
 *	caller reads RowLength elements at cur + i * RowPitch itself and then
 *	calls AdvanceRow, which returns the next row's start or null.  A view
 *	without elements is one row of length 0 and starts finished.
 */

#include "core/ombrixInt.h"

#include <cstdio>

using namespace ombrix;

namespace {

inline void setLevel(NumArrayIteratorLevel &l, int counter, int pitch, int dim) {
    l.counter = counter;
    l.pitch = pitch;
    l.dim = dim;
}

inline bool hasNoElements(const NumArrayInfo *info) {
    for (int k = 0; k < info->nDim; k++) {
	if (info->dims[k] == 0) return true;
    }
    return false;
}

/*
 * The common part of both walk orders.  rowMajor takes the axes from the
 * last to the first (last index fastest), otherwise from the first to the
 * last.
 */
void initIterator(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, NumArrayIterator *it,
		  bool rowMajor) {
    const int nDim = info->nDim;
    it->finished = 0;
    it->type = info->type;
    it->levels = naAllocArray<NumArrayIteratorLevel>(nDim + 1);
    char *data = sharedbuf ? static_cast<char *>(sharedbuf->data) : nullptr;
    it->base = it->cur = data ? data + info->offset : nullptr;

    NumArrayIteratorLevel *levels = it->levels;
    if (hasNoElements(info)) {
	setLevel(levels[0], 0, 0, 0);
	setLevel(levels[1], 1, 0, 1);
	it->nLevels = 1;
	it->finished = 1;
	return;
    }

    int n = 0;
    for (int i = 0; i < nDim; i++) {
	const int k = rowMajor ? nDim - 1 - i : i;
	const int d = info->dims[k];
	if (d != 1) setLevel(levels[n++], d, info->pitches[k], d);
    }
    if (n == 0) {
	/* All lengths are 1: one row of one element. */
	setLevel(levels[0], 1, 0, 1);
	n = 1;
    }
    it->nLevels = n;
    setLevel(levels[n], 1, 0, 1);
}

/*
 * Carries from level `from` upwards after level from-1 completed: rewinds
 * the completed levels and steps the first one that still has elements.
 */
inline char *carry(NumArrayIterator *it, int from) {
    NumArrayIteratorLevel *levels = it->levels;
    const int nLevels = it->nLevels;
    char *cur = it->cur;
    for (int j = from; j < nLevels; j++) {
	NumArrayIteratorLevel &done = levels[j - 1];
	done.counter = done.dim;
	cur -= mul32(done.dim - 1, done.pitch);
	NumArrayIteratorLevel &l = levels[j];
	if (--l.counter != 0) {
	    cur += l.pitch;
	    it->cur = cur;
	    return cur;
	}
    }
    it->cur = cur;
    it->finished = 1;
    return nullptr;
}

int convertArray(Tcl_Interp *interp, Tcl_Obj *obj) {
    return Tcl_ConvertToType(interp, obj, OmbrixNumArrayObjType) != TCL_OK;
}

} // namespace

extern "C" void NumArrayIteratorInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
				     NumArrayIterator *it) {
    initIterator(info, sharedbuf, it, true);
}

extern "C" void NumArrayIteratorInitColMaj(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
					   NumArrayIterator *it) {
    initIterator(info, sharedbuf, it, false);
}

extern "C" int NumArrayIteratorInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIterator *it) {
    if (convertArray(interp, naObj)) {
	/* A failed set-up is still safe to free. */
	it->cur = it->base = nullptr;
	it->levels = nullptr;
	it->nLevels = 0;
	it->finished = 1;
	it->type = -1;
	return 1;
    }
    NumArrayIteratorInit(objInfo(naObj), objBuffer(naObj), it);
    return 0;
}

extern "C" void NumArrayIteratorFree(NumArrayIterator *it) {
    if (it->levels) naFree(it->levels);
    it->levels = nullptr;
}

extern "C" void *NumArrayIteratorReset(NumArrayIterator *it) {
    if (it->levels == nullptr || it->levels[0].dim == 0) {
	/* Without elements the walk stays finished. */
	return nullptr;
    }
    for (int j = 0; j < it->nLevels; j++) it->levels[j].counter = it->levels[j].dim;
    it->finished = 0;
    it->cur = it->base;
    return it->cur;
}

extern "C" void *NumArrayIteratorAdvance(NumArrayIterator *it) {
    if (it->finished) return nullptr;
    NumArrayIteratorLevel &l0 = it->levels[0];
    if (--l0.counter != 0) {
	it->cur += l0.pitch;
	return it->cur;
    }
    if (it->nLevels == 1) {
	it->finished = 1;
	return nullptr;
    }
    return carry(it, 1);
}

extern "C" int NumArrayIteratorFinished(NumArrayIterator *it) {
    return it->finished;
}

extern "C" void *NumArrayIteratorAdvanceRow(NumArrayIterator *it) {
    if (it->finished) return nullptr;
    /*
     * With one level the view is a single row; finishing here without
     * counting down the terminator keeps it at {1, 0, 1}.
     */
    if (it->nLevels <= 1) {
	it->finished = 1;
	return nullptr;
    }
    NumArrayIteratorLevel &l1 = it->levels[1];
    if (--l1.counter != 0) {
	it->cur += l1.pitch;
	return it->cur;
    }
    if (it->nLevels == 2) {
	it->finished = 1;
	return nullptr;
    }
    return carry(it, 2);
}

extern "C" int NumArrayIteratorRowLength(NumArrayIterator *it) {
    return it->levels[0].dim;
}

extern "C" int NumArrayIteratorRowPitch(NumArrayIterator *it) {
    return it->levels[0].pitch;
}

extern "C" int NumArrayIteratorRowPitchTyped(NumArrayIterator *it) {
    return it->levels[0].pitch / NumArrayType_SizeOf(it->type);
}

extern "C" void *NumArrayIteratorDeRefPtr(NumArrayIterator *it) {
    return it->cur;
}

extern "C" NaWideInt NumArrayIteratorDeRefInt(NumArrayIterator *it) {
    return *reinterpret_cast<NaWideInt *>(it->cur);
}

extern "C" double NumArrayIteratorDeRefDouble(NumArrayIterator *it) {
    return *reinterpret_cast<double *>(it->cur);
}

extern "C" NumArray_Complex NumArrayIteratorDeRefComplex(NumArrayIterator *it) {
    return *reinterpret_cast<NumArray_Complex *>(it->cur);
}

extern "C" NumArrayValue NumArrayIteratorDeRefValue(NumArrayIterator *it) {
    NumArrayValue v;
    v.type = it->type;
    switch (it->type) {
    case NumArray_Int:
	v.value.Int = NumArrayIteratorDeRefInt(it);
	break;
    case NumArray_Float64:
	v.value.Double = NumArrayIteratorDeRefDouble(it);
	break;
    case NumArray_Complex128:
	v.value.Complex = NumArrayIteratorDeRefComplex(it);
	break;
    default:
	printf("Unknown data type in array %d", it->type);
	v.type = -1;
	v.value.Complex.re = v.value.Complex.im = 0.0;
	break;
    }
    return v;
}

/* --- Direct addressing ---------------------------------------------------- */

extern "C" void NumArrayIndexInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
				  NumArrayIndex *ind) {
    for (int k = 0; k < 3; k++) ind->pitches[k] = k < info->nDim ? info->pitches[k] : 0;
    ind->base = static_cast<char *>(sharedbuf->data) + info->offset;
}

extern "C" int NumArrayIndexInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIndex *ind) {
    if (convertArray(interp, naObj)) return 1;
    NumArrayIndexInit(objInfo(naObj), objBuffer(naObj), ind);
    return 0;
}

extern "C" void *NumArrayIndex1DGetPtr(NumArrayIndex *ind, int i) {
    return ind->base + mul32(i, ind->pitches[0]);
}

extern "C" void *NumArrayIndex2DGetPtr(NumArrayIndex *ind, int i, int j) {
    return ind->base + (int) ((unsigned int) mul32(i, ind->pitches[0])
			      + (unsigned int) mul32(j, ind->pitches[1]));
}

extern "C" void *NumArrayIndex3DGetPtr(NumArrayIndex *ind, int i, int j, int k) {
    return ind->base + (int) ((unsigned int) mul32(i, ind->pitches[0])
			      + (unsigned int) mul32(j, ind->pitches[1])
			      + (unsigned int) mul32(k, ind->pitches[2]));
}
