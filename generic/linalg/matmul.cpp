/*
 * matmul.cpp --
 *
 *	The loops of the matrix product: the plain triple loop, a dot-product
 *	walk for products with few result columns (matrix times vector), and a
 *	blocked walk that packs panels of both operands (converted to the result
 *	type on the way) and runs register-blocked micro-kernels compiled for
 *	each instruction set of isa.h, the one in use being chosen at run
 *	time.  All three add the terms of each result element in the same
 *	order, so they give identical results.
 */

#include "core/ombrixInt.h"
#include "elementwise/elementops.h"
#include "core/elemtypes.h"
#include "linalg/matmul.h"
#include "core/isa.h"

#include <cstdint>
#include <cstring>

namespace ombrix {

namespace matmul {

/* --- The micro-kernels, one namespace per instruction set ---------------- */

#define MM_TARGET
#define MM_VBYTES 16
#define MM_D_MR 6
#define MM_D_NV 2
#define MM_I_MR 6
#define MM_I_NV 2
#define MM_Z_MR 2
#define MM_Z_NV 2
namespace baseline {
#include "linalg/matmul_kernel.h"
}
#undef MM_TARGET
#undef MM_VBYTES
#undef MM_D_MR
#undef MM_D_NV
#undef MM_I_MR
#undef MM_I_NV
#undef MM_Z_MR
#undef MM_Z_NV

#ifdef OMBRIX_ISA_X86
#define MM_TARGET OMBRIX_TARGET_AVX2
#define MM_VBYTES 32
#define MM_D_MR 6
#define MM_D_NV 2
#define MM_I_MR 6
#define MM_I_NV 2
#define MM_Z_MR 2
#define MM_Z_NV 2
namespace avx2 {
#include "linalg/matmul_kernel.h"
}
#undef MM_TARGET
#undef MM_VBYTES
#undef MM_D_MR
#undef MM_D_NV
#undef MM_I_MR
#undef MM_I_NV
#undef MM_Z_MR
#undef MM_Z_NV

#define MM_TARGET OMBRIX_TARGET_AVX512
#define MM_VBYTES 64
#define MM_D_MR 12
#define MM_D_NV 2
#define MM_I_MR 12
#define MM_I_NV 2
#define MM_Z_MR 6
#define MM_Z_NV 2
namespace avx512 {
#include "linalg/matmul_kernel.h"
}
#undef MM_TARGET
#undef MM_VBYTES
#undef MM_D_MR
#undef MM_D_NV
#undef MM_I_MR
#undef MM_I_NV
#undef MM_Z_MR
#undef MM_Z_NV
#endif

namespace {

/* One micro-kernel with its tile shape. */
template <class Elem> struct Micro {
    void (*fn)(int kc, const Elem *a, const Elem *b, Elem *t);
    int mr, nr;
};

struct KernelSet {
    Micro<uint32_t> intK;
    Micro<double> doubleK;
    Micro<double> complexK;
};

#define OMBRIX_KERNEL_SET(ns)                                                    \
    {{ns::microInt, ns::I_MR, ns::I_NR},                                        \
     {ns::microDouble, ns::D_MR, ns::D_NR},                                     \
     {ns::microComplex, ns::Z_MR, ns::Z_NR}}

const KernelSet kernelSets[IsaCount] = {
    OMBRIX_KERNEL_SET(baseline),
#ifdef OMBRIX_ISA_X86
    OMBRIX_KERNEL_SET(avx2),
    OMBRIX_KERNEL_SET(avx512),
#else
    OMBRIX_KERNEL_SET(baseline),
    OMBRIX_KERNEL_SET(baseline),
#endif
};

/* --- Element arithmetic in the result type -------------------------------- */

template <class T> inline T load(const char *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline NaWideInt mul(NaWideInt a, NaWideInt b) { return wrapMul(a, b); }
inline double mul(double a, double b) { return product(a, b); }
inline NumArray_Complex mul(NumArray_Complex a, NumArray_Complex b) { return complexProduct(a, b); }

/* Sums as the element-wise "+" forms them. */
template <class T> inline T add(T a, T b) { return Plus::apply(a, b); }

/* --- The plain loops ------------------------------------------------------ */

template <class L, class R>
void plainContract(const MatmulOperand &l, const MatmulOperand &r, int K, void *outv) {
    using Res = CommonElem<L, R>;
    Res *out = static_cast<Res *>(outv);
    const ptrdiff_t lp = l.pitch, rp = r.pitch;
    for (int i = 0; i < l.count; i++) {
	for (int j = 0; j < r.count; j++) {
	    const char *a = l.starts[i], *b = r.starts[j];
	    Res s = zeroOf<Res>();
	    for (int k = 0; k < K; k++, a += lp, b += rp) {
		s = add(s, mul(widen<Res>(load<L>(a)), widen<Res>(load<R>(b))));
	    }
	    *out++ = s;
	}
    }
}

template <class L, class R>
void outerProduct(const char *l, int lpitch, int n, const char *r, int rpitch, int m, void *outv) {
    using Res = CommonElem<L, R>;
    Res *out = static_cast<Res *>(outv);
    for (int i = 0; i < n; i++, l += lpitch) {
	const L a = load<L>(l);
	const char *b = r;
	for (int j = 0; j < m; j++, b += rpitch) {
	    *out++ = mul(widen<Res>(a), widen<Res>(load<R>(b)));
	}
    }
}

/*
 * Few result columns: DOT_ROWS rows at a time, each with its own
 * accumulator, so the left operand streams through once while the
 * additions of different rows overlap.
 */
constexpr int DOT_ROWS = 16;
#define OMBRIX_UNROLL_ROWS _Pragma("GCC unroll 16")

template <class L, class R>
void dotContract(const MatmulOperand &l, const MatmulOperand &r, int K, void *outv) {
    using Res = CommonElem<L, R>;
    Res *out = static_cast<Res *>(outv);
    const int I = l.count, J = r.count;
    const ptrdiff_t lp = l.pitch, rp = r.pitch;
    const int full = I - I % DOT_ROWS;
    for (int j = 0; j < J; j++) {
	for (int i0 = 0; i0 < full; i0 += DOT_ROWS) {
	    const char *a[DOT_ROWS];
	    Res acc[DOT_ROWS];
	    OMBRIX_UNROLL_ROWS
	    for (int ii = 0; ii < DOT_ROWS; ii++) {
		a[ii] = l.starts[i0 + ii];
		acc[ii] = zeroOf<Res>();
	    }
	    const char *b = r.starts[j];
	    ptrdiff_t off = 0;
	    for (int k = 0; k < K; k++, b += rp, off += lp) {
		const Res bk = widen<Res>(load<R>(b));
		OMBRIX_UNROLL_ROWS
		for (int ii = 0; ii < DOT_ROWS; ii++) {
		    acc[ii] = add(acc[ii], mul(widen<Res>(load<L>(a[ii] + off)), bk));
		}
	    }
	    OMBRIX_UNROLL_ROWS
	    for (int ii = 0; ii < DOT_ROWS; ii++) out[(ptrdiff_t) (i0 + ii) * J + j] = acc[ii];
	}
	for (int i = full; i < I; i++) {
	    const char *a = l.starts[i], *b = r.starts[j];
	    Res s = zeroOf<Res>();
	    for (int k = 0; k < K; k++, a += lp, b += rp) {
		s = add(s, mul(widen<Res>(load<L>(a)), widen<Res>(load<R>(b))));
	    }
	    out[(ptrdiff_t) i * J + j] = s;
	}
    }
}

/* --- The blocked walk ----------------------------------------------------- */

/*
 * How a result type lives in the kernels: the lane type, the number of
 * planes (complex: real parts, then imaginary parts) and the kernel.
 */
template <class Res> struct Planes;
template <> struct Planes<NaWideInt> {
    typedef uint32_t Elem;
    static constexpr int count = 1;
    static const Micro<Elem> &micro(const KernelSet &ks) { return ks.intK; }
    static void put(Elem *p, ptrdiff_t, NaWideInt v) { *p = (uint32_t) v; }
    static NaWideInt get(const Elem *p, ptrdiff_t) { return (NaWideInt) *p; }
};
template <> struct Planes<double> {
    typedef double Elem;
    static constexpr int count = 1;
    static const Micro<Elem> &micro(const KernelSet &ks) { return ks.doubleK; }
    static void put(Elem *p, ptrdiff_t, double v) { *p = v; }
    static double get(const Elem *p, ptrdiff_t) { return *p; }
};
template <> struct Planes<NumArray_Complex> {
    typedef double Elem;
    static constexpr int count = 2;
    static const Micro<Elem> &micro(const KernelSet &ks) { return ks.complexK; }
    static void put(Elem *p, ptrdiff_t plane, NumArray_Complex v) {
	p[0] = v.re;
	p[plane] = v.im;
    }
    static NumArray_Complex get(const Elem *p, ptrdiff_t plane) { return {p[0], p[plane]}; }
};

constexpr int KC = 256;		/* terms per packed block */
constexpr int MC_TARGET = 144;	/* left rows per packed block (rounded to MR) */
constexpr int NC_TARGET = 2048;	/* right columns per packed block (rounded to NR) */

/* Packed panels start on a boundary of the widest vectors. */
constexpr size_t PANEL_ALIGN = 64;

/*
 * Packs vectors first .. first + cnt - 1 of an operand, terms k0 .. k0 + kc
 * - 1, into groups of w vectors: group g holds, for each k, the planes of
 * its w vectors' elements at k (missing vectors of the last group as
 * zeros).  The source is read along its faster direction.
 */
template <class Src, class Res>
void pack(const MatmulOperand &op, int first, int cnt, int k0, int kc, int w,
	  typename Planes<Res>::Elem *dst) {
    typedef Planes<Res> P;
    const ptrdiff_t pitch = op.pitch;
    const ptrdiff_t plane = w;			/* distance between the planes of one k */
    const ptrdiff_t rowLen = (ptrdiff_t) w * P::count;	/* elements per k of one group */
    for (int g = 0; g < cnt; g += w) {
	typename P::Elem *grp = dst + (ptrdiff_t) g * kc * P::count;
	const int have = cnt - g < w ? cnt - g : w;
	if (pitch == (ptrdiff_t) sizeof(Src)) {
	    for (int v = 0; v < have; v++) {
		const char *src = op.starts[first + g + v] + (ptrdiff_t) k0 * pitch;
		typename P::Elem *d = grp + v;
		for (int k = 0; k < kc; k++, src += pitch, d += rowLen) {
		    P::put(d, plane, widen<Res>(load<Src>(src)));
		}
	    }
	} else {
	    for (int k = 0; k < kc; k++) {
		const ptrdiff_t off = (ptrdiff_t) (k0 + k) * pitch;
		typename P::Elem *d = grp + (ptrdiff_t) k * rowLen;
		for (int v = 0; v < have; v++) {
		    P::put(d + v, plane, widen<Res>(load<Src>(op.starts[first + g + v] + off)));
		}
	    }
	}
	for (int v = have; v < w; v++) {
	    typename P::Elem *d = grp + v;
	    for (int k = 0; k < kc; k++, d += rowLen) P::put(d, plane, zeroOf<Res>());
	}
    }
}

inline int roundUp(int n, int q) { return (n + q - 1) / q * q; }

template <class L, class R>
void blockedContract(Isa isa, const MatmulOperand &l, const MatmulOperand &r, int K, void *outv) {
    using Res = CommonElem<L, R>;
    typedef Planes<Res> P;
    typedef typename P::Elem Elem;
    const Micro<Elem> &mk = P::micro(kernelSets[isa]);
    const int MR = mk.mr, NR = mk.nr;
    const int I = l.count, J = r.count;
    Res *out = static_cast<Res *>(outv);

    const int MC = roundUp(I < MC_TARGET ? I : MC_TARGET, MR);
    const int NC = roundUp(J < NC_TARGET ? J : NC_TARGET, NR);
    const int KB = K < KC ? K : KC;
    Workspace<Elem> apack((size_t) MC * KB * P::count, PANEL_ALIGN);
    Workspace<Elem> bpack((size_t) NC * KB * P::count, PANEL_ALIGN);
    Workspace<Elem> tile((size_t) MR * NR * P::count, PANEL_ALIGN);
    const ptrdiff_t plane = (ptrdiff_t) MR * NR;

    for (int jc = 0; jc < J; jc += NC) {
	const int nc = J - jc < NC ? J - jc : NC;
	for (int pc = 0; pc < K; pc += KC) {
	    const int kc = K - pc < KC ? K - pc : KC;
	    pack<R, Res>(r, jc, nc, pc, kc, NR, bpack.get());
	    for (int ic = 0; ic < I; ic += MC) {
		const int mc = I - ic < MC ? I - ic : MC;
		pack<L, Res>(l, ic, mc, pc, kc, MR, apack.get());
		for (int jr = 0; jr < nc; jr += NR) {
		    const int nr = nc - jr < NR ? nc - jr : NR;
		    const Elem *bp = bpack.get() + (ptrdiff_t) jr * kc * P::count;
		    for (int ir = 0; ir < mc; ir += MR) {
			const int mr = mc - ir < MR ? mc - ir : MR;
			const Elem *ap = apack.get() + (ptrdiff_t) ir * kc * P::count;
			Elem *t = tile.get();
			Res *c = out + (ptrdiff_t) (ic + ir) * J + jc + jr;
			/* The first block starts every sum at zero. */
			for (int i = 0; i < MR; i++) {
			    for (int j = 0; j < NR; j++) {
				Res v = (pc == 0 || i >= mr || j >= nr) ? zeroOf<Res>()
									: c[(ptrdiff_t) i * J + j];
				P::put(t + i * NR + j, plane, v);
			    }
			}
			mk.fn(kc, ap, bp, t);
			for (int i = 0; i < mr; i++) {
			    for (int j = 0; j < nr; j++) {
				c[(ptrdiff_t) i * J + j] = P::get(t + i * NR + j, plane);
			    }
			}
		    }
		}
	    }
	}
    }
}

/* Below this many multiply-adds the packing costs more than it saves. */
constexpr long long SMALL_WORK = 4096;
/* Up to this many result columns the dot-product walk reads the left once. */
constexpr int DOT_MAX_COLUMNS = 2;

template <class L, class R>
void contract(const MatmulOperand &l, const MatmulOperand &r, int K, void *out) {
    const long long work = (long long) l.count * r.count * K;
    if (work < SMALL_WORK) {
	plainContract<L, R>(l, r, K, out);
    } else if (r.count <= DOT_MAX_COLUMNS) {
	dotContract<L, R>(l, r, K, out);
    } else {
	blockedContract<L, R>(isaActive(), l, r, K, out);
    }
}

typedef void (*BlockedFn)(Isa, const MatmulOperand &, const MatmulOperand &, int, void *);

/* The loops of one walk, one per pair of element types (see elemtypes.h). */
struct Contractions : EveryPair {
    typedef MatmulContractFn Routine;
    template <class L, class R> static constexpr Routine loop = contract<L, R>;
};
struct PlainContractions : EveryPair {
    typedef MatmulContractFn Routine;
    template <class L, class R> static constexpr Routine loop = plainContract<L, R>;
};
struct BlockedContractions : EveryPair {
    typedef BlockedFn Routine;
    template <class L, class R> static constexpr Routine loop = blockedContract<L, R>;
};
struct OuterProducts : EveryPair {
    typedef MatmulOuterFn Routine;
    template <class L, class R> static constexpr Routine loop = outerProduct<L, R>;
};

constexpr PairTable<BlockedFn> blockedTable = pairTable<BlockedContractions>();
constexpr PairTable<MatmulContractFn> plainTable = pairTable<PlainContractions>();

} // namespace

void contractWith(int ltype, int rtype, Isa isa, bool plain, const MatmulOperand &left,
		  const MatmulOperand &right, int K, void *out) {
    const int pair = pairSlot(ltype, rtype);
    if (plain) {
	plainTable[pair](left, right, K, out);
    } else {
	blockedTable[pair](isa, left, right, K, out);
    }
}

} // namespace matmul

const PairTable<MatmulContractFn> NumArrayDotCmd_table = pairTable<matmul::Contractions>();
const PairTable<MatmulOuterFn> NumArrayDotCmd_outer_table = pairTable<matmul::OuterProducts>();

} // namespace ombrix
