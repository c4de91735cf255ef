/*
 * nanorder_kernel.h --
 *
 *	The rows of nanorder.h for one instruction set.  No include guard:
 *	nanorder.h includes this file once per set, inside the set's namespace
 *	and target region, with OMBRIX_NANORDER_LANES (doubles per vector: 2,
 *	4 or 8) and OMBRIX_NANORDER_VEX (1 for the VEX/EVEX encodings, 0 for
 *	SSE2's) defined.
 *
 *	Every addition and product below is one instruction whose first source
 *	is the left operand (in AT&T order, the last but one operand): that
 *	instruction returns the first source's NaN when both are NaN.
 */

#define OMBRIX_NANORDER_INLINE inline __attribute__((always_inline))

/* The vector of the body and the two-lane vector of the rest (one complex number). */
typedef double Wide __attribute__((vector_size(8 * OMBRIX_NANORDER_LANES)));
typedef double Narrow __attribute__((vector_size(16)));
typedef int IntPair __attribute__((vector_size(8)));
typedef int IntQuad __attribute__((vector_size(16)));
typedef int IntOct __attribute__((vector_size(32)));
typedef double Quad __attribute__((vector_size(32)));

template <class V> constexpr int lanesOf = (int) (sizeof(V) / sizeof(double));

/* --- Sums and products with the left operand first ----------------------- */

