// Shared set-up of the fuzz targets: one interpreter per process with the
// package initialised straight from the linked-in sources.
#ifndef OMBRIX_FUZZ_COMMON_H
#define OMBRIX_FUZZ_COMMON_H

#include <tcl.h>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int Ombrix_Init(Tcl_Interp *interp);

inline Tcl_Interp *fuzzInterp() {
    static Tcl_Interp *interp = [] {
        Tcl_FindExecutable(nullptr);
        Tcl_Interp *i = Tcl_CreateInterp();
        if (Ombrix_Init(i) != TCL_OK) abort();
        return i;
    }();
    return interp;
}

// A fresh string object holding the input bytes (NUL bytes kept).
inline Tcl_Obj *inputObj(const uint8_t *data, size_t size) {
    return Tcl_NewStringObj(reinterpret_cast<const char *>(data), (int) size);
}

// Evaluates a script; errors are expected and ignored, crashes are the finding.
inline void evalQuiet(Tcl_Interp *interp, const std::string &script) {
    Tcl_EvalEx(interp, script.c_str(), (int) script.size(), TCL_EVAL_GLOBAL);
    Tcl_ResetResult(interp);
}

#endif
