// The vector-math parser on any text: a fresh parser object gives a tree
// from parset (a parse never fails; the empty text is refused), errpos
// answers afterwards, and once the object is destroyed nothing the parse
// made is left.
#include "fuzz_common.h"

namespace {

Tcl_Obj *call(Tcl_Interp *interp, Tcl_Obj *object, const char *method, Tcl_Obj *arg = nullptr) {
    Tcl_Obj *words[3] = {object, Tcl_NewStringObj(method, -1), arg};
    const int n = arg ? 3 : 2;
    for (int k = 0; k < n; k++) Tcl_IncrRefCount(words[k]);
    Tcl_Obj *result = nullptr;
    if (Tcl_EvalObjv(interp, n, words, TCL_EVAL_GLOBAL) == TCL_OK) {
        result = Tcl_GetObjResult(interp);
        Tcl_IncrRefCount(result);
    }
    Tcl_ResetResult(interp);
    for (int k = 0; k < n; k++) Tcl_DecrRefCount(words[k]);
    return result;
}

void parseInput(Tcl_Interp *interp, const uint8_t *data, size_t size) {
    if (Tcl_Eval(interp, "ombrix::VMParser") != TCL_OK) abort();
    Tcl_Obj *parser = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(parser);
    Tcl_ResetResult(interp);

    // A parse never fails; only the empty text is refused.
    Tcl_Obj *tree = call(interp, parser, "parset", inputObj(data, size));
    if ((tree == nullptr) != (size == 0)) abort();
    if (tree) {
        Tcl_GetString(tree);
        Tcl_DecrRefCount(tree);
    }
    Tcl_Obj *pos = call(interp, parser, "errpos");
    if (pos == nullptr) abort();
    Tcl_DecrRefCount(pos);
    Tcl_Obj *gone = call(interp, parser, "destroy");
    if (gone) Tcl_DecrRefCount(gone);
    Tcl_DecrRefCount(parser);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Tcl_Interp *interp = fuzzInterp();
    static bool loaded = [&] {
        if (Tcl_Eval(interp, "package require ombrix::vmparse") != TCL_OK) abort();
        Tcl_ResetResult(interp);
        return true;
    }();
    (void) loaded;
    leakwatch::check([&] { parseInput(interp, data, size); });
    return 0;
}
