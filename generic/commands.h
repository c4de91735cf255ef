/*
 * commands.h --
 *
 *	The subcommands of the numarray ensemble, listed once.  The list makes
 *	the declarations of the command procedures below, the start-up's
 *	command table (ombrix.cpp) and the fuzz build's stand-ins
 *	(fuzz/stubs.cpp).
 */

#ifndef OMBRIX_COMMANDS_H
#define OMBRIX_COMMANDS_H

#include <tcl.h>

/*
 * One row per subcommand, in the order of the command table:
 *   CMD(subcommand, procedure, command name or nullptr)
 *   ALIAS(subcommand, procedure): another subcommand served by the
 *	procedure of an earlier CMD row, under its own name.
 * A null command name means the command carries the subcommand's name.
 */
#define OMBRIX_COMMANDS(CMD, ALIAS) \
    CMD("create", NumArrayCreateCmd, nullptr) \
    CMD("constfill", NumArrayConstFillCmd, nullptr) \
    CMD("eye", NumArrayEyeCmd, nullptr) \
    CMD("info", NumArrayInfoCmd, "__builtin__info") \
    CMD("dimensions", NumArrayDimensionsCmd, nullptr) \
    CMD("shape", NumArrayShapeCmd, nullptr) \
    CMD("get", NumArrayGetCmd, nullptr) \
    CMD("set", NumArraySetCmd, "__builtin__set") \
    CMD("fastcopy", NumArrayFastCopyCmd, nullptr) \
    CMD("fastadd", NumArrayFastAddCmd, nullptr) \
    CMD("linreg", NumArrayLinRegCmd, nullptr) \
    CMD("reshape", NumArrayReshapeCmd, nullptr) \
    CMD("transpose", NumArrayTransposeCmd, nullptr) \
    CMD("adjoint", NumArrayAdjointCmd, nullptr) \
    CMD("slice", NumArraySliceCmd, nullptr) \
    CMD("concat", NumArrayConcatCmd, nullptr) \
    CMD("diag", NumArrayDiagCmd, nullptr) \
    CMD("double", NumArrayConvDoubleCmd, nullptr) \
    CMD("complex", NumArrayConvComplexCmd, nullptr) \
    CMD("abs", NumArrayAbsCmd, nullptr) \
    CMD("sign", NumArraySignCmd, nullptr) \
    CMD("real", NumArrayRealCmd, nullptr) \
    CMD("imag", NumArrayImagCmd, nullptr) \
    CMD("arg", NumArrayArgCmd, nullptr) \
    CMD("conj", NumArrayConjCmd, nullptr) \
    CMD("+", NumArrayPlusCmd, nullptr) \
    ALIAS(".+", NumArrayPlusCmd) \
    CMD("-", NumArrayMinusCmd, nullptr) \
    ALIAS(".-", NumArrayMinusCmd) \
    CMD(".*", NumArrayTimesCmd, nullptr) \
    CMD("./", NumArrayRdivideCmd, nullptr) \
    CMD(".\\", NumArrayLdivideCmd, nullptr) \
    CMD(".^", NumArrayPowCmd, nullptr) \
    CMD("binarymin", NumArrayMinCmd, nullptr) \
    CMD("binarymax", NumArrayMaxCmd, nullptr) \
    CMD("%", NumArrayReminderCmd, nullptr) \
    CMD(">", NumArrayGreaterCmd, nullptr) \
    CMD("<", NumArrayLesserCmd, nullptr) \
    CMD(">=", NumArrayGreaterEqualCmd, nullptr) \
    CMD("<=", NumArrayLesserEqualCmd, nullptr) \
    CMD("==", NumArrayEqualCmd, nullptr) \
    CMD("!=", NumArrayUnequalCmd, nullptr) \
    CMD("not", NumArrayNotCmd, nullptr) \
    CMD("&&", NumArrayAndCmd, nullptr) \
    CMD("||", NumArrayOrCmd, nullptr) \
    CMD("*", NumArrayDotCmd, nullptr) \
    CMD("\\", NumArrayBackslashCmd, nullptr) \
    CMD("/", NumArraySlashCmd, nullptr) \
    CMD("^", NumArrayMatrixPowCmd, nullptr) \
    ALIAS("**", NumArrayMatrixPowCmd) \
    CMD("=", NumArraySetAssignCmd, nullptr) \
    CMD("+=", NumArrayPlusAssignCmd, nullptr) \
    ALIAS(".+=", NumArrayPlusAssignCmd) \
    CMD("-=", NumArrayMinusAssignCmd, nullptr) \
    ALIAS(".-=", NumArrayMinusAssignCmd) \
    CMD(".*=", NumArrayTimesAssignCmd, nullptr) \
    CMD("./=", NumArrayRdivideAssignCmd, nullptr) \
    CMD(".\\=", NumArrayLdivideAssignCmd, nullptr) \
    CMD(".^=", NumArrayPowAssignCmd, nullptr) \
    CMD("neg", NumArrayNegCmd, nullptr) \
    CMD("sin", NumArraySinCmd, nullptr) \
    CMD("cos", NumArrayCosCmd, nullptr) \
    CMD("tan", NumArrayTanCmd, nullptr) \
    CMD("exp", NumArrayExpCmd, nullptr) \
    CMD("log", NumArrayLogCmd, nullptr) \
    CMD("log10", NumArrayLog10Cmd, nullptr) \
    CMD("sqrt", NumArraySqrtCmd, nullptr) \
    CMD("sinh", NumArraySinhCmd, nullptr) \
    CMD("cosh", NumArrayCoshCmd, nullptr) \
    CMD("tanh", NumArrayTanhCmd, nullptr) \
    CMD("asin", NumArrayAsinCmd, nullptr) \
    CMD("acos", NumArrayAcosCmd, nullptr) \
    CMD("atan", NumArrayAtanCmd, nullptr) \
    CMD("asinh", NumArrayAsinhCmd, nullptr) \
    CMD("acosh", NumArrayAcoshCmd, nullptr) \
    CMD("atanh", NumArrayAtanhCmd, nullptr) \
    CMD("qreco", NumArrayQRecoCmd, nullptr) \
    CMD("eigv", NumArrayEigVCmd, nullptr) \
    CMD("eig", NumArrayEigCmd, nullptr) \
    CMD("svd1", NumArraySVD1Cmd, nullptr) \
    CMD("svd", NumArraySVDCmd, nullptr) \
    CMD("schur", NumArraySchurCmd, nullptr) \
    CMD("sum", NumArraySumCmd, nullptr) \
    CMD("axismin", NumArrayAxisMinCmd, nullptr) \
    CMD("axismax", NumArrayAxisMaxCmd, nullptr) \
    CMD("mean", NumArrayMeanCmd, nullptr) \
    CMD("std", NumArrayStdCmd, nullptr) \
    CMD("std1", NumArrayStd1Cmd, nullptr) \
    CMD("all", NumArrayAllCmd, nullptr) \
    CMD("any", NumArrayAnyCmd, nullptr) \
    CMD("fft", NumArrayFFTCmd, nullptr) \
    CMD("ifft", NumArrayIFFTCmd, nullptr) \
    CMD("bcexecute", NumArrayBCExecuteCmd, nullptr)