#if OMBRIX_NANORDER_VEX
OMBRIX_NANORDER_INLINE double add(double l, double r) {
    double s;
    asm("vaddsd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(l), "xm"(r));
    return s;
}
OMBRIX_NANORDER_INLINE double mul(double l, double r) {
    double s;
    asm("vmulsd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(l), "xm"(r));
    return s;
}
OMBRIX_NANORDER_INLINE Narrow add(Narrow l, Narrow r) {
    Narrow s;
    asm("vaddpd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(l), "xm"(r));
    return s;
}
OMBRIX_NANORDER_INLINE Narrow mul(Narrow l, Narrow r) {
    Narrow s;
    asm("vmulpd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(l), "xm"(r));
    return s;
}
/* (a0 - b0, a1 + b1) */
OMBRIX_NANORDER_INLINE Narrow addsub(Narrow a, Narrow b) {
    Narrow s;
    asm("vaddsubpd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(a), "xm"(b));
    return s;
}
#else
/* Legacy encoding: the destination is the first source; memory operands
 * would have to be aligned, so registers only. */
OMBRIX_NANORDER_INLINE double add(double l, double r) {
    asm("addsd {%1, %0|%0, %1}" : "+x"(l) : "x"(r));
    return l;
}
OMBRIX_NANORDER_INLINE double mul(double l, double r) {
    asm("mulsd {%1, %0|%0, %1}" : "+x"(l) : "x"(r));
    return l;
}
OMBRIX_NANORDER_INLINE Narrow add(Narrow l, Narrow r) {
    asm("addpd {%1, %0|%0, %1}" : "+x"(l) : "x"(r));
    return l;
}
OMBRIX_NANORDER_INLINE Narrow mul(Narrow l, Narrow r) {
    asm("mulpd {%1, %0|%0, %1}" : "+x"(l) : "x"(r));
    return l;
}
/* SSE2 has no addsubpd: the difference's low lane, the sum's high one. */
OMBRIX_NANORDER_INLINE Narrow addsub(Narrow a, Narrow b) {
    return __builtin_shufflevector(a - b, add(a, b), 0, 3);
}
#endif

#if OMBRIX_NANORDER_LANES == 4
OMBRIX_NANORDER_INLINE Wide add(Wide l, Wide r) {
    Wide s;
    asm("vaddpd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(l), "xm"(r));
    return s;
}
OMBRIX_NANORDER_INLINE Wide mul(Wide l, Wide r) {
    Wide s;
    asm("vmulpd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(l), "xm"(r));
    return s;
}
OMBRIX_NANORDER_INLINE Wide addsub(Wide a, Wide b) {
    Wide s;
    asm("vaddsubpd {%2, %1, %0|%0, %1, %2}" : "=x"(s) : "x"(a), "xm"(b));
    return s;
}
#elif OMBRIX_NANORDER_LANES == 8
OMBRIX_NANORDER_INLINE Wide add(Wide l, Wide r) {
    Wide s;
    asm("vaddpd {%2, %1, %0|%0, %1, %2}" : "=v"(s) : "v"(l), "vm"(r));
    return s;
}
OMBRIX_NANORDER_INLINE Wide mul(Wide l, Wide r) {
    Wide s;
    asm("vmulpd {%2, %1, %0|%0, %1, %2}" : "=v"(s) : "v"(l), "vm"(r));
    return s;
}
/* Eight lanes have no vaddsubpd: both results, then the lanes of each. */
OMBRIX_NANORDER_INLINE Wide addsub(Wide a, Wide b) {
    return __builtin_shufflevector(a - b, add(a, b), 0, 9, 2, 11, 4, 13, 6, 15);
}
#endif

/* --- Lanes of interleaved complex numbers (re, im, re, im, ...) ---------- */

template <class V> OMBRIX_NANORDER_INLINE V dupRe(V v) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(v, v, 0, 0);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(v, v, 0, 0, 2, 2);
    else return __builtin_shufflevector(v, v, 0, 0, 2, 2, 4, 4, 6, 6);
}
template <class V> OMBRIX_NANORDER_INLINE V dupIm(V v) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(v, v, 1, 1);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(v, v, 1, 1, 3, 3);
    else return __builtin_shufflevector(v, v, 1, 1, 3, 3, 5, 5, 7, 7);
}
/* (im, re) of every number */
template <class V> OMBRIX_NANORDER_INLINE V swapParts(V v) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(v, v, 1, 0);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(v, v, 1, 0, 3, 2);
    else return __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
}
/* (a0 + b0, a1 - b1) in every number */
template <class V> OMBRIX_NANORDER_INLINE V subadd(V a, V b) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(add(a, b), a - b, 0, 3);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(add(a, b), a - b, 0, 5, 2, 7);
    else return __builtin_shufflevector(add(a, b), a - b, 0, 9, 2, 11, 4, 13, 6, 15);
}
/* The doubles, or the complex numbers, in the opposite order. */
template <class V> OMBRIX_NANORDER_INLINE V reverseReal(V v) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(v, v, 1, 0);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(v, v, 3, 2, 1, 0);
    else return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
}
template <class V> OMBRIX_NANORDER_INLINE V reverseComplex(V v) {
    if constexpr (lanesOf<V> == 2) return v;
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(v, v, 2, 3, 0, 1);
    else return __builtin_shufflevector(v, v, 6, 7, 4, 5, 2, 3, 0, 1);
}

/*
 * complexProduct of elementops.h: (ac - bd) + (ad + bc)i.  The first
 * products pair l's real part with r, the second l's imaginary part with
 * r's parts swapped, so that l's part is the first source of all four.
 */
template <class V> OMBRIX_NANORDER_INLINE V product(V l, V r) {
    return addsub(mul(dupRe(l), r), mul(dupIm(l), swapParts(r)));
}
/*
 * complexQuotient: ((ac + bd) + (bc - ad)i) / (c^2 + d^2), l = a + bi,
 * r = c + di.  u = (ac, bc), w = (bd, ad): l's part first in each.
 */
template <class V> OMBRIX_NANORDER_INLINE V quotient(V l, V r) {
    V squares = mul(r, r);
    V den = add(dupRe(squares), dupIm(squares));
    V u = mul(l, dupRe(r));
    V w = mul(swapParts(l), dupIm(r));
    return subadd(u, w) / den;
}

/* One operation on lanes of doubles or of complex numbers. */
template <NanPin P, class V> OMBRIX_NANORDER_INLINE V real(V l, V r) {
    static_assert(P == NanPin::Sum || P == NanPin::Product, "a real formula with two NaN operands");
    if constexpr (P == NanPin::Sum) return add(l, r);
    else return mul(l, r);
}
template <NanPin P, class V> OMBRIX_NANORDER_INLINE V complex(V l, V r) {
    if constexpr (P == NanPin::Sum) return add(l, r);
    else if constexpr (P == NanPin::Product) return product(l, r);
    else if constexpr (P == NanPin::Quotient) return quotient(l, r);
    else return quotient(r, l);
}

/* --- Reading the operands ------------------------------------------------ */

template <class V> OMBRIX_NANORDER_INLINE V loadLanes(const double *p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class V> OMBRIX_NANORDER_INLINE void storeLanes(double *p, V v) {
    std::memcpy(p, &v, sizeof v);
}
template <class V> OMBRIX_NANORDER_INLINE V splatReal(double x) {
    V v;
    for (int k = 0; k < lanesOf<V>; k++) v[k] = x;
    return v;
}

/* Elements j .. j + lanes - 1 of a real operand. */
template <class V, int S> OMBRIX_NANORDER_INLINE V readReal(Row<double, S> s, int j) {
    if constexpr (S == 1) return loadLanes<V>(s.p + j);
    else return reverseReal(loadLanes<V>(s.p - j - (lanesOf<V> - 1)));
}
template <class V> OMBRIX_NANORDER_INLINE V readReal(Splat<double> s, int) {
    return splatReal<V>(s.v);
}
template <int S> OMBRIX_NANORDER_INLINE double readOne(Row<double, S> s, int j) {
    return s.p[(ptrdiff_t) j * S];
}
OMBRIX_NANORDER_INLINE double readOne(Strided<double> s, int j) {
    return s.p[(ptrdiff_t) j * s.stride];
}
OMBRIX_NANORDER_INLINE double readOne(Splat<double> s, int) {
    return s.v;
}

/* The reals of x widened to complex numbers (x, +0.0), interleaved. */
template <class V, class R> OMBRIX_NANORDER_INLINE V interleaveZero(R x) {
    const R zero = {};
    if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(x, zero, 0, 2, 1, 3);
    else return __builtin_shufflevector(x, zero, 0, 4, 1, 5, 2, 6, 3, 7);
}

/* Elements j .. j + lanes / 2 - 1 of a complex, real or int operand, as complex numbers. */
template <class V, int S> OMBRIX_NANORDER_INLINE V readComplex(Row<NumArray_Complex, S> s, int j) {
    constexpr int k = lanesOf<V> / 2;
    if constexpr (S == 1) return loadLanes<V>(reinterpret_cast<const double *>(s.p + j));
    else return reverseComplex(loadLanes<V>(reinterpret_cast<const double *>(s.p - j - (k - 1))));
}
template <class V, int S> OMBRIX_NANORDER_INLINE V readComplex(Row<double, S> s, int j) {
    constexpr int k = lanesOf<V> / 2;
    if constexpr (k == 1) {
	return V{s.p[(ptrdiff_t) j * S], 0.0};
    } else {
	typedef std::conditional_t<k == 2, Narrow, Quad> Reals;
	Reals x = readReal<Reals>(Row<double, S>{s.p}, j);
	return interleaveZero<V>(x);
    }
}
template <class V, int S> OMBRIX_NANORDER_INLINE V readComplex(Row<NaWideInt, S> s, int j) {
    constexpr int k = lanesOf<V> / 2;
    if constexpr (k == 1) {
	return V{(double) s.p[(ptrdiff_t) j * S], 0.0};
    } else {
	typedef std::conditional_t<k == 2, IntPair, IntQuad> Ints;
	typedef std::conditional_t<k == 2, Narrow, Quad> Reals;
	Ints i;
	std::memcpy(&i, S == 1 ? s.p + j : s.p - j - (k - 1), sizeof i);
	Reals x = __builtin_convertvector(i, Reals);
	if constexpr (S == -1) x = reverseReal(x);
	return interleaveZero<V>(x);
    }
}
template <class V> OMBRIX_NANORDER_INLINE V readComplex(Splat<NumArray_Complex> s, int) {
    V v;
    for (int k = 0; k < lanesOf<V>; k += 2) {
	v[k] = s.v.re;
	v[k + 1] = s.v.im;
    }
    return v;
}
/* One element of any stride, as two lanes. */
template <class V, class T> OMBRIX_NANORDER_INLINE V readComplex(Strided<T> s, int j) {
    static_assert(lanesOf<V> == 2, "strided operands are read one element at a time");
    const T &x = s.p[(ptrdiff_t) j * s.stride];
    if constexpr (std::is_same<T, NumArray_Complex>::value) return V{x.re, x.im};
    else return V{(double) x, 0.0};
}

/* --- Split lanes -----------------------------------------------------------
 *
 * A complex operand met by a row of reals or ints: the real parts of as
 * many numbers as a vector has lanes in one vector, their imaginary parts
 * in another (a widened real's are +0.0), so that the formulas run on
 * whole vectors without shuffling the parts of every number.
 */

struct Split {
    Wide re, im;
};

template <class V> OMBRIX_NANORDER_INLINE V evenLanes(V a, V b) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(a, b, 0, 2);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(a, b, 0, 2, 4, 6);
    else return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
}
template <class V> OMBRIX_NANORDER_INLINE V oddLanes(V a, V b) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(a, b, 1, 3);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(a, b, 1, 3, 5, 7);
    else return __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
}
/* (a0, b0, a1, b1, ...) from the first half of a and b, and from the second. */
template <class V> OMBRIX_NANORDER_INLINE V interleaveLow(V a, V b) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(a, b, 0, 2);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(a, b, 0, 4, 1, 5);
    else return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
}
template <class V> OMBRIX_NANORDER_INLINE V interleaveHigh(V a, V b) {
    if constexpr (lanesOf<V> == 2) return __builtin_shufflevector(a, b, 1, 3);
    else if constexpr (lanesOf<V> == 4) return __builtin_shufflevector(a, b, 2, 6, 3, 7);
    else return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
}

