/*
 * matmul_kernel.h --
 *
 *	The register-blocked micro-kernels of the matrix product, written once
 *	and compiled once per instruction set: matmul.cpp includes this file
 *	in one namespace per set, with
 *	    MM_TARGET    the function attribute selecting the instruction set,
 *	    MM_VBYTES    the vector width in bytes,
 *	    MM_D_MR, MM_D_NV   rows and vectors of columns of the double tile,
 *	    MM_I_MR, MM_I_NV   the same for the int tile,
 *	    MM_Z_MR, MM_Z_NV   the same for the complex tile.
 *	No include guard: it is meant to be included more than once.
 *
 *	A micro-kernel updates an MR x NR tile t (row-major, NR columns; a
 *	complex tile is a plane of real parts followed by a plane of imaginary
 *	parts) with kc terms from a packed strip of the left operand (per k:
 *	MR values, per plane) and a packed panel of the right operand (per k:
 *	NR values, per plane).  Each tile element keeps one accumulator, and k
 *	runs in increasing order, so each element sees the same additions in
 *	the same order as the plain loop.  Products and sums are separate
 *	operations (-ffp-contract=off); the complex kernel works on split real
 *	and imaginary planes, which leaves the compiler no interleaved complex
 *	product to fuse.
 */

/* The tile loops are unrolled completely, so the accumulators live in registers. */
#ifndef OMBRIX_UNROLL
#define OMBRIX_UNROLL _Pragma("GCC unroll 16")
#endif

typedef double VDouble __attribute__((vector_size(MM_VBYTES)));
typedef uint32_t VUint __attribute__((vector_size(MM_VBYTES)));

constexpr int VD = MM_VBYTES / (int) sizeof(double);
constexpr int VU = MM_VBYTES / (int) sizeof(uint32_t);

constexpr int D_MR = MM_D_MR, D_NV = MM_D_NV, D_NR = MM_D_NV * VD;
constexpr int I_MR = MM_I_MR, I_NV = MM_I_NV, I_NR = MM_I_NV * VU;
constexpr int Z_MR = MM_Z_MR, Z_NV = MM_Z_NV, Z_NR = MM_Z_NV * VD;

template <class V, class T> MM_TARGET inline V vload(const T *p) {
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class V, class T> MM_TARGET inline void vstore(T *p, V v) {
    __builtin_memcpy(p, &v, sizeof v);
}

MM_TARGET void microDouble(int kc, const double *a, const double *b, double *t) {
    VDouble acc[D_MR][D_NV];
    OMBRIX_UNROLL
    for (int i = 0; i < D_MR; i++)
	OMBRIX_UNROLL
	for (int v = 0; v < D_NV; v++) acc[i][v] = vload<VDouble>(t + i * D_NR + v * VD);
    for (int k = 0; k < kc; k++) {
	VDouble bv[D_NV];
	OMBRIX_UNROLL
	for (int v = 0; v < D_NV; v++) bv[v] = vload<VDouble>(b + v * VD);
	OMBRIX_UNROLL
	for (int i = 0; i < D_MR; i++) {
	    const double ai = a[i];
	    OMBRIX_UNROLL
	    for (int v = 0; v < D_NV; v++) acc[i][v] += bv[v] * ai;
	}
	a += D_MR;
	b += D_NR;
    }
    OMBRIX_UNROLL
    for (int i = 0; i < D_MR; i++)
	OMBRIX_UNROLL
	for (int v = 0; v < D_NV; v++) vstore(t + i * D_NR + v * VD, acc[i][v]);
}

/* Unsigned lanes: the products and sums wrap at 32 bits. */
MM_TARGET void microInt(int kc, const uint32_t *a, const uint32_t *b, uint32_t *t) {
    VUint acc[I_MR][I_NV];
    OMBRIX_UNROLL
    for (int i = 0; i < I_MR; i++)
	OMBRIX_UNROLL
	for (int v = 0; v < I_NV; v++) acc[i][v] = vload<VUint>(t + i * I_NR + v * VU);
    for (int k = 0; k < kc; k++) {
	VUint bv[I_NV];
	OMBRIX_UNROLL
	for (int v = 0; v < I_NV; v++) bv[v] = vload<VUint>(b + v * VU);
	OMBRIX_UNROLL
	for (int i = 0; i < I_MR; i++) {
	    const uint32_t ai = a[i];
	    OMBRIX_UNROLL
	    for (int v = 0; v < I_NV; v++) acc[i][v] += bv[v] * ai;
	}
	a += I_MR;
	b += I_NR;
    }
    OMBRIX_UNROLL
    for (int i = 0; i < I_MR; i++)
	OMBRIX_UNROLL
	for (int v = 0; v < I_NV; v++) vstore(t + i * I_NR + v * VU, acc[i][v]);
}

/*
 * Per term: (ar br - ai bi) + (ar bi + ai br) i, each product rounded, the
 * term's parts added to the accumulators of their own plane.
 */
MM_TARGET void microComplex(int kc, const double *a, const double *b, double *t) {
    VDouble re[Z_MR][Z_NV], im[Z_MR][Z_NV];
    double *tim = t + Z_MR * Z_NR;
    OMBRIX_UNROLL
    for (int i = 0; i < Z_MR; i++) {
	OMBRIX_UNROLL
	for (int v = 0; v < Z_NV; v++) {
	    re[i][v] = vload<VDouble>(t + i * Z_NR + v * VD);
	    im[i][v] = vload<VDouble>(tim + i * Z_NR + v * VD);
	}
    }
    for (int k = 0; k < kc; k++) {
	VDouble br[Z_NV], bi[Z_NV];
	OMBRIX_UNROLL
	for (int v = 0; v < Z_NV; v++) {
	    br[v] = vload<VDouble>(b + v * VD);
	    bi[v] = vload<VDouble>(b + Z_NR + v * VD);
	}
	OMBRIX_UNROLL
	for (int i = 0; i < Z_MR; i++) {
	    const double ar = a[i], ai = a[Z_MR + i];
	    OMBRIX_UNROLL
	    for (int v = 0; v < Z_NV; v++) {
		VDouble rr = br[v] * ar, ii = bi[v] * ai;
		VDouble ri = bi[v] * ar, ir = br[v] * ai;
		re[i][v] += rr - ii;
		im[i][v] += ri + ir;
	    }
	}
	a += 2 * Z_MR;
	b += 2 * Z_NR;
    }
    OMBRIX_UNROLL
    for (int i = 0; i < Z_MR; i++) {
	OMBRIX_UNROLL
	for (int v = 0; v < Z_NV; v++) {
	    vstore(t + i * Z_NR + v * VD, re[i][v]);
	    vstore(tim + i * Z_NR + v * VD, im[i][v]);
	}
    }
}
