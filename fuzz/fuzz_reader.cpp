// Any byte string through the array reader.  A value that reads must print,
// and its printed text must read again as an array of the same element type
// with the same elements, bit for bit, in the same order (the shape may lose
// trailing axes of length 1; NaNs compare as NaNs).
#include "fuzz_common.h"
#include "ombrixapi.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

long long count(const NumArrayInfo *info) {
    long long n = 1;
    for (int k = 0; k < info->nDim; k++) n *= info->dims[k];
    return n;
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameElement(int type, const void *a, const void *b) {
    switch (type) {
    case NumArray_Int:
        return *static_cast<const NaWideInt *>(a) == *static_cast<const NaWideInt *>(b);
    case NumArray_Float64:
        return same(*static_cast<const double *>(a), *static_cast<const double *>(b));
    default: {
        const NumArray_Complex *x = static_cast<const NumArray_Complex *>(a);
        const NumArray_Complex *y = static_cast<const NumArray_Complex *>(b);
        return same(x->re, y->re) && same(x->im, y->im);
    }
    }
}

void compare(Tcl_Obj *original, Tcl_Obj *back) {
    NumArrayInfo *a = NumArrayGetInfoFromObj(nullptr, original);
    NumArrayInfo *b = NumArrayGetInfoFromObj(nullptr, back);
    if (count(a) == 0) {
        // Without elements the text is empty: the int array of dims {0}.
        if (b->type != NumArray_Int || count(b) != 0) abort();
        return;
    }
    if (count(a) != count(b) || a->type != b->type) abort();
    NumArrayIterator ia, ib;
    NumArrayIteratorInit(a, NumArrayGetSharedBufferFromObj(nullptr, original), &ia);
    NumArrayIteratorInit(b, NumArrayGetSharedBufferFromObj(nullptr, back), &ib);
    void *p = NumArrayIteratorReset(&ia);
    void *q = NumArrayIteratorReset(&ib);
    for (; p && q; p = NumArrayIteratorAdvance(&ia), q = NumArrayIteratorAdvance(&ib)) {
        if (!sameElement(a->type, p, q)) abort();
    }
    if (p || q) abort();
    NumArrayIteratorFree(&ia);
    NumArrayIteratorFree(&ib);
}

void readBack(Tcl_Interp *interp, const uint8_t *data, size_t size) {
    Tcl_Obj *obj = inputObj(data, size);
    Tcl_IncrRefCount(obj);
    if (Tcl_ConvertToType(interp, obj, &NumArrayTclType) == TCL_OK) {
        Tcl_Obj *dup = Tcl_DuplicateObj(obj);
        Tcl_IncrRefCount(dup);
        Tcl_InvalidateStringRep(dup);
        Tcl_Obj *text = Tcl_NewStringObj(Tcl_GetString(dup), -1);
        Tcl_IncrRefCount(text);
        if (Tcl_ConvertToType(interp, text, &NumArrayTclType) != TCL_OK) abort();
        compare(dup, text);
        Tcl_DecrRefCount(text);
        Tcl_DecrRefCount(dup);
    }
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(obj);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Tcl_Interp *interp = fuzzInterp();
    leakwatch::check([&] { readBack(interp, data, size); });
    return 0;
}
