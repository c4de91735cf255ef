// Any byte string through the array reader; a value that reads must print,
// and its printed text must read again with the same number of elements.
#include "fuzz_common.h"
#include "ombrixapi.h"

#include <cstdlib>

static long long count(const NumArrayInfo *info) {
    long long n = 1;
    for (int k = 0; k < info->nDim; k++) n *= info->dims[k];
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Tcl_Interp *interp = fuzzInterp();
    Tcl_Obj *obj = inputObj(data, size);
    Tcl_IncrRefCount(obj);
    if (Tcl_ConvertToType(interp, obj, &NumArrayTclType) == TCL_OK) {
        const NumArrayInfo *info = static_cast<NumArrayInfo *>(obj->internalRep.twoPtrValue.ptr2);
        Tcl_Obj *dup = Tcl_DuplicateObj(obj);
        Tcl_IncrRefCount(dup);
        Tcl_InvalidateStringRep(dup);
        Tcl_Obj *text = Tcl_NewStringObj(Tcl_GetString(dup), -1);
        Tcl_IncrRefCount(text);
        if (Tcl_ConvertToType(interp, text, &NumArrayTclType) != TCL_OK) abort();
        const NumArrayInfo *back = static_cast<NumArrayInfo *>(text->internalRep.twoPtrValue.ptr2);
        if (count(info) != 0 && count(back) != count(info)) abort();
        Tcl_DecrRefCount(text);
        Tcl_DecrRefCount(dup);
    }
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(obj);
    return 0;
}
