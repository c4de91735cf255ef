/*
 * commands.h --
 *
 *	The Tcl object commands of the numarray ensemble, as listed in the
 *	command table of ombrix.cpp.
 */

#ifndef OMBRIX_COMMANDS_H
#define OMBRIX_COMMANDS_H

#include <tcl.h>

/* Declares the functions that the package registers as Tcl object commands, so that the files
   defining them and the command table agree on one signature. OMBRIX_CMD expands to that
   signature, which is the one Tcl requires of an object command, and leaves the semicolon to the
   line that uses it. The names have C++ linkage, so a definition with other parameters would be a
   separate overload and the declared one would stay unresolved at link time. */
#define OMBRIX_CMD(name) \
    int name(ClientData clientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])

/* Construction and inspection. */
OMBRIX_CMD(NumArrayCreateCmd);
OMBRIX_CMD(NumArrayConstFillCmd);
OMBRIX_CMD(NumArrayEyeCmd);
OMBRIX_CMD(NumArrayInfoCmd);
OMBRIX_CMD(NumArrayDimensionsCmd);
OMBRIX_CMD(NumArrayShapeCmd);

/* Element access, in-place variable commands, views, joining. */
OMBRIX_CMD(NumArrayGetCmd);
OMBRIX_CMD(NumArraySetCmd);
OMBRIX_CMD(NumArrayFastCopyCmd);
OMBRIX_CMD(NumArrayFastAddCmd);
OMBRIX_CMD(NumArrayReshapeCmd);
OMBRIX_CMD(NumArrayTransposeCmd);
OMBRIX_CMD(NumArrayAdjointCmd);
OMBRIX_CMD(NumArraySliceCmd);
/* Needs two arrays and an axis; the axis may equal the rank, which stacks on a new last axis. */
OMBRIX_CMD(NumArrayConcatCmd);
/* The diagonal index is optional and defaults to 0. */
OMBRIX_CMD(NumArrayDiagCmd);

/* Binary element-wise operators. */
OMBRIX_CMD(NumArrayPlusCmd);
/* These operators are defined by OMBRIX_COMMAND, each over its own table of nine loops. */
OMBRIX_CMD(NumArrayMinusCmd);
OMBRIX_CMD(NumArrayTimesCmd);
OMBRIX_CMD(NumArrayRdivideCmd);
OMBRIX_CMD(NumArrayLdivideCmd);
OMBRIX_CMD(NumArrayPowCmd);
/* Works on pairs of elements from two operands, unlike NumArrayAxisMinCmd below. */
OMBRIX_CMD(NumArrayMinCmd);
OMBRIX_CMD(NumArrayMaxCmd);
/* Its table has a real loop for two ints only; the other eight slots report an undefined pair. */
OMBRIX_CMD(NumArrayReminderCmd);
OMBRIX_CMD(NumArrayGreaterCmd);
OMBRIX_CMD(NumArrayLesserCmd);
OMBRIX_CMD(NumArrayGreaterEqualCmd);
OMBRIX_CMD(NumArrayLesserEqualCmd);
/* Equality accepts complex operands, while the four ordering operators above reject them. */
OMBRIX_CMD(NumArrayEqualCmd);
OMBRIX_CMD(NumArrayUnequalCmd);
OMBRIX_CMD(NumArrayAndCmd);
OMBRIX_CMD(NumArrayOrCmd);

/* Assignment operators. */
OMBRIX_CMD(NumArraySetAssignCmd);
OMBRIX_CMD(NumArrayPlusAssignCmd);
OMBRIX_CMD(NumArrayMinusAssignCmd);
OMBRIX_CMD(NumArrayTimesAssignCmd);
OMBRIX_CMD(NumArrayRdivideAssignCmd);
OMBRIX_CMD(NumArrayLdivideAssignCmd);
OMBRIX_CMD(NumArrayPowAssignCmd);

/* Unary functions. */
OMBRIX_CMD(NumArrayConvDoubleCmd);
OMBRIX_CMD(NumArrayConvComplexCmd);
OMBRIX_CMD(NumArrayAbsCmd);
OMBRIX_CMD(NumArraySignCmd);
OMBRIX_CMD(NumArrayRealCmd);
OMBRIX_CMD(NumArrayImagCmd);
OMBRIX_CMD(NumArrayArgCmd);
OMBRIX_CMD(NumArrayConjCmd);
OMBRIX_CMD(NumArrayNotCmd);
OMBRIX_CMD(NumArrayNegCmd);
OMBRIX_CMD(NumArraySinCmd);
OMBRIX_CMD(NumArrayCosCmd);
OMBRIX_CMD(NumArrayTanCmd);
OMBRIX_CMD(NumArrayExpCmd);
OMBRIX_CMD(NumArrayLogCmd);
OMBRIX_CMD(NumArrayLog10Cmd);
OMBRIX_CMD(NumArraySqrtCmd);
OMBRIX_CMD(NumArraySinhCmd);
OMBRIX_CMD(NumArrayCoshCmd);
OMBRIX_CMD(NumArrayTanhCmd);
OMBRIX_CMD(NumArrayAsinCmd);
OMBRIX_CMD(NumArrayAcosCmd);
OMBRIX_CMD(NumArrayAtanCmd);
OMBRIX_CMD(NumArrayAsinhCmd);
OMBRIX_CMD(NumArrayAcoshCmd);
OMBRIX_CMD(NumArrayAtanhCmd);

/* Reductions, statistics, regression, bytecode. */
OMBRIX_CMD(NumArraySumCmd);
OMBRIX_CMD(NumArrayAxisMinCmd);
OMBRIX_CMD(NumArrayAxisMaxCmd);
OMBRIX_CMD(NumArrayMeanCmd);
OMBRIX_CMD(NumArrayStdCmd);
OMBRIX_CMD(NumArrayStd1Cmd);
OMBRIX_CMD(NumArrayAllCmd);
OMBRIX_CMD(NumArrayAnyCmd);
OMBRIX_CMD(NumArrayLinRegCmd);
OMBRIX_CMD(NumArrayBCExecuteCmd);

/* Linear algebra and Fourier transform. */
OMBRIX_CMD(NumArrayDotCmd);
OMBRIX_CMD(NumArrayBackslashCmd);
OMBRIX_CMD(NumArraySlashCmd);
OMBRIX_CMD(NumArrayMatrixPowCmd);
OMBRIX_CMD(NumArrayQRecoCmd);
OMBRIX_CMD(NumArrayEigVCmd);
OMBRIX_CMD(NumArrayEigCmd);
OMBRIX_CMD(NumArraySVD1Cmd);
OMBRIX_CMD(NumArraySVDCmd);
OMBRIX_CMD(NumArraySchurCmd);
OMBRIX_CMD(NumArrayFFTCmd);
OMBRIX_CMD(NumArrayIFFTCmd);

/* The parser package's start-up (vmparser.cpp). */
int Vmparser_Init(Tcl_Interp *interp);

#endif /* OMBRIX_COMMANDS_H */
