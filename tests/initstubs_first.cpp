// A client that asks for the array interface before any interpreter of its
// process has loaded the package gets a null version, not a crash; once the
// package is loaded, the same call binds the interface.
#include "ombrixapi.h"

#include <cstdio>
#include <cstring>
#include <string>

int main() {
    int failures = 0;
    const char *early = Ombrix_InitStubs(nullptr, "0.1", 0);
    if (early != nullptr) {
        std::printf("FAIL: Ombrix_InitStubs before loading gave \"%s\"\n", early);
        failures++;
    }
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *interp = Tcl_CreateInterp();
    std::string script = std::string("load ") + OMBRIX_LIBRARY + " Ombrix";
    if (Tcl_Eval(interp, script.c_str()) != TCL_OK) {
        std::printf("FAIL: load: %s\n", Tcl_GetStringResult(interp));
        return 1;
    }
    const char *late = Ombrix_InitStubs(interp, "0.1", 0);
    if (late == nullptr || std::strcmp(late, OMBRIX_VERSION) != 0) {
        std::printf("FAIL: Ombrix_InitStubs after loading gave %s, not %s\n", late ? late : "null",
                    OMBRIX_VERSION);
        failures++;
    }
    Tcl_DeleteInterp(interp);
    std::printf("%d passed, %d failed\n", 2 - failures, failures);
    return failures != 0;
}
