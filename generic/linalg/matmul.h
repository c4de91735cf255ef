/*
 * matmul.h --
 *
 *	The loops of the matrix product.  A contraction sees its operands as
 *	two sets of vectors along the summed axis k: the left operand's rows
 *	and the right operand's columns, each given by the address of its
 *	element at k = 0 and one byte pitch along k, so any layout (views,
 *	transposes, column-major arrays) is read in place.
 *
 *	Every result element is the sum, starting at zero of the result type,
 *	of its K products added in increasing k, each product rounded before
 *	its add.  Blocked and vectorised kernels keep exactly that order per
 *	element, so they give the bits of the plain triple loop.
 */

#ifndef OMBRIX_MATMUL_H
#define OMBRIX_MATMUL_H

#include "core/elemtypes.h"
#include "ombrixapi.h"
#include "core/isa.h"

namespace ombrix {

/* One side of a contraction: count vectors, vector v starting at starts[v]. */
struct MatmulOperand {
    const char *const *starts;
    int count;
    int pitch;	/* bytes from element k to element k + 1 */
};

/*
 * out (row-major, left.count x right.count elements of the result type)
 * receives the contraction over K terms.  K is at least 1.  The blocked
 * walk packs panels into workspaces: a shortage throws OutOfMemory.
 */
typedef void (*MatmulContractFn)(const MatmulOperand &left, const MatmulOperand &right, int K,
				 void *out);

/*
 * out (row-major n x m) receives the outer product l[i] * r[j]: the plain
 * products, without a sum.
 */
typedef void (*MatmulOuterFn)(const char *l, int lpitch, int n, const char *r, int rpitch,
			      int m, void *out);

/* Indexed by pairSlot(left type code, right type code). */
extern const PairTable<MatmulContractFn> NumArrayDotCmd_table;
extern const PairTable<MatmulOuterFn> NumArrayDotCmd_outer_table;

namespace matmul {

/*
 * The same contraction as the table's entry for (ltype, rtype), with the
 * blocked kernel of the given instruction set (which the processor must
 * have; OMBRIX_ISA does not matter here) and no small-size shortcut; or,
 * with plain set, the plain triple loop.
 */
void contractWith(int ltype, int rtype, Isa isa, bool plain, const MatmulOperand &left,
		  const MatmulOperand &right, int K, void *out);

} // namespace matmul

} // namespace ombrix

#endif /* OMBRIX_MATMUL_H */
