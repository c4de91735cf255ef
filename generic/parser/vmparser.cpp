/*
 * vmparser.cpp --
 *
 *	The parser package "ombrix::vmparse": the class command
 *	ombrix::VMParser, which makes parser objects, and the object command
 *	with its methods destroy, parse, parset and errpos.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "parser/vmparser.h"

#include <cstdio>
#include <cstring>

namespace {

// Names the per-interpreter slot that holds the counter record, so each interpreter numbers its
// unnamed parsers independently.
const char ASSOC_KEY[] = "ombrix::vmparser";
const char MSG_NO_NAMESPACE[] = "Can't create or find namespace ombrix";
const char MSG_NO_CONSTRUCTOR[] = "Can't create constructor";
const char MSG_EMPTY_TEXT[] = "Invalid expression (empty string)";
const char MSG_BUSY[] = "parser is busy: a parse of it is running";

/* The unnamed objects made so far in one interpreter. */
struct parser_counter {
    // Raised before each use, so the first unnamed parser is VMParser1.
    int32_t counter;
    char name[32];		/* "VMParser" and any 32-bit number */
};

// Tcl calls this when the interpreter goes away or the slot is deleted, which ends the life of the
// counter record.
void PARSERgRelease(ClientData clientData, Tcl_Interp *) {
    naFree(clientData);
}

// Finds the interpreter's counter and creates it at 0 on first use. The interpreter owns the
// record, so callers must not free it.
parser_counter *parser_counter_of(Tcl_Interp *interp) {
    parser_counter *c = static_cast<parser_counter *>(Tcl_GetAssocData(interp, ASSOC_KEY, nullptr));
    if (c == nullptr) {
	c = static_cast<parser_counter *>(naAlloc(sizeof(parser_counter)));
	c->counter = 0;
	c->name[0] = '\0';
	Tcl_SetAssocData(interp, ASSOC_KEY, PARSERgRelease, c);
    }
    return c;
}

// Has the char pointer signature that Tcl_EventuallyFree expects, hence the cast back to the parse
// state.
void parser_free(char *block) {
    rde_param_del(reinterpret_cast<rde_param *>(block));
}

/*
 * The delete procedure of a parser object's command.  A parse of the object
 * holds the state (a channel's handler may delete the command meanwhile);
 * the state is then freed when that parse ends.
 */
void PARSERdeleteCmd(ClientData clientData) {
    // With no Tcl_Preserve outstanding this frees the state at once; during a parse it waits for
    // the Tcl_Release in parser_run.
    Tcl_EventuallyFree(clientData, parser_free);
}

/*
 * Runs one parse: reset, the grammar, the result.  A channel is held for the
 * parse, so that a handler closing it cannot pull it away underneath.
 */
int parser_run(rde_param *p, Tcl_Interp *interp, Tcl_Channel chan, const char *text, int len) {
    Tcl_Preserve(p);
    // A channel handler can call back into this same object. The flag makes parse and parset
    // refuse, since a nested run would reset the state the outer one is still using.
    p->busy = 1;
    // Registering with a null interpreter only adds a reference to the channel; the matching
    // unregister closes it if that was the last one.
    if (chan != nullptr) Tcl_RegisterChannel(nullptr, chan);
    rde_param_reset(p, chan);
    // A text goes whole into the token cache before the grammar starts, whereas a channel is
    // handed to the reset as the source to read from.
    if (text != nullptr) rde_tc_append(p->tc, text, len);
    StartSymbol(p);
    int code = COMPLETE(p, interp);
    if (chan != nullptr) Tcl_UnregisterChannel(nullptr, chan);
    // Must come before the release, which may free p when the command was deleted during the
    // parse.
    p->busy = 0;
    Tcl_Release(p);
    return code;
}

// The order must match enum Method, because the index found here is used as the case value. Tcl
// keeps a pointer to the table in the looked-up object, so the table must stay static.
const char *const methods[] = {"destroy", "parse", "parset", "errpos", nullptr};
enum Method { M_DESTROY, M_PARSE, M_PARSET, M_ERRPOS };

