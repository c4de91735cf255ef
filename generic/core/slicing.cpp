/*
 * slicing.cpp --
 *
 *	Descriptor slicing: view descriptors over the same buffer that select
 *	an evenly spaced run of indices per axis, and the removal of axes of
 *	length 1.  No element is read or written here.
 */

#include "core/ombrixInt.h"

using namespace ombrix;

namespace {

const char DIMENSION_MISMATCH[] = "Dimension mismatch";
const char DIMENSION_MISMATCH_1AXIS[] = "Dimension mismatch.";
const char SLICE_TRIPLE[] = "Slice list must contain 3 indices (start, stop, increment)";
const char START_OUT_OF_BOUNDS[] = "Start index out of bounds";
const char STOP_OUT_OF_BOUNDS[] = "Stop index out of bounds";
const char ZERO_INCREMENT[] = "Zero increment in slice";

/* One axis of a slice, resolved and checked. */
struct AxisSlice {
    bool empty;		/* stop below start: nothing selected */
    int length;
    int first;		/* index of the first selected element */
    int step;
};

/*
 * Resolves start, stop and step against an axis of length d, with the
 * checks in their fixed order: start, stop, the empty test, then the step
 * (so an empty selection wins over a zero step).  Returns 1 with the
 * message set on failure.
 */
int resolveAxis(Tcl_Interp *interp, int d, int start, int stop, int step, AxisSlice &out) {
    if (start < 0) start += d;
    if (start < 0 || start >= d) {
	setStatic(interp, START_OUT_OF_BOUNDS);
	return 1;
    }
    if (stop < 0) stop += d;
    if (stop < 0 || stop >= d) {
	setStatic(interp, STOP_OUT_OF_BOUNDS);
	return 1;
    }
    if (stop < start) {
	out.empty = true;
	return 0;
    }
    if (step == 0) {
	setStatic(interp, ZERO_INCREMENT);
	return 1;
    }
    long long mag = step < 0 ? -(long long) step : step;
    out.empty = false;
    out.length = (int) ((stop - start) / mag + 1);
    out.first = step > 0 ? start : stop;
    out.step = step;
    return 0;
}

inline void applyAxis(NumArrayInfo *view, int axis, int pitch, const AxisSlice &s) {
    view->dims[axis] = s.length;
    view->offset = (int) ((unsigned int) view->offset + (unsigned int) mul32(s.first, pitch));
    view->pitches[axis] = mul32(pitch, s.step);
}

} // namespace

extern "C" void NumArrayStripSingletonDimensions(NumArrayInfo *info) {
    const int lastPitch = info->pitches[info->nDim - 1];
    int n = 0;
    for (int k = 0; k < info->nDim; k++) {
	if (info->dims[k] == 1) continue;
	info->dims[n] = info->dims[k];
	info->pitches[n] = info->pitches[k];
	n++;
    }
    if (n == 0) {
	/* Nothing but lengths of 1: a scalar with the pitch of the last axis. */
	info->dims[0] = 1;
	info->pitches[0] = lastPitch;
	n = 1;
    }
    info->nDim = n;
}

extern "C" int NumArrayInfoSlice(Tcl_Interp *interp, NumArrayInfo *info, Tcl_Obj *slicelist,
				 NumArrayInfo **out) {
    int nItems;
    Tcl_Obj **items;
    if (Tcl_ListObjGetElements(interp, slicelist, &nItems, &items) != TCL_OK) return 1;
    if (nItems != info->nDim) {
	setStatic(interp, DIMENSION_MISMATCH);
	return 1;
    }

    InfoGuard view(DupNumArrayInfo(info));
    view->canonical = 0;
    for (int i = 0; i < nItems; i++) {
	int nIdx;
	Tcl_Obj **idx;
	if (Tcl_ListObjGetElements(interp, items[i], &nIdx, &idx) != TCL_OK) return 1;
	if (nIdx != 3) {
	    setStatic(interp, SLICE_TRIPLE);
	    return 1;
	}
	int start, stop, step;
	if (getInt32(interp, idx[0], &start) != TCL_OK
	    || getInt32(interp, idx[1], &stop) != TCL_OK
	    || getInt32(interp, idx[2], &step) != TCL_OK) {
	    return 1;
	}
	AxisSlice s;
	if (resolveAxis(interp, info->dims[i], start, stop, step, s)) return 1;
	if (s.empty) {
	    /* An empty selection ends the work: later triples are not read. */
	    *out = CreateNumArrayInfo(1, nullptr, info->type);
	    return 0;
	}
	applyAxis(view.get(), i, info->pitches[i], s);
    }
    NumArrayStripSingletonDimensions(view.get());
    *out = view.release();
    return 0;
}

extern "C" int NumArrayInfoSlice1Axis(Tcl_Interp *interp, NumArrayInfo *info, int axis,
				      int start, int stop, int incr) {
    if (axis < 0 || axis >= info->nDim) {
	setStatic(interp, DIMENSION_MISMATCH_1AXIS);
	return 1;
    }
    AxisSlice s;
    if (resolveAxis(interp, info->dims[axis], start, stop, incr, s)) return 1;
    if (s.empty) {
	info->nDim = 1;
	info->dims[0] = 0;
	info->pitches[0] = NumArrayType_SizeOf(info->type);
	return 0;
    }
    applyAxis(info, axis, info->pitches[axis], s);
    return 0;
}
