/*
 * bcexecute.cpp --
 *
 *	The bytecode interpreter: a straight-line program of double arithmetic,
 *	run once for every element of its operands, fused into one pass over
 *	them without intermediate arrays.
 *
 *	Each instruction is four bytes: opcode, destination, first source,
 *	second source.  Registers 1..n hold the operands' current elements,
 *	register 0 the result element, higher registers are temporaries; no
 *	register is cleared between runs.
 *
 *	Most programs write every register before they read it within a run.
 *	Their runs are independent of one another, so the program is run a block
 *	of elements at a time, each instruction over the whole block; every
 *	element still sees exactly the operations of its own run, in order.  A
 *	program that reads a register before writing it sees what the previous
 *	run left there, and is run element by element instead.
 */

#include "commands.h"
#include "core/isa.h"
#include "core/ombrixInt.h"
#include "elementwise/nanorder.h"

#include <cmath>
#include <cstddef>
#include <cstring>

using namespace ombrix;

namespace {

const char USAGE[] = "bytecode reduction numarray ?numarray ...?";
const char NOP_BYTECODE[] = "NOP bytecode";
const char REDUCTION_NOT_IMPLEMENTED[] = "Reduction not implemented";
const char INCOMPATIBLE_OPERANDS[] = "Incompatible operands";
const char ONLY_DOUBLES[] = "Only doubles are implemented";
const char BAD_LENGTH[] = "Error in bytecode, length % 4 != 0";
const char UNKNOWN_INSTRUCTION[] = "Error in bytecode, unknown instruction";

enum Opcode { OP_ADD = 1, OP_SUB = 2, OP_MUL = 3, OP_DIV = 4, OP_NEG = 5, OP_POW = 6 };

/* Elements per block of the block-wise run. */
const int BLOCK = 256;

struct Instruction {
    unsigned char op, dst, src1, src2;
};

/* One operand's walk: its iterator, current row and row pitch in bytes. */
struct Operand {
    NumArrayIterator it;
    const char *row;
    ptrdiff_t pitch;
};

/* Frees the operands' iterators as far as they were made. */
struct OperandIterators {
    Operand *operands;
    int nInit = 0;
    explicit OperandIterators(Operand *ops) : operands(ops) {}
    ~OperandIterators() {
	for (int k = 0; k < nInit; k++) NumArrayIteratorFree(&operands[k].it);
    }
    OperandIterators(const OperandIterators &) = delete;
    OperandIterators &operator=(const OperandIterators &) = delete;
};

/*
 * Sums and products take the first source's NaN when both are NaN; with the
 * order fixed (nanorder.h) every copy, the block and the element-wise run
 * give the same NaN.  Elsewhere the plain operators.
 */
#ifdef OMBRIX_NAN_ORDER
#define BC_ADD(NS, x, y) ombrix::nanorder::NS::add(x, y)
#define BC_MUL(NS, x, y) ombrix::nanorder::NS::mul(x, y)
#else
#define BC_ADD(NS, x, y) ((x) + (y))
#define BC_MUL(NS, x, y) ((x) * (y))
#endif

inline double execute1(int op, double a, double b) {
    switch (op) {
    case OP_ADD: return BC_ADD(baseline, a, b);
    case OP_SUB: return a - b;
    case OP_MUL: return BC_MUL(baseline, a, b);
    case OP_DIV: return a / b;
    case OP_NEG: return -a;
    default: return std::pow(a, b);
    }
}

/*
 * r = x op y for the opcode OP, a constant: lanes of vectors or doubles,
 * sums and products in the copy NS of nanorder.h.
 */
#define BC_APPLY(NS, OP, r, x, y)					\
    if constexpr (OP == OP_ADD) r = BC_ADD(NS, x, y);			\
    else if constexpr (OP == OP_SUB) r = (x) - (y);			\
    else if constexpr (OP == OP_MUL) r = BC_MUL(NS, x, y);		\
    else if constexpr (OP == OP_DIV) r = (x) / (y);			\
    else r = -(x);

/* Runs the program for m elements; r[k] points to the m values of register k. */
typedef void (*RunBlockFn)(const Instruction *code, int nCode, double *const *r, int m);

/*
 * One instruction over a block.  The destination is either one of the
 * sources or lies apart from both, so the two vectors of a step are read
 * before they are written.  The copies have vectors of their set's width:
 * SSE2 pairs (native on every x86-64) and AVX2 fours.  A lane is one IEEE
 * operation whatever the width, so every copy gives the same bits.
 */
#define OMBRIX_BLOCK_KERNELS(SUFFIX, TARGET, LANES, NS)				\
    template <int OP> TARGET void blockLoop##SUFFIX(double *d, const double *a, const double *b, int m) { \
	typedef double Vec __attribute__((vector_size(8 * LANES)));		\
	int j = 0;								\
	for (; j + 2 * LANES <= m; j += 2 * LANES) {				\
	    Vec a0, a1, b0, b1, r0, r1;						\
	    std::memcpy(&a0, a + j, sizeof(Vec));				\
	    std::memcpy(&a1, a + j + LANES, sizeof(Vec));			\
	    std::memcpy(&b0, b + j, sizeof(Vec));				\
	    std::memcpy(&b1, b + j + LANES, sizeof(Vec));			\
	    BC_APPLY(NS, OP, r0, a0, b0)					\
	    BC_APPLY(NS, OP, r1, a1, b1)					\
	    std::memcpy(d + j, &r0, sizeof(Vec));				\
	    std::memcpy(d + j + LANES, &r1, sizeof(Vec));			\
	}									\
	for (; j < m; j++) {							\
	    BC_APPLY(NS, OP, d[j], a[j], b[j])				\
	}									\
    }										\
    TARGET void runBlock##SUFFIX(const Instruction *code, int nCode, double *const *r, int m) { \
	for (int c = 0; c < nCode; c++) {					\
	    double *d = r[code[c].dst];						\
	    const double *a = r[code[c].src1];					\
	    const double *b = r[code[c].src2];					\
	    switch (code[c].op) {						\
	    case OP_ADD: blockLoop##SUFFIX<OP_ADD>(d, a, b, m); break;		\
	    case OP_SUB: blockLoop##SUFFIX<OP_SUB>(d, a, b, m); break;		\
	    case OP_MUL: blockLoop##SUFFIX<OP_MUL>(d, a, b, m); break;		\
	    case OP_DIV: blockLoop##SUFFIX<OP_DIV>(d, a, b, m); break;		\
	    case OP_NEG: blockLoop##SUFFIX<OP_NEG>(d, a, a, m); break;		\
	    default: for (int j = 0; j < m; j++) d[j] = std::pow(a[j], b[j]); break; \
	    }									\
	}									\
    }

