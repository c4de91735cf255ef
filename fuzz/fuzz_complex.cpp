// The complex parser on any text; what parses must print and parse back to
// the same parts, bit for bit (NaN parts compared as NaN).
#include "fuzz_common.h"
#include "ombrixapi.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

static bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

static void parseBack(Tcl_Interp *interp, const uint8_t *data, size_t size) {
    std::string s(reinterpret_cast<const char *>(data), size);
    NumArray_Complex z, w;
    if (NumArray_ParseComplex(interp, s.c_str(), &z) == 0) {
        char buf[64];
        NumArray_PrintComplex(z, buf);
        if (NumArray_ParseComplex(nullptr, buf, &w) != 0) abort();
        if (!same(z.re, w.re) || !same(z.im, w.im)) abort();
    }
    Tcl_ResetResult(interp);

    // The same text as a value of the complex type: duplicate, print, read.
    Tcl_Obj *obj = inputObj(data, size);
    Tcl_IncrRefCount(obj);
    if (NumArray_GetComplexFromObj(interp, obj, &z) == 0) {
        Tcl_Obj *dup = Tcl_DuplicateObj(obj);
        Tcl_IncrRefCount(dup);
        Tcl_InvalidateStringRep(dup);
        Tcl_Obj *text = Tcl_NewStringObj(Tcl_GetString(dup), -1);
        Tcl_IncrRefCount(text);
        if (NumArray_GetComplexFromObj(nullptr, text, &w) != 0) abort();
        if (!same(z.re, w.re) || !same(z.im, w.im)) abort();
        Tcl_DecrRefCount(text);
        Tcl_DecrRefCount(dup);
    }
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(obj);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Tcl_Interp *interp = fuzzInterp();
    leakwatch::check([&] { parseBack(interp, data, size); });
    return 0;
}
