// The complex parser on any text; what parses must print and parse back to
// the same parts (NaN parts compared as NaN).
#include "fuzz_common.h"
#include "ombrixapi.h"

#include <cmath>
#include <cstdlib>
#include <string>

static bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Tcl_Interp *interp = fuzzInterp();
    std::string s(reinterpret_cast<const char *>(data), size);
    NumArray_Complex z, w;
    if (NumArray_ParseComplex(interp, s.c_str(), &z) == 0) {
        char buf[64];
        NumArray_PrintComplex(z, buf);
        if (NumArray_ParseComplex(nullptr, buf, &w) != 0) abort();
        if (!same(z.re, w.re) || !same(z.im, w.im)) abort();
    }
    Tcl_ResetResult(interp);
    return 0;
}