int parser_objcmd(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    rde_param *p = static_cast<rde_param *>(clientData);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, objc, objv, "option ?arg arg ...?");
	return TCL_ERROR;
    }
    int m = 0;
    // Flag 0 permits unique abbreviations: "d" selects destroy, while "pars" is ambiguous and
    // fails with Tcl's message.
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], methods, sizeof(char *), "option", 0, &m) != TCL_OK) {
	return TCL_ERROR;
    }
    switch (m) {
    case M_DESTROY:
	if (objc != 2) {
	    Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	    return TCL_ERROR;
	}
	/* Deleting the command runs PARSERdeleteCmd, which frees p. */
	Tcl_DeleteCommandFromToken(interp, p->cmd);
	// p may already be freed here, so nothing after the deletion may read it.
	return TCL_OK;
    case M_PARSE: {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "chan");
	    return TCL_ERROR;
	}
	int mode = 0;
	Tcl_Channel chan = Tcl_GetChannel(interp, Tcl_GetString(objv[2]), &mode);
	if (chan == nullptr) return TCL_ERROR;
	if (p->busy) {
	    Tcl_SetResult(interp, const_cast<char *>(MSG_BUSY), TCL_STATIC);
	    return TCL_ERROR;
	}
	return parser_run(p, interp, chan, nullptr, 0);
    }
    case M_PARSET: {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "text");
	    return TCL_ERROR;
	}
	int len = 0;
	const char *text = Tcl_GetStringFromObj(objv[2], &len);
	// The length is in bytes, and only a truly empty text is refused here; blanks go on to the
	// grammar.
	if (len <= 0) {
	    Tcl_SetResult(interp, const_cast<char *>(MSG_EMPTY_TEXT), TCL_STATIC);
	    return TCL_ERROR;
	}
	if (p->busy) {
	    Tcl_SetResult(interp, const_cast<char *>(MSG_BUSY), TCL_STATIC);
	    return TCL_ERROR;
	}
	return parser_run(p, interp, nullptr, text, len);
    }
    // Has no busy check, as it only reads the state. The number counts characters, not bytes.
    case M_ERRPOS:
	if (objc != 2) {
	    Tcl_WrongNumArgs(interp, 2, objv, "");
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewLongObj(long(p->maxloc)));
	return TCL_OK;
    }
    // Each case returns, so this is reached only if the method table and the enum disagree.
    RDE_PANIC("Reached unreachable location (0)");
    return TCL_ERROR;
}

int VMathParserCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 1 && objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "?name?");
	return TCL_ERROR;
    }
    const char *name;
    if (objc == 1) {
	parser_counter *c = parser_counter_of(interp);
	// The number is used up even when creation fails below: if VMParser1 is already a command,
	// this call fails and the next one tries VMParser2.
	c->counter++;
	snprintf(c->name, sizeof(c->name), "VMParser%ld", long(c->counter));
	name = c->name;
    } else {
	name = Tcl_GetString(objv[1]);
    }

    Tcl_DString full;
    Tcl_DStringInit(&full);
    // A name with leading colons is already absolute and is taken as it stands; others are placed
    // in the caller's current namespace.
    if (Tcl_StringMatch(name, "::*")) {
	Tcl_DStringAppend(&full, name, -1);
    } else {
	if (Tcl_Eval(interp, "namespace current") != TCL_OK) {
	    Tcl_DStringFree(&full);
	    return TCL_ERROR;
	}
	const char *ns = Tcl_GetStringResult(interp);
	Tcl_DStringAppend(&full, ns, -1);
	// The global namespace already ends in the separator: name p becomes ::p there, but ::foo::p
	// inside ::foo.
	if (strcmp(ns, "::") != 0) Tcl_DStringAppend(&full, "::", 2);
	Tcl_DStringAppend(&full, name, -1);
    }
    // Clears the namespace name left by the evaluation, which is possible only now that it has
    // been copied into full.
    Tcl_ResetResult(interp);

    const char *fullName = Tcl_DStringValue(&full);
    Tcl_CmdInfo info;
    // Tcl_CreateObjCommand would silently replace an existing command of this name, so the clash
    // is refused before any state is allocated.
    if (Tcl_GetCommandInfo(interp, fullName, &info)) {
	Tcl_Obj *msg = Tcl_NewStringObj("command \"", -1);
	Tcl_AppendStringsToObj(msg, fullName, "\" already exists", nullptr);
	Tcl_SetObjResult(interp, msg);
	Tcl_DStringFree(&full);
	return TCL_ERROR;
    }

    rde_param *p = rde_param_new(P_NUMSTR, p_string);
    // The token stays valid when the command is renamed, so destroy still finds it. From here the
    // command owns p.
    p->cmd = Tcl_CreateObjCommand(interp, fullName, parser_objcmd, p, PARSERdeleteCmd);
    // fullName points into the dynamic string, so the result object must copy it before the string
    // is freed.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(fullName, -1));
    Tcl_DStringFree(&full);
    return TCL_OK;
}

} // namespace

int Vmparser_Init(Tcl_Interp *interp) {
    if (interp == nullptr) return TCL_ERROR;
    Tcl_Namespace *ns = Tcl_CreateNamespace(interp, "ombrix", nullptr, nullptr);
    if (ns == nullptr) {
	ns = Tcl_FindNamespace(interp, "ombrix", nullptr, 0);
	if (ns == nullptr) {
	    Tcl_SetResult(interp, const_cast<char *>(MSG_NO_NAMESPACE), TCL_STATIC);
	    return TCL_ERROR;
	}
	// Creation fails with a message when the namespace already exists; finding it makes that
	// harmless, and the message is dropped.
	Tcl_ResetResult(interp);
    }
    if (Tcl_CreateObjCommand(interp, "ombrix::VMParser", VMathParserCmd, nullptr, nullptr) == nullptr) {
	Tcl_SetResult(interp, const_cast<char *>(MSG_NO_CONSTRUCTOR), TCL_STATIC);
	return TCL_ERROR;
    }
    // Provided last, so a failed start does not leave the package marked as present.
    Tcl_PkgProvideEx(interp, "ombrix::vmparse", OMBRIX_PARSER_VERSION, nullptr);
    return TCL_OK;
}