/* Holds the signature once for the prototypes below and for the weak definitions in
   fuzz/stubs.cpp. It ends without a semicolon so that either ";" or a function body can follow,
   and an attribute can stand in front. The parameter names matter although a prototype ignores
   them: the stub bodies use interp, clientData, objc and objv by these names. The command sources
   write the same parameter list by hand, and the types must agree. C++ would take a differing list
   as an overload, so the declared function would stay undefined, or in a fuzz build keep its weak
   stub. */
#define OMBRIX_CMD(name) \
    int name(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])

/* Accepts all three arguments because the list passes three to every CMD row, but uses only the
   procedure. The semicolon belongs here since the rows follow one another without separators. For
   example, the row for "+" becomes int NumArrayPlusCmd(ClientData clientData, Tcl_Interp *interp,
   int objc, Tcl_Obj *const objv[]); and its string and nullptr vanish. */
#define OMBRIX_DECLARE_COMMAND(sub, proc, name) OMBRIX_CMD(proc);
/* Drops the ALIAS rows, whose procedure an earlier CMD row has already produced: ".+" names
   NumArrayPlusCmd again after "+". A repeated prototype would be legal, but the stubs expand the
   same list into function bodies, where a second NumArrayPlusCmd would be a redefinition. This
   macro stays defined after the header because fuzz/stubs.cpp passes it too. */
#define OMBRIX_NO_ALIAS(sub, proc)
/* Expands at global scope, so a procedure has to be defined outside any namespace; the command
   sources close their unnamed namespace first. A definition left inside it would be a separate
   function with internal linkage. A new CMD row therefore brings its prototype and its fuzz stub
   with it, while the real body must still be written. The same procedure must not appear in two
   CMD rows; use ALIAS for the second name. */
OMBRIX_COMMANDS(OMBRIX_DECLARE_COMMAND, OMBRIX_NO_ALIAS)
#undef OMBRIX_DECLARE_COMMAND

/* The parser package's start-up (vmparser.cpp). */
int Vmparser_Init(Tcl_Interp *interp);

#endif /* OMBRIX_COMMANDS_H */