/* Numbers j .. j + lanes - 1 of an operand. */
template <int S> OMBRIX_NANORDER_INLINE Split readSplit(Row<NumArray_Complex, S> s, int j) {
    constexpr int k = lanesOf<Wide>;
    const double *p = reinterpret_cast<const double *>(S == 1 ? s.p + j : s.p - j - (k - 1));
    Wide a = loadLanes<Wide>(p), b = loadLanes<Wide>(p + k);
    Split x{evenLanes(a, b), oddLanes(a, b)};
    if constexpr (S == -1) {
	x.re = reverseReal(x.re);
	x.im = reverseReal(x.im);
    }
    return x;
}
template <int S> OMBRIX_NANORDER_INLINE Split readSplit(Row<double, S> s, int j) {
    return Split{readReal<Wide>(s, j), Wide{}};
}
template <int S> OMBRIX_NANORDER_INLINE Split readSplit(Row<NaWideInt, S> s, int j) {
    constexpr int k = lanesOf<Wide>;
    typedef std::conditional_t<k == 2, IntPair, std::conditional_t<k == 4, IntQuad, IntOct>> Ints;
    Ints i;
    std::memcpy(&i, S == 1 ? s.p + j : s.p - j - (k - 1), sizeof i);
    Wide x = __builtin_convertvector(i, Wide);
    if constexpr (S == -1) x = reverseReal(x);
    return Split{x, Wide{}};
}
OMBRIX_NANORDER_INLINE Split readSplit(Splat<NumArray_Complex> s, int) {
    return Split{splatReal<Wide>(s.v.re), splatReal<Wide>(s.v.im)};
}
OMBRIX_NANORDER_INLINE void storeSplit(double *o, Split x) {
    storeLanes(o, interleaveLow(x.re, x.im));
    storeLanes(o + lanesOf<Wide>, interleaveHigh(x.re, x.im));
}

