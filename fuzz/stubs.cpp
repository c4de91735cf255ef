// Weak stand-ins for every command procedure and the parser's start-up, so
// that a fuzz build links from any subset of the package sources (a family
// still being written can be left out with OMBRIX_FUZZ_SOURCES).  The real
// definition, when its source is built, takes precedence at link time.
#include "commands.h"

namespace {

int notBuilt(Tcl_Interp *interp) {
    Tcl_SetResult(interp, (char *) "command not built into this fuzz target", TCL_STATIC);
    return TCL_ERROR;
}

} // namespace

#define FUZZ_STUB(sub, proc, name) \
    __attribute__((weak)) OMBRIX_CMD(proc) { (void) clientData; (void) objc; (void) objv; return notBuilt(interp); }
OMBRIX_COMMANDS(FUZZ_STUB, OMBRIX_NO_ALIAS)

__attribute__((weak)) int Vmparser_Init(Tcl_Interp *) { return 0; }
