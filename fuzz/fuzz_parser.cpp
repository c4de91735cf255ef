// The vector-math parser on any text: parset either gives a tree or an error,
// and errpos answers afterwards.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Tcl_Interp *interp = fuzzInterp();
    static Tcl_Obj *parser = [&] {
        evalQuiet(interp, "package require ombrix::vmparse");
        if (Tcl_Eval(interp, "ombrix::VMParser fuzzparser") != TCL_OK) abort();
        Tcl_Obj *p = Tcl_NewStringObj("fuzzparser", -1);
        Tcl_IncrRefCount(p);
        return p;
    }();
    Tcl_Obj *words[3] = {parser, Tcl_NewStringObj("parset", -1), inputObj(data, size)};
    for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
    Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(interp);
    Tcl_Obj *errpos[2] = {parser, Tcl_NewStringObj("errpos", -1)};
    Tcl_IncrRefCount(errpos[1]);
    Tcl_EvalObjv(interp, 2, errpos, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(errpos[1]);
    for (int k = 1; k < 3; k++) Tcl_DecrRefCount(words[k]);
    Tcl_DecrRefCount(words[0]);
    return 0;
}
