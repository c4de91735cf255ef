/*
 * ombrix.cpp --
 *
 *	Package start-up: the command table of the numarray ensemble, the init
 *	function that Tcl's load calls, and the initialiser of client
 *	extensions.
 */

#include "core/ombrixInt.h"
#include "commands.h"

#include <cstring>
#include <mutex>

/* Tcl types looked up at start-up for fast type tests; null when absent. */
const Tcl_ObjType *tclListType = nullptr;
// Stays null until the end of Ombrix_Init. myTcl_GetDoubleFromObj tests for that and then falls
// back on Tcl's own double reader.
const Tcl_ObjType *tclDoubleType = nullptr;
const Tcl_ObjType *tclIntType = nullptr;
// Tcl registers no such type where long is already 64 bits wide; hasType then matches nothing, and
// the integer type covers those values.
const Tcl_ObjType *tclWideIntType = nullptr;

// Ombrix_Init points this at the package's own type, while Ombrix_InitStubs finds it by name in
// Tcl's type registry.
const Tcl_ObjType *OmbrixNumArrayObjType = nullptr;

namespace ombrix { const Tcl_ObjType *tclBignumType = nullptr; }

namespace {

const char PACKAGE_NAME[] = "ombrix";
const char PACKAGE_VERSION[] = OMBRIX_VERSION;	/* from the build */
const char NAMESPACE_NAME[] = "::numarray";

// Maps a word typed after numarray to the procedure that runs it. Several rows may share a
// procedure, as "+" and ".+" do, and each still gets its own command.
struct CmdRow {
    const char *subcommand;
    Tcl_ObjCmdProc *proc;
    const char *cmdname;	/* null: the command carries the subcommand's name */
};

/*
 * Every command runs behind this guard, so that no C++ exception reaches
 * Tcl: a shortage of a command's scratch memory, or anything else thrown,
 * becomes the command's error.
 */
template <Tcl_ObjCmdProc *Proc>
int guarded(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return ombrix::guardedCommand(interp, [&] { return Proc(clientData, interp, objc, objv); });
}

/* One row per subcommand (commands.h); the null row ends the table. */
#define COMMAND_ROW(sub, proc, name) {sub, guarded<proc>, name},
#define ALIAS_ROW(sub, proc) {sub, guarded<proc>, nullptr},
const CmdRow implementationMap[] = {
    OMBRIX_COMMANDS(COMMAND_ROW, ALIAS_ROW)
    {nullptr, nullptr, nullptr}
};
#undef COMMAND_ROW
#undef ALIAS_ROW

/*
 * Tcl 8.6 keeps integers beyond the 64-bit range in a "bignum" type that it
 * does not register by name; an integer of 65 bits shows it.
 */
const Tcl_ObjType *lookUpBignumType() {
    Tcl_Obj *probe = Tcl_NewStringObj("18446744073709551616", -1);
    Tcl_IncrRefCount(probe);
    Tcl_WideInt w;
    Tcl_GetWideIntFromObj(nullptr, probe, &w);
    const Tcl_ObjType *type = probe->typePtr;
    Tcl_DecrRefCount(probe);
    return type != nullptr && std::strcmp(type->name, "bignum") == 0 ? type : nullptr;
}

/*
 * The type pointers are the process's, shared by the interpreters of every
 * thread: each is written once, by the first start-up (or client
 * initialiser) to get there, and every later one waits for that write
 * instead of repeating it while other threads read.
 */
std::once_flag arrayTypeOnce, tclTypesOnce;

void publishArrayType(const Tcl_ObjType *type) {
    std::call_once(arrayTypeOnce, [type] { OmbrixNumArrayObjType = type; });
}

void lookUpTclTypes() {
    std::call_once(tclTypesOnce, [] {
	tclListType = Tcl_GetObjType("list");
	tclDoubleType = Tcl_GetObjType("double");
	tclIntType = Tcl_GetObjType("int");
	tclWideIntType = Tcl_GetObjType("wideInt");
	ombrix::tclBignumType = lookUpBignumType();
    });
}

} // namespace

extern "C" int Ombrix_Init(Tcl_Interp *interp) {
    if (interp == nullptr) return TCL_ERROR;
    if (Tcl_InitStubs(interp, "8.5", 0) == nullptr) return TCL_ERROR;

    Tcl_PkgProvideEx(interp, PACKAGE_NAME, PACKAGE_VERSION, nullptr);

    publishArrayType(&NumArrayTclType);
    Tcl_RegisterObjType(&NumArrayTclType);

    Tcl_Namespace *ns = Tcl_CreateNamespace(interp, NAMESPACE_NAME, nullptr, nullptr);
    if (ns == nullptr) {
	ns = Tcl_FindNamespace(interp, NAMESPACE_NAME, nullptr, 0);
	if (ns == nullptr) Tcl_Panic("unable to create %s namespace!", NAMESPACE_NAME);
	Tcl_ResetResult(interp);
    }

    Tcl_Command ensemble = Tcl_CreateEnsemble(interp, NAMESPACE_NAME, ns, 0);
    Tcl_Obj *prefix = Tcl_NewStringObj("::numarray::", -1);
    Tcl_IncrRefCount(prefix);
    if (ensemble != nullptr) {
	Tcl_Obj *map = Tcl_NewDictObj();
	for (const CmdRow *row = implementationMap; row->subcommand != nullptr; row++) {
	    Tcl_Obj *key = Tcl_NewStringObj(row->subcommand, -1);
	    Tcl_Obj *target = Tcl_DuplicateObj(prefix);
	    Tcl_AppendToObj(target, row->cmdname ? row->cmdname : row->subcommand, -1);
	    if (row->proc != nullptr) {
		Tcl_CreateObjCommand(interp, Tcl_GetString(target), row->proc, nullptr, nullptr);
	    }
	    /* A map value is a command prefix, a list: ".\=" must stay one word. */
	    Tcl_DictObjPut(nullptr, map, key, Tcl_NewListObj(1, &target));
	}
	Tcl_SetEnsembleMappingDict(interp, ensemble, map);
    }
    Tcl_DecrRefCount(prefix);

    if (Complex_Init(interp) != 0) return TCL_ERROR;
    if (Vmparser_Init(interp) != 0) return TCL_ERROR;

    lookUpTclTypes();
    return TCL_OK;
}

extern "C" const char *Ombrix_InitStubs(Tcl_Interp *, const char *, int) {
    /* Before any start-up in this process there is no stub table to ask. */
    if (tclStubsPtr == nullptr) return nullptr;
    const Tcl_ObjType *type = Tcl_GetObjType("NumArray");
    if (type == nullptr) return nullptr;
    publishArrayType(type);
    return PACKAGE_VERSION;
}
