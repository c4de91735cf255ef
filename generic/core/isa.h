/*
 * isa.h --
 *
 *	The instruction sets the multiversioned kernels are built for (the
 *	element-wise rows, the matrix product, the Fourier transform, the
 *	in-place copies, the reductions and the bytecode interpreter), and the
 *	one choice among them that all of them follow.
 *
 *	x86-64 builds carry a baseline copy of each such kernel (SSE2, which
 *	every x86-64 has) and copies for AVX2 and AVX-512; other builds carry
 *	the baseline only.  The processor is probed once per process.  AVX-512
 *	means the set the element-wise rows are compiled for: avx512f, vl, dq
 *	and bw together; AVX2 means avx2.
 *
 *	No copy enables FMA, although every processor with AVX2 or AVX-512 has
 *	it: a product must be rounded on its own before it is added, as the
 *	plain loops do, and GCC fuses some products into the following sum on
 *	an FMA target even under -ffp-contract=off.  AVX-512F carries fused
 *	instructions of its own, so products that the vectoriser could fuse
 *	are written with OMBRIX_ROUNDED_PRODUCT.  So every copy gives the
 *	baseline's bits, save the sign and payload of a NaN where two NaNs
 *	meet: x86 returns the first source's, and the compiler orders the
 *	sources of a sum or product as it likes.  The element rows pin that
 *	order (elementwise/nanorder.h); the other kernels do not.
 *
 *	The environment variable OMBRIX_ISA (baseline, avx2 or avx512), read
 *	once, makes the kernels use a lower set than the processor's best, so
 *	that benchmarks and tests can run every variant on one machine; a
 *	request above what the processor has gets the best it has, and any
 *	other value is ignored.
 *
 *	Needs nothing but the compiler: the Fourier transform kit includes it
 *	too.
 */

#ifndef OMBRIX_ISA_H
#define OMBRIX_ISA_H

#if defined(__x86_64__) && defined(__GNUC__)
#define OMBRIX_ISA_X86 1
#define OMBRIX_TARGET_AVX2 __attribute__((target("avx2")))
#define OMBRIX_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw")))
#endif

/*
 * For kernels whose loops -O2 leaves scalar (its cheap cost model gives up
 * on them): vectorising those loops is what the copies are for.
 */
#if defined(__GNUC__) && !defined(__clang__)
#define OMBRIX_VECTORIZE __attribute__((optimize("tree-vectorize")))
#else
#define OMBRIX_VECTORIZE
#endif

/*
 * A product rounded on its own before anything is added to it.  GCC turns
 * an interleaved complex product into fused multiply-adds (vfmaddsub) on
 * targets whose instructions include them, even under -ffp-contract=off:
 * AVX-512F has them whether or not FMA is enabled.  Behind the barrier the
 * copies built for different sets give the same bits.  Works on doubles and
 * on vectors of doubles.
 */
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#define OMBRIX_ROUNDED_PRODUCT(a, b) __builtin_assoc_barrier((a) * (b))
#else
#define OMBRIX_ROUNDED_PRODUCT(a, b) ((a) * (b))
#endif

namespace ombrix {

/* Ordered: a kernel built for one set runs wherever a later one does. */
enum Isa { IsaBaseline = 0, IsaAvx2 = 1, IsaAvx512 = 2, IsaCount = 3 };

/* "baseline", "avx2", "avx512"; "?" outside the enum. */
const char *isaName(Isa isa);

/* The widest set this processor runs. */
Isa isaBest();

/* True when the processor runs the set (whatever OMBRIX_ISA says). */
inline bool isaAvailable(Isa isa) {
    return isa >= IsaBaseline && isa <= isaBest();
}

/*
 * The set asked for by a value of OMBRIX_ISA (null when unset) on a
 * processor whose best is best.
 */
Isa isaChoose(const char *request, Isa best);

/* The set every kernel family uses in this process: decided at the first call. */
Isa isaResolve();
inline Isa isaActive() {
    static const Isa active = isaResolve();
    return active;
}

} // namespace ombrix

/*
 * Calls the copy of KERNEL (named KERNEL##Baseline, ##Avx2, ##Avx512) for
 * the active set with template arguments TARGS (wrapped in OMBRIX_TYPES when
 * they hold commas) and call arguments ARGS, and returns.
 */
#define OMBRIX_TYPES(...) __VA_ARGS__
#ifdef OMBRIX_ISA_X86
#define OMBRIX_DISPATCH(KERNEL, TARGS, ARGS)					\
    switch (ombrix::isaActive()) {						\
    case ombrix::IsaAvx512: KERNEL##Avx512<TARGS> ARGS; return;		\
    case ombrix::IsaAvx2: KERNEL##Avx2<TARGS> ARGS; return;			\
    default: KERNEL##Baseline<TARGS> ARGS; return;				\
    }
#else
#define OMBRIX_DISPATCH(KERNEL, TARGS, ARGS) KERNEL##Baseline<TARGS> ARGS; return;
#endif

#endif /* OMBRIX_ISA_H */