/*
 * AVX-512 processors run the AVX2 copy: an eight-lane copy took half as
 * long again as the four-lane one on an AVX-512 Zen 5 ((a + b) * c over
 * 1e6 doubles: 0.51-0.62 ms against 0.36-0.40), whose lanes give the same
 * bits.
 */
OMBRIX_BLOCK_KERNELS(Baseline, , 2, baseline)
#ifdef OMBRIX_ISA_X86
OMBRIX_BLOCK_KERNELS(Avx2, OMBRIX_TARGET_AVX2, 4, avx2)
#endif

RunBlockFn runBlockFor(Isa isa) {
#ifdef OMBRIX_ISA_X86
    if (isa >= IsaAvx2) return runBlockAvx2;
#endif
    return runBlockBaseline;
}

int bcexecute(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    int nBytes = 0;
    const unsigned char *bytes = Tcl_GetByteArrayFromObj(objv[1], &nBytes);
    if (nBytes < 1) {
	Tcl_SetResult(interp, (char *) NOP_BYTECODE, TCL_STATIC);
	return TCL_ERROR;
    }
    /*
     * A private copy of the program: the bytecode word may be an operand's
     * object too, and converting that to an array would free these bytes.
     */
    const int nCode = nBytes / 4;
    Workspace<Instruction> code(nCode);
    std::memcpy(code.get(), bytes, (size_t) nCode * 4);
    bytes = nullptr;

    int nReduction = 0;
    if (Tcl_ListObjLength(interp, objv[2], &nReduction) != TCL_OK) return TCL_ERROR;
    if (nReduction != 0) {
	Tcl_SetResult(interp, (char *) REDUCTION_NOT_IMPLEMENTED, TCL_STATIC);
	return TCL_ERROR;
    }

    const int n = objc - 3;
    Tcl_Obj *const *args = objv + 3;
    const NumArrayInfo *ref = nullptr;
    for (int k = 0; k < n; k++) {
	if (convertOperand(interp, args[k]) != TCL_OK) return TCL_ERROR;
	const NumArrayInfo *info = objInfo(args[k]);
	if (isScalar(info)) continue;
	if (ref == nullptr) {
	    ref = info;
	} else {
	    if (!NumArrayCompatibleDimensions(ref, info)) {
		Tcl_SetResult(interp, (char *) INCOMPATIBLE_OPERANDS, TCL_STATIC);
		return TCL_ERROR;
	    }
	    if (info->nDim > ref->nDim) ref = info;
	}
    }
    for (int k = 0; k < n; k++) {
	if (objInfo(args[k])->type != NumArray_Float64) {
	    Tcl_SetResult(interp, (char *) ONLY_DOUBLES, TCL_STATIC);
	    return TCL_ERROR;
	}
    }
    if (nBytes % 4 != 0) {
	Tcl_SetResult(interp, (char *) BAD_LENGTH, TCL_STATIC);
	return TCL_ERROR;
    }

    /* All operands scalar: one element, one run of the program. */
    static const int ONE = 1;
    ObjRef result(attemptArray(interp, ref ? CreateNumArrayInfo(ref->nDim, ref->dims, NumArray_Float64)
					    : CreateNumArrayInfo(1, &ONE, NumArray_Float64)));
    if (result.get() == nullptr) return TCL_ERROR;
    const NumArrayInfo *rinfo = objInfo(result.get());
    double *dst = static_cast<double *>(objBuffer(result.get())->data);
    const long long total = rinfo->bufsize / (int) sizeof(double);
    if (total == 0) {
	Tcl_SetObjResult(interp, result.get());
	return TCL_OK;
    }

    /* Every instruction runs in every run, so the first run meets any bad opcode. */
    int nRegs = n + 1;
    for (int c = 0; c < nCode; c++) {
	const Instruction &in = code[c];
	if (in.op < OP_ADD || in.op > OP_POW) {
	    Tcl_SetResult(interp, (char *) UNKNOWN_INSTRUCTION, TCL_STATIC);
	    return TCL_ERROR;
	}
	int hi = in.dst > in.src1 ? in.dst : in.src1;
	if (in.src2 > hi) hi = in.src2;
	if (hi + 1 > nRegs) nRegs = hi + 1;
    }

    /* Which registers a run reads before it writes them (operands are loaded). */
    Workspace<bool> flags(2 * (size_t) nRegs);
    bool *written = flags.get();		/* by this point of a run */
    bool *store = flags.get() + nRegs;	/* by the program at all */
    for (int r = 0; r < nRegs; r++) {
	written[r] = r >= 1 && r <= n;
	store[r] = false;
    }
    bool blockwise = true;
    for (int c = 0; c < nCode; c++) {
	const Instruction &in = code[c];
	if (!written[in.src1] || (in.op != OP_NEG && !written[in.src2])) blockwise = false;
	written[in.dst] = true;
	store[in.dst] = true;
    }
    if (!written[0]) blockwise = false;

    Workspace<Operand> operandSpace(n);
    Operand *const operands = operandSpace.get();
    OperandIterators iterators(operands);
    for (; iterators.nInit < n; iterators.nInit++) {
	Operand &o = operands[iterators.nInit];
	NumArrayIteratorInitObj(nullptr, args[iterators.nInit], &o.it);
	o.row = static_cast<const char *>(NumArrayIteratorDeRefPtr(&o.it));
	o.pitch = NumArrayIteratorRowPitch(&o.it);
    }
    int rowLength = 1;
    for (int k = 0; k < n; k++) {
	if (operands[k].pitch != 0) {
	    rowLength = NumArrayIteratorRowLength(&operands[k].it);
	    break;
	}
    }

    long long done = 0;
    if (blockwise) {
	/*
	 * Register k's block: the operand's own row where the program never
	 * writes it and the row is dense, otherwise a block of the register
	 * file.  Register 0 is the result itself.
	 */
	Workspace<double *> regPtrSpace(nRegs);
	double **const regPtr = regPtrSpace.get();
	const RunBlockFn runBlock = runBlockFor(isaActive());
	int nBlocks = 0;
	for (int r = 1; r < nRegs; r++) {
	    bool direct = r <= n && !store[r] && operands[r - 1].pitch == (ptrdiff_t) sizeof(double);
	    if (!direct) nBlocks++;
	}
	Workspace<double> regs((size_t) (nBlocks > 0 ? nBlocks : 1) * BLOCK);
	int next = 0;
	for (int r = 1; r < nRegs; r++) {
	    bool direct = r <= n && !store[r] && operands[r - 1].pitch == (ptrdiff_t) sizeof(double);
	    regPtr[r] = direct ? nullptr : regs.get() + (size_t) (next++) * BLOCK;
	}
	/* A single element the program never overwrites is spread once. */
	for (int k = 0; k < n; k++) {
	    if (operands[k].pitch == 0 && !store[k + 1]) {
		double v = *reinterpret_cast<const double *>(operands[k].row);
		for (int j = 0; j < BLOCK; j++) regPtr[k + 1][j] = v;
	    }
	}
	while (done < total) {
	    for (int j0 = 0; j0 < rowLength && done < total; j0 += BLOCK) {
		int m = rowLength - j0 < BLOCK ? rowLength - j0 : BLOCK;
		if (m > total - done) m = (int) (total - done);
		for (int k = 0; k < n; k++) {
		    const Operand &o = operands[k];
		    const char *src = o.row + (ptrdiff_t) j0 * o.pitch;
		    if (o.pitch == (ptrdiff_t) sizeof(double) && !store[k + 1]) {
			regPtr[k + 1] = const_cast<double *>(reinterpret_cast<const double *>(src));
		    } else if (o.pitch != 0 || store[k + 1]) {
			double *blk = regPtr[k + 1];
			for (int j = 0; j < m; j++) blk[j] = *reinterpret_cast<const double *>(src + j * o.pitch);
		    }
		}
		regPtr[0] = dst + done;
		runBlock(code.get(), nCode, regPtr, m);
		done += m;
	    }
	    for (int k = 0; k < n && done < total; k++) {
		Operand &o = operands[k];
		if (o.pitch == 0) continue;
		o.row = static_cast<const char *>(NumArrayIteratorAdvanceRow(&o.it));
		if (o.row == nullptr) done = total;	/* cannot happen for compatible shapes */
	    }
	}
    } else {
	/* Cleared once, so that a register read before its first write is 0.0. */
	Workspace<double> regs(nRegs);
	double *const reg = regs.get();
	for (int r = 0; r < nRegs; r++) reg[r] = 0.0;
	while (done < total) {
	    for (int j = 0; j < rowLength && done < total; j++) {
		for (int k = 0; k < n; k++) {
		    const Operand &o = operands[k];
		    reg[k + 1] = *reinterpret_cast<const double *>(o.row + (ptrdiff_t) j * o.pitch);
		}
		for (int c = 0; c < nCode; c++) {
		    const Instruction &in = code[c];
		    reg[in.dst] = execute1(in.op, reg[in.src1], reg[in.src2]);
		}
		dst[done++] = reg[0];
	    }
	    for (int k = 0; k < n && done < total; k++) {
		Operand &o = operands[k];
		if (o.pitch == 0) continue;
		o.row = static_cast<const char *>(NumArrayIteratorAdvanceRow(&o.it));
		if (o.row == nullptr) done = total;	/* cannot happen for compatible shapes */
	    }
	}
    }
    Tcl_SetObjResult(interp, result.get());
    return TCL_OK;
}

} // namespace

int NumArrayBCExecuteCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return bcexecute(interp, objc, objv);
}