/* The formulas of elementops.h on split lanes, term by term. */
OMBRIX_NANORDER_INLINE Split splitQuotient(Split l, Split r) {
    Wide den = add(mul(r.re, r.re), mul(r.im, r.im));
    return Split{add(mul(l.re, r.re), mul(l.im, r.im)) / den, (mul(l.im, r.re) - mul(l.re, r.im)) / den};
}
template <NanPin P> OMBRIX_NANORDER_INLINE Split split(Split l, Split r) {
    if constexpr (P == NanPin::Sum) {
	return Split{add(l.re, r.re), add(l.im, r.im)};
    } else if constexpr (P == NanPin::Product) {
	return Split{mul(l.re, r.re) - mul(l.im, r.im), add(mul(l.re, r.im), mul(l.im, r.re))};
    } else if constexpr (P == NanPin::Quotient) {
	return splitQuotient(l, r);
    } else {
	return splitQuotient(r, l);
    }
}

/* True for an operand that is a row of reals or ints. */
template <class S> constexpr bool realRow = false;
template <int S> constexpr bool realRow<Row<double, S>> = true;
template <int S> constexpr bool realRow<Row<NaWideInt, S>> = true;

/* --- The rows -------------------------------------------------------------- */

/*
 * out[j] = l(j) op r(j) for j < n: the widest vectors while they fill,
 * then two lanes, then single doubles.  Unrolled four times, as the
 * plain rows of rowkernels.h are.  out may be l's own row: each vector is
 * read before it is written.
 */
