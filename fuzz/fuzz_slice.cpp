// Slice lists against a few fixed arrays: the first input byte picks the
// array, the rest is one slice list, or two separated by a newline (the
// second applied to the view the first made, so that negative pitches and
// offsets compose).  A view that is made must stay inside its buffer and
// print.
#include "fuzz_common.h"
#include "ombrixapi.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char *const ARRAYS[] = {
    "1 2 3 4 5",
    "{1 2 3 4} {5 6 7 8} {9 10 11 12}",
    "{{1 2} {3 4}} {{5 6} {7 8}}",
    "7",
    "",
    "{1.5 2.5 3.5}",
    "{1+1i 2} {3 4-1i}",
};

void checkInside(NumArrayInfo *view, NumArraySharedBuffer *buf, int bufsize) {
    NumArrayIterator it;
    NumArrayIteratorInit(view, buf, &it);
    const char *lo = static_cast<const char *>(buf->data);
    const char *hi = lo + bufsize;
    int elsize = NumArrayType_SizeOf(view->type);
    for (char *p = static_cast<char *>(NumArrayIteratorReset(&it)); p && !NumArrayIteratorFinished(&it);
         p = static_cast<char *>(NumArrayIteratorAdvance(&it))) {
        if (p < lo || p + elsize > hi) abort();
    }
    NumArrayIteratorFree(&it);
}

/* Slices (info, buf) by the text; the view is returned or null. */
NumArrayInfo *sliceBy(Tcl_Interp *interp, NumArrayInfo *info, NumArraySharedBuffer *buf,
                      const std::string &text) {
    Tcl_Obj *slice = Tcl_NewStringObj(text.data(), (int) text.size());
    Tcl_IncrRefCount(slice);
    NumArrayInfo *view = nullptr;
    if (NumArrayInfoSlice(interp, info, slice, &view) != 0) view = nullptr;
    Tcl_DecrRefCount(slice);
    if (view) checkInside(view, buf, info->bufsize);
    return view;
}

void sliceInput(Tcl_Interp *interp, const uint8_t *data, size_t size) {
    Tcl_Obj *arr = Tcl_NewStringObj(ARRAYS[data[0] % (sizeof ARRAYS / sizeof *ARRAYS)], -1);
    Tcl_IncrRefCount(arr);
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::string second;
    size_t nl = text.find('\n');
    bool twice = nl != std::string::npos;
    if (twice) {
        second = text.substr(nl + 1);
        text.resize(nl);
    }
    NumArrayInfo *info = NumArrayGetInfoFromObj(interp, arr);
    NumArraySharedBuffer *buf = NumArrayGetSharedBufferFromObj(interp, arr);
    NumArrayInfo *view = info ? sliceBy(interp, info, buf, text) : nullptr;
    if (view && twice) {
        NumArrayInfo *inner = sliceBy(interp, view, buf, second);
        if (inner) {
            DeleteNumArrayInfo(view);
            view = inner;
        }
    }
    if (view) {
        Tcl_Obj *v = Tcl_NewObj();
        Tcl_IncrRefCount(v);
        NumArraySetInternalRep(v, buf, view);
        Tcl_GetString(v);
        // A copy of the view is dense and holds the same text.
        Tcl_Obj *copy = Tcl_DuplicateObj(v);
        Tcl_IncrRefCount(copy);
        NumArrayUnshareBuffer(copy);
        Tcl_InvalidateStringRep(copy);
        if (strcmp(Tcl_GetString(copy), Tcl_GetString(v)) != 0) abort();
        Tcl_DecrRefCount(copy);
        Tcl_DecrRefCount(v);
    }
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(arr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    Tcl_Interp *interp = fuzzInterp();
    leakwatch::check([&] { sliceInput(interp, data, size); });
    return 0;
}
