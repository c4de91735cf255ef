/*
 * fftkit.h --
 *
 *	The package's discrete Fourier transform of complex vectors of any
 *	length N >= 1:
 *
 *	    out[k] = sum over n < N of in[n] * exp(-sign * 2 pi i n k / N)
 *
 *	sign +1 is the forward transform, -1 the inverse; neither divides by
 *	N.  A transform is made for a length and sign, run any number of times
 *	and released.  Smooth lengths run as a mixed-radix transform (radix 4,
 *	2, 3, 5, 7 and small odd primes), lengths with a large prime factor
 *	through Bluestein's chirp convolution, so that every length costs
 *	O(N log N).  The kit allocates its own memory and throws nothing: a
 *	shortage is reported to the caller as a size.
 *
 *	The tables of a transform (its plan) are kept after release in a cache
 *	of recently used plans, bounded in bytes, so that the next transform of
 *	that length and sign starts without making them again.  Transforms may
 *	be made, run and released in several threads at once.
 */

#ifndef OMBRIX_FFTKIT_H
#define OMBRIX_FFTKIT_H

#include "ombrixapi.h"

#include <stddef.h>

typedef struct fft_set *fft_object;

/*
 * Makes a transform for length N and sign (+1 or -1).  Returns null when N
 * is below 1 or above 2^29, the sign is neither, or memory runs out.  All
 * working memory is taken here: fft_exec allocates nothing.
 */
fft_object fft_init(int N, int sign);

/*
 * As fft_init, with the width of the vector kernels chosen by the caller:
 * 1 (scalar), 2 (the baseline: SSE2 on x86-64), on x86 also 4 (AVX2) and
 * 8 (AVX-512); 0 picks the width of the instruction set in use (isa.h),
 * and a width the processor does not run gives null.  Every width
 * computes bit-identical results.
 */
fft_object fft_init_width(int N, int sign, int width);

/*
 * As fft_init_width; when the null result is for want of memory,
 * *missing (when given) receives the size in bytes of the request that
 * failed, otherwise 0.
 */
fft_object fft_init_checked(int N, int sign, int width, size_t *missing);

/*
 * Transforms N values from inp into oup.  The two must not overlap; inp is
 * not changed.  One transform runs one exec at a time (it owns its
 * workspace); several transforms of the same length, even in different
 * threads, run at once.
 */
void fft_exec(fft_object obj, const NumArray_Complex *inp, NumArray_Complex *oup);

/* Releases a transform; null is allowed. */
void free_fft(fft_object obj);

/* The vector width a transform runs with (for tests and benchmarks). */
int fft_width(fft_object obj);

/* True when the transform goes through Bluestein's convolution. */
int fft_is_bluestein(fft_object obj);

/* The length of Bluestein's inner transform, 0 for a direct transform. */
long fft_inner_length(fft_object obj);

/*
 * The plan cache, for tests and benchmarks.  A plan is kept by length, sign
 * and width; the bytes it counts against the cap are fft_kept_bytes (its
 * tables, one spare workspace and the cache's own record of it).  Plans are
 * evicted least recently used first; one whose kept bytes alone exceed the
 * cap is used by its transforms and freed with the last of them.
 */
typedef struct fft_cache_stats {
    size_t plans;		/* plans kept now */
    size_t bytes;		/* their kept bytes: never above cap */
    size_t cap;
    size_t hits, misses, evictions;	/* since the process began */
} fft_cache_stats;

/* What keeping the transform's plan counts against the cap. */
size_t fft_kept_bytes(fft_object obj);

/* Sets the cap in bytes (64 MB at first), evicting down to it at once (0
 * keeps nothing); returns the previous cap. */
size_t fft_cache_cap(size_t bytes);

void fft_cache_get_stats(fft_cache_stats *stats);

/* True when a plan for N, sign and width (0: the width in use) is kept. */
int fft_cache_holds(int N, int sign, int width);

#endif /* OMBRIX_FFTKIT_H */