template <NanPin P, class LS, class RS>
OMBRIX_NANORDER_INLINE void rowBody(double *out, LS l, RS r, int n) {
    int j = 0;
#pragma GCC unroll 4
    for (; j + lanesOf<Wide> <= n; j += lanesOf<Wide>) {
	storeLanes(out + j, real<P>(readReal<Wide>(l, j), readReal<Wide>(r, j)));
    }
    if constexpr (lanesOf<Wide> > 2) {
	for (; j + 2 <= n; j += 2) storeLanes(out + j, real<P>(readReal<Narrow>(l, j), readReal<Narrow>(r, j)));
    }
    for (; j < n; j++) out[j] = real<P>(readOne(l, j), readOne(r, j));
}

/*
 * Complex rows: whole vectors of numbers, in split lanes where a row of
 * reals or ints takes part, then one number at a time.
 */
template <NanPin P, class LS, class RS>
OMBRIX_NANORDER_INLINE void rowBody(NumArray_Complex *out, LS l, RS r, int n) {
    double *o = reinterpret_cast<double *>(out);
    int j = 0;
    if constexpr (realRow<LS> || realRow<RS>) {
	constexpr int k = lanesOf<Wide>;
#pragma GCC unroll 2
	for (; j + k <= n; j += k) storeSplit(o + 2 * j, split<P>(readSplit(l, j), readSplit(r, j)));
    } else if constexpr (lanesOf<Wide> > 2) {
	constexpr int k = lanesOf<Wide> / 2;
#pragma GCC unroll 4
	for (; j + k <= n; j += k) {
	    storeLanes(o + 2 * j, complex<P>(readComplex<Wide>(l, j), readComplex<Wide>(r, j)));
	}
    }
#pragma GCC unroll 4
    for (; j < n; j++) storeLanes(o + 2 * j, complex<P>(readComplex<Narrow>(l, j), readComplex<Narrow>(r, j)));
}

/*
 * A result row apart from both operands; and a row changed in place,
 * t[j] = t[j] op r(j), read through the pointer it is written through so
 * that the loads of one step need not wait for the stores of the last.
 */
template <NanPin P, class W, class LS, class RS>
void row(W *__restrict out, LS l, RS r, int n) {
    rowBody<P>(out, l, r, n);
}
template <NanPin P, class W, class RS>
void rowInPlace(W *__restrict t, RS r, int n) {
    rowBody<P>(t, Row<W, 1>{t}, r, n);
}

/* Rows of any stride, one element at a time; the result's element j is out[j * os]. */
template <NanPin P, class LS, class RS>
OMBRIX_NANORDER_INLINE void plainBody(double *out, ptrdiff_t os, LS l, RS r, int n) {
    for (int j = 0; j < n; j++) out[(ptrdiff_t) j * os] = real<P>(readOne(l, j), readOne(r, j));
}
template <NanPin P, class LS, class RS>
OMBRIX_NANORDER_INLINE void plainBody(NumArray_Complex *out, ptrdiff_t os, LS l, RS r, int n) {
    for (int j = 0; j < n; j++) {
	Narrow v = complex<P>(readComplex<Narrow>(l, j), readComplex<Narrow>(r, j));
	out[(ptrdiff_t) j * os] = NumArray_Complex{v[0], v[1]};
    }
}
template <NanPin P, class W, class LS, class RS>
void plainRow(W *__restrict out, LS l, RS r, int n) {
    plainBody<P>(out, 1, l, r, n);
}
template <NanPin P, class W, class RS>
void plainRowInPlace(W *__restrict t, ptrdiff_t ts, RS r, int n) {
    plainBody<P>(t, ts, Strided<W>{t, ts}, r, n);
}

#undef OMBRIX_NANORDER_INLINE
