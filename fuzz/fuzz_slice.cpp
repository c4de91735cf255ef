// Slice lists against a few fixed arrays: the first input byte picks the
// array, the rest is the slice list.  A view that is made must stay inside
// its buffer and print.
#include "fuzz_common.h"
#include "ombrixapi.h"

#include <cstdlib>

static const char *const ARRAYS[] = {
    "1 2 3 4 5",
    "{1 2 3 4} {5 6 7 8} {9 10 11 12}",
    "{{1 2} {3 4}} {{5 6} {7 8}}",
    "7",
    "",
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    Tcl_Interp *interp = fuzzInterp();
    Tcl_Obj *arr = Tcl_NewStringObj(ARRAYS[data[0] % (sizeof ARRAYS / sizeof *ARRAYS)], -1);
    Tcl_IncrRefCount(arr);
    Tcl_Obj *slice = inputObj(data + 1, size - 1);
    Tcl_IncrRefCount(slice);
    NumArrayInfo *info = NumArrayGetInfoFromObj(interp, arr);
    NumArraySharedBuffer *buf = NumArrayGetSharedBufferFromObj(interp, arr);
    NumArrayInfo *view = nullptr;
    if (info && NumArrayInfoSlice(interp, info, slice, &view) == 0) {
        // Every element of the view lies inside the buffer.
        NumArrayIterator it;
        NumArrayIteratorInit(view, buf, &it);
        const char *lo = static_cast<const char *>(buf->data);
        const char *hi = lo + info->bufsize;
        int elsize = NumArrayType_SizeOf(view->type);
        for (char *p = static_cast<char *>(NumArrayIteratorReset(&it)); p && !NumArrayIteratorFinished(&it);
             p = static_cast<char *>(NumArrayIteratorAdvance(&it))) {
            if (p < lo || p + elsize > hi) abort();
        }
        NumArrayIteratorFree(&it);
        Tcl_Obj *v = Tcl_NewObj();
        Tcl_IncrRefCount(v);
        NumArraySetInternalRep(v, buf, view);
        Tcl_GetString(v);
        Tcl_DecrRefCount(v);
    }
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(slice);
    Tcl_DecrRefCount(arr);
    return 0;
}
