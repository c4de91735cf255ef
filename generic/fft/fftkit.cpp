/*
 * fftkit.cpp --
 *
 *	Discrete Fourier transform of complex vectors of any length.
 *
 *	Smooth lengths run as a self-sorting (Stockham) decimation-in-frequency
 *	transform.  With N = n * s at a pass of radix p, n = p * m:
 *
 *	    y[q + s (p j + k)] = w^(s j k) * sum over r < p of
 *	                         x[q + s (j + r m)] * e^(-sign 2 pi i r k / p)
 *
 *	for q < s, j < m, k < p, w = e^(-sign 2 pi i / N); the next pass has
 *	n / p and s * p.  Passes ping-pong between a split (real array,
 *	imaginary array) scratch buffer and the output buffer read as split
 *	arrays; the first pass reads the interleaved input and the last writes
 *	the interleaved output, so no extra reordering pass is needed.
 *
 *	The first pass (s = 1) runs vectors across j, every later pass across
 *	q, both over plain double pointers with fixed strides.  The loops are
 *	written once over a vector width W and instantiated for scalar code,
 *	two lanes (SSE2 on x86-64, generic vectors elsewhere) and, on x86,
 *	AVX2 and AVX-512; the width of the instruction set in use (isa.h) is
 *	picked when a transform is made.  The width never changes an
 *	operation or its order (no fused multiply-add, no reassociation), so
 *	all widths give bit-identical results.
 *
 *	Lengths with a prime factor above kMaxDirectPrime run through
 *	Bluestein's convolution over a transform of a length 2^a 3^b 5^c 7^d,
 *	chosen by an estimate of its running time.
 *
 *	Twiddle factors: every root of unity is one complex product of two
 *	entries from tables of about sqrt(N) values each, computed by cos and
 *	sin of an angle reduced exactly (integer arithmetic) to the first
 *	octant.  Each twiddle is therefore within about two units in the last
 *	place, with no error growing along a recurrence.
 */

#include "fft/fftkit.h"
#include "core/hugepages.h"
#include "core/isa.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#define FFT_INLINE inline __attribute__((always_inline))
#define FFT_INLINE_LAMBDA __attribute__((always_inline))

/* Every function that passes a vector by value is inlined into the entry
 * point of its width, so no call ever uses the ABI that warns. */
#pragma GCC diagnostic ignored "-Wpsabi"

/* Named, not anonymous: fft_set below holds a Plan. */
namespace fftkit {

/*
 * The kit's own memory: a request it could not have, with its size, ends
 * the making of a plan, and fft_init_checked hands the size to the caller.
 */
struct NoMemory {
    size_t bytes;
};

/* The allocator of the kit's small tables; a failure throws NoMemory. */
template <class T> struct TableAlloc {
    typedef T value_type;
    TableAlloc() = default;
    template <class U> TableAlloc(const TableAlloc<U> &) {}
    T *allocate(size_t n) {
	void *p = std::malloc(n * sizeof(T));
	if (p == nullptr) throw NoMemory{n * sizeof(T)};
	return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) { std::free(p); }
    template <class U> bool operator==(const TableAlloc<U> &) const { return true; }
    template <class U> bool operator!=(const TableAlloc<U> &) const { return false; }
};
template <class T> using Table = std::vector<T, TableAlloc<T>>;

/* Odd primes up to this run through the direct butterfly; larger ones make
 * the whole length go through Bluestein. */
constexpr int kMaxDirectPrime = 31;

/* ---------------------------------------------------------------------------
 * Roots of unity
 */

/* cos and sin of 2 pi t / order, the angle folded into [0, pi/4] first. */
void cosSin2Pi(long long t, long long order, double &c, double &s) {
    const long long full = 8 * order;	/* angle units of 2 pi / (8 order) */
    long long u = 8 * (t % order);
    bool negSin = false, negCos = false, swap = false;
    if (u > full / 2) { u = full - u; negSin = true; }
    if (u > full / 4) { u = full / 2 - u; negCos = true; }
    if (u > full / 8) { u = full / 4 - u; swap = true; }
    const double a = (M_PI / 4) * ((double) u / (double) order);
    double cc = std::cos(a), ss = std::sin(a);
    if (swap) std::swap(cc, ss);
    c = negCos ? -cc : cc;
    s = negSin ? -ss : ss;
}

/*
 * Room for n doubles, not cleared: every element is written before use.
 * Large blocks start on a huge page and ask for huge pages (hugepages.h),
 * since a fresh block is touched page by page and small-page faults would
 * cost more than the transform's own passes.  Released with std::free.
 */
double *allocDoubles(size_t n) {
    const size_t bytes = sizeof(double) * (n ? n : 1);
    void *p = nullptr;
    if (ombrix::HUGE_PAGE_HINTS && bytes >= ombrix::HUGE_PAGE_BLOCK) {
	if (posix_memalign(&p, ombrix::HUGE_PAGE_SIZE, bytes) != 0) throw NoMemory{bytes};
	ombrix::adviseHugePages(p, bytes);
    }
    if (p == nullptr) {
	p = std::malloc(bytes);
	if (p == nullptr) throw NoMemory{bytes};
    }
    return static_cast<double *>(p);
}

/* An owned block of allocDoubles. */
class Doubles {
public:
    void alloc(size_t n) {
	p_.reset(allocDoubles(n));
	n_ = n;
    }
    double *data() const { return p_.get(); }
    size_t size() const { return n_; }
    double &operator[](size_t i) const { return p_.get()[i]; }
private:
    struct Free {
	void operator()(double *p) const { std::free(p); }
    };
    std::unique_ptr<double, Free> p_;
    size_t n_ = 0;
};

/*
 * The roots w^t, w = e^(-sign 2 pi i / order), as coarse[t >> shift] *
 * fine[t & mask]: one rounded complex product, exact when either part is
 * the identity.  Coarse entries that fold onto an earlier one by the
 * octant symmetries are copied from it instead of computed again.
 */
class Roots {
public:
    Roots(long long order, int sign) {
	const bool octants = order % 8 == 0;
	const long long span = octants ? order / 8 : order;
	while ((1LL << (2 * shift_)) < span) shift_++;
	const long long b = 1LL << shift_;
	mask_ = b - 1;
	const long long nc = (order + b - 1) / b;
	fr_.resize(b);
	fi_.resize(b);
	cr_.resize(nc);
	ci_.resize(nc);
	for (long long i = 0; i < b; i++) cosSin2Pi(i, order, fr_[i], fi_[i]);
	for (long long a = 0; a < nc; a++) {
	    /* Fold a b onto [0, order / 8]; reuse when it lands on an earlier entry. */
	    long long u = 8 * a * b;
	    const long long full = 8 * order;
	    bool negSin = false, negCos = false, swap = false;
	    if (u > full / 2) { u = full - u; negSin = true; }
	    if (u > full / 4) { u = full / 2 - u; negCos = true; }
	    if (u > full / 8) { u = full / 4 - u; swap = true; }
	    const long long a2 = u / (8 * b);
	    if (octants && u % (8 * b) == 0 && a2 < a) {
		double c = cr_[a2], sn = ci_[a2];
		if (swap) std::swap(c, sn);
		cr_[a] = negCos ? -c : c;
		ci_[a] = negSin ? -sn : sn;
	    } else {
		cosSin2Pi(a * b, order, cr_[a], ci_[a]);
	    }
	}
	/* Sines to imaginary parts: -sign sin, with 0 - s keeping zeros +0. */
	if (sign > 0) {
	    for (double &v : fi_) v = 0.0 - v;
	    for (double &v : ci_) v = 0.0 - v;
	}
    }
    void get(long long t, double &re, double &im) const {
	const long long a = t >> shift_, f = t & mask_;
	re = cr_[a] * fr_[f] - ci_[a] * fi_[f];
	im = cr_[a] * fi_[f] + ci_[a] * fr_[f];
    }
    /* w^t for t0 <= t < t0 + n into re, im; the same values as get(). */
    void range(long long t0, long long n, double *re, double *im) const {
	const long long b = mask_ + 1;
	long long t = t0;
	while (t < t0 + n) {
	    const long long a = t >> shift_, f0 = t & mask_;
	    const long long len = std::min(b - f0, t0 + n - t);
	    const double c = cr_[a], sn = ci_[a];
	    const double *fr = &fr_[f0], *fi = &fi_[f0];
	    double *r = re + (t - t0), *i = im + (t - t0);
	    for (long long k = 0; k < len; k++) {
		r[k] = c * fr[k] - sn * fi[k];
		i[k] = c * fi[k] + sn * fr[k];
	    }
	    t += len;
	}
    }
private:
    int shift_ = 0;
    long long mask_ = 0;
    Table<double> fr_, fi_, cr_, ci_;
};

/* ---------------------------------------------------------------------------
 * Plans
 */

struct Stage {
    int p;			/* radix */
    double sg;			/* the transform's sign, +1.0 or -1.0 */
    long m;			/* n / p */
    long s;			/* stride: product of the radices before */
    /*
     * Twiddles w^(s j k) for 1 <= k < p, split.  Radix 4: only w^j of the
     * first pass (j < N / 4, which covers s j of every later radix-4 pass);
     * w^2j and w^3j are formed from it.  Other radices: the first pass
     * indexed (k - 1) * m + j, later passes j * (p - 1) + k - 1.
     */
    const double *twr = nullptr, *twi = nullptr;
    const double *rootr = nullptr, *rooti = nullptr;	/* radix 4: the w^j table */
    /* cos(2 pi r / p) and sign sin(2 pi r / p), for the odd-radix butterfly. */
    const double *c = nullptr, *sn = nullptr;
};

/*
 * A transform's tables.  Nothing in a plan changes after it is made, so one
 * plan serves any number of transforms at once, in any threads; what a
 * transform writes is a workspace of `work` doubles that each handle owns.
 * The plan keeps one spare workspace, which the first handle gets and the
 * last one released gives back: a plan kept in the cache then runs
 * without allocating anything.
 */
struct Plan {
    long n = 0;
    int sign = 1;
    int width = 1;
    Table<Stage> stages;
    /* Every stage's twiddles and butterfly constants, or Bluestein's chirp
     * and spectrum: one block. */
    Doubles tables;
    /* Bluestein: chirp e^(-sign pi i k^2 / n) (n interleaved values), the
     * filter's spectrum divided by m (m values), the plan of length m.  Its
     * workspace is two vectors of m interleaved values, then the inner
     * plan's. */
    std::shared_ptr<Plan> inner;
    long m = 0;
    const double *chirp = nullptr, *spectrum = nullptr;
    size_t work = 0;		/* doubles in one workspace */
    size_t bytes = 0;		/* held by keeping the plan, its spare workspace included */
    mutable std::atomic<double *> spare{nullptr};

    Plan() = default;
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;
    ~Plan() { std::free(spare.load()); }

    /* A workspace for one handle: the spare, or a new one. */
    double *takeWork() const {
	if (work == 0) return nullptr;
	double *w = spare.exchange(nullptr);
	return w ? w : allocDoubles(work);
    }
    /* Back from a handle: the spare again unless another came back first. */
    void giveWork(double *w) const {
	double *none = nullptr;
	if (w && !spare.compare_exchange_strong(none, w)) std::free(w);
    }
};

} // namespace fftkit

/* A handle: a plan shared with the cache and other handles, and the
 * workspace of this one. */
struct fft_set {
    std::shared_ptr<const fftkit::Plan> plan;
    double *work = nullptr;
};

namespace {

using namespace fftkit;

/* ---------------------------------------------------------------------------
 * Vectors
 */

template <int W> struct VecT { typedef double type __attribute__((vector_size(8 * W))); };
template <> struct VecT<1> { typedef double type; };
template <int W> using Vec = typename VecT<W>::type;

template <int W> struct Cx {
    Vec<W> re, im;
};

template <int W> FFT_INLINE Vec<W> splat(double x) {
    if constexpr (W == 1) {
	return x;
    } else {
	Vec<W> v;
	for (int l = 0; l < W; l++) v[l] = x;
	return v;
    }
}

template <int W> FFT_INLINE Vec<W> ld(const double *p) {
    if constexpr (W == 1) {
	return *p;
    } else {
	Vec<W> v;
	std::memcpy(&v, p, sizeof v);
	return v;
    }
}

template <int W> FFT_INLINE void st(double *p, const Vec<W> &v) {
    if constexpr (W == 1) *p = v;
    else std::memcpy(p, &v, sizeof v);
}

/* lo, hi = a0 b0 a1 b1 ... (interleave two vectors). */
template <int W> FFT_INLINE void zip(const Vec<W> &a, const Vec<W> &b, Vec<W> &lo, Vec<W> &hi) {
    if constexpr (W == 2) {
	lo = __builtin_shufflevector(a, b, 0, 2);
	hi = __builtin_shufflevector(a, b, 1, 3);
    } else if constexpr (W == 4) {
	lo = __builtin_shufflevector(a, b, 0, 4, 1, 5);
	hi = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    } else if constexpr (W == 8) {
	lo = __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11);
	hi = __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15);
    }
}

/* The even and odd elements of the sequence a, b. */
template <int W> FFT_INLINE void unzip(const Vec<W> &a, const Vec<W> &b, Vec<W> &even, Vec<W> &odd) {
    if constexpr (W == 2) {
	even = __builtin_shufflevector(a, b, 0, 2);
	odd = __builtin_shufflevector(a, b, 1, 3);
    } else if constexpr (W == 4) {
	even = __builtin_shufflevector(a, b, 0, 2, 4, 6);
	odd = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    } else if constexpr (W == 8) {
	even = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
	odd = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    }
}

template <int W> FFT_INLINE Cx<W> add(const Cx<W> &a, const Cx<W> &b) {
    return Cx<W>{a.re + b.re, a.im + b.im};
}
template <int W> FFT_INLINE Cx<W> sub(const Cx<W> &a, const Cx<W> &b) {
    return Cx<W>{a.re - b.re, a.im - b.im};
}
/* Every product of the passes is rounded before its sum (isa.h says why). */
template <class A, class B> FFT_INLINE auto mul(const A &a, const B &b) {
    return OMBRIX_ROUNDED_PRODUCT(a, b);
}
template <int W> FFT_INLINE Cx<W> cmul(const Cx<W> &a, const Vec<W> &wr, const Vec<W> &wi) {
    return Cx<W>{mul(a.re, wr) - mul(a.im, wi), mul(a.re, wi) + mul(a.im, wr)};
}

/* Element layouts: split arrays, or interleaved re, im pairs. */
struct Split {
    double *re, *im;
};
struct Inter {
    double *d;
};

template <int W> FFT_INLINE void load(const Split &x, long i, Cx<W> &v) {
    v.re = ld<W>(x.re + i);
    v.im = ld<W>(x.im + i);
}
template <int W> FFT_INLINE void load(const Inter &x, long i, Cx<W> &v) {
    if constexpr (W == 1) {
	v.re = x.d[2 * i];
	v.im = x.d[2 * i + 1];
    } else {
	unzip<W>(ld<W>(x.d + 2 * i), ld<W>(x.d + 2 * i + W), v.re, v.im);
    }
}
template <int W> FFT_INLINE void store(const Split &x, long i, const Cx<W> &v) {
    st<W>(x.re + i, v.re);
    st<W>(x.im + i, v.im);
}
template <int W> FFT_INLINE void store(const Inter &x, long i, const Cx<W> &v) {
    if constexpr (W == 1) {
	x.d[2 * i] = v.re;
	x.d[2 * i + 1] = v.im;
    } else {
	Vec<W> lo, hi;
	zip<W>(v.re, v.im, lo, hi);
	st<W>(x.d + 2 * i, lo);
	st<W>(x.d + 2 * i + W, hi);
    }
}

/* ---------------------------------------------------------------------------
 * Butterflies: b[k] = sum over r of a[r] e^(-sign 2 pi i r k / p).  Radix 2
 * and 4 take named values, which stay in registers; odd radices arrays.
 */

template <int W>
FFT_INLINE void bfly4(const Cx<W> &a0, const Cx<W> &a1, const Cx<W> &a2, const Cx<W> &a3,
		      Cx<W> &b0, Cx<W> &b1, Cx<W> &b2, Cx<W> &b3, double sg) {
    const Cx<W> t0 = add(a0, a2), t1 = sub(a0, a2);
    const Cx<W> t2 = add(a1, a3), t3 = sub(a1, a3);
    b0 = add(t0, t2);
    b2 = sub(t0, t2);
    /* t1 -/+ i sign t3: the two sums swap places with the sign, which needs
     * no product (a - b is a + (-b), to the sign of a zero). */
    const Cx<W> minus{t1.re + t3.im, t1.im - t3.re}, plus{t1.re - t3.im, t1.im + t3.re};
    if (sg > 0) {
	b1 = minus;
	b3 = plus;
    } else {
	b1 = plus;
	b3 = minus;
    }
}

/* Room for the radix in the butterfly arrays. */
template <int P> constexpr int radixRoom() { return P ? P : kMaxDirectPrime; }

template <class F, int... I> FFT_INLINE void eachOf(F &f, std::integer_sequence<int, I...>) {
    (f(I), ...);
}

/*
 * f(i) for i = 0 .. n - 1, in order.  With the radix known (P not 0) n is N
 * and the calls are written out, so that a butterfly's indices, constants
 * and twiddles become registers (GCC's -O2 does not unroll loops that grow
 * the code); the general radix keeps a loop.
 */
template <int P, int N, class F> FFT_INLINE void each(int n, F &&f) {
    if constexpr (P != 0) eachOf(f, std::make_integer_sequence<int, (N > 0 ? N : 0)>{});
    else for (int i = 0; i < n; i++) f(i);
}

/*
 * Odd radix p (P when known at compile time, else 0 and p at run time):
 * with t_r = a_r + a_(p-r), u_r = a_r - a_(p-r), for k = 1 .. (p-1)/2
 *   x = a_0 + sum t_r cos(2 pi r k / p),  y = sum u_r sign sin(2 pi r k / p),
 *   b_k = x - i y,  b_(p-k) = x + i y.
 * S holds sign sin(2 pi r / p): the sign is in the table, not a product.
 */
template <int W, int P>
FFT_INLINE void bflyOdd(const Cx<W> *a, Cx<W> *b, int p, const double *C, const double *S) {
    if constexpr (P != 0) p = P;
    if (p < 3 || p > kMaxDirectPrime) __builtin_unreachable();
    constexpr int HA = (P ? P : kMaxDirectPrime) / 2;
    const int h = (p - 1) / 2;
    Cx<W> t[HA], u[HA];
    constexpr int H = (P - 1) / 2;
    each<P, H>(h, [&](int i) FFT_INLINE_LAMBDA {
	t[i] = add(a[i + 1], a[p - 1 - i]);
	u[i] = sub(a[i + 1], a[p - 1 - i]);
    });
    Cx<W> b0 = a[0];
    each<P, H>(h, [&](int i) FFT_INLINE_LAMBDA { b0 = add(b0, t[i]); });
    b[0] = b0;
    each<P, H>(h, [&](int i) FFT_INLINE_LAMBDA {
	const int k = i + 1;
	Vec<W> xr = a[0].re, xi = a[0].im;
	Vec<W> yr = mul(u[0].re, S[k]), yi = mul(u[0].im, S[k]);
	xr = xr + mul(t[0].re, C[k]);
	xi = xi + mul(t[0].im, C[k]);
	int rk = k;
	each<P, H - 1>(h - 1, [&](int i2) FFT_INLINE_LAMBDA {
	    const int r = i2 + 2;
	    rk += k;
	    if (rk >= p) rk -= p;
	    xr = xr + mul(t[r - 1].re, C[rk]);
	    xi = xi + mul(t[r - 1].im, C[rk]);
	    yr = yr + mul(u[r - 1].re, S[rk]);
	    yi = yi + mul(u[r - 1].im, S[rk]);
	});
	b[k] = Cx<W>{xr + yi, xi - yr};
	b[p - k] = Cx<W>{xr - yi, xi + yr};
    });
}


/* ---------------------------------------------------------------------------
 * The first pass (s = 1): vectors across j.  Twiddles come from the table
 * (k - 1) * m + j, the row j = 0 included (its factor is exactly 1).
 */

/* Stores the W lanes of b0, b1 at y[base + 2 l + k]. */
template <int W> FFT_INLINE void storeTransposed2(const Split &y, long base, const Cx<W> &b0, const Cx<W> &b1) {
    Vec<W> lo, hi;
    zip<W>(b0.re, b1.re, lo, hi);
    st<W>(y.re + base, lo);
    st<W>(y.re + base + W, hi);
    zip<W>(b0.im, b1.im, lo, hi);
    st<W>(y.im + base, lo);
    st<W>(y.im + base + W, hi);
}

template <int W> FFT_INLINE void transpose4(double *y, const Vec<W> &b0, const Vec<W> &b1,
					     const Vec<W> &b2, const Vec<W> &b3) {
    Vec<W> e0, e1, f0, f1, o0, o1, o2, o3;
    zip<W>(b0, b2, e0, e1);
    zip<W>(b1, b3, f0, f1);
    zip<W>(e0, f0, o0, o1);
    zip<W>(e1, f1, o2, o3);
    st<W>(y, o0);
    st<W>(y + W, o1);
    st<W>(y + 2 * W, o2);
    st<W>(y + 3 * W, o3);
}

/*
 * C and S are the stage's butterfly constants copied to the caller's frame:
 * no store through y can change them, so they stay in registers.
 */
template <int P> struct FirstBody {
    template <int W, class Src, class Dst>
    static FFT_INLINE void run(const Stage &st, const Src &x, const Dst &y, long j, const double *C,
			       const double *S) {
	const int p = P ? P : st.p;
	const long m = st.m;
	const double *twr = st.twr, *twi = st.twi;
	Cx<W> a[radixRoom<P>()], b[radixRoom<P>()];
	each<P, P>(p, [&](int r) FFT_INLINE_LAMBDA { load<W>(x, j + r * m, a[r]); });
	bflyOdd<W, P>(a, b, p, C, S);
	each<P, P - 1>(p - 1, [&](int i) FFT_INLINE_LAMBDA {
	    const long w = i * m + j;
	    b[i + 1] = cmul(b[i + 1], ld<W>(twr + w), ld<W>(twi + w));
	});
	if constexpr (W == 1) {
	    for (int k = 0; k < p; k++) store<1>(y, (long) p * j + k, b[k]);
	} else {
	    const long base = (long) p * j;
	    each<P, P>(p, [&](int k) FFT_INLINE_LAMBDA {
		for (int l = 0; l < W; l++) {
		    y.re[base + (long) l * p + k] = b[k].re[l];
		    y.im[base + (long) l * p + k] = b[k].im[l];
		}
	    });
	}
    }
};

template <> struct FirstBody<2> {
    template <int W, class Src, class Dst>
    static FFT_INLINE void run(const Stage &st, const Src &x, const Dst &y, long j, const double *,
			       const double *) {
	const long m = st.m;
	Cx<W> a0, a1;
	load<W>(x, j, a0);
	load<W>(x, j + m, a1);
	const Cx<W> b0 = add(a0, a1);
	const Cx<W> b1 = cmul(sub(a0, a1), ld<W>(st.twr + j), ld<W>(st.twi + j));
	if constexpr (W == 1) {
	    store<1>(y, 2 * j, b0);
	    store<1>(y, 2 * j + 1, b1);
	} else {
	    storeTransposed2<W>(y, 2 * j, b0, b1);
	}
    }
};

template <> struct FirstBody<4> {
    template <int W, class Src, class Dst>
    static FFT_INLINE void run(const Stage &st, const Src &x, const Dst &y, long j, const double *,
			       const double *) {
	const long m = st.m;
	Cx<W> a0, a1, a2, a3, b0, b1, b2, b3;
	load<W>(x, j, a0);
	load<W>(x, j + m, a1);
	load<W>(x, j + 2 * m, a2);
	load<W>(x, j + 3 * m, a3);
	bfly4<W>(a0, a1, a2, a3, b0, b1, b2, b3, st.sg);
	Cx<W> w1{ld<W>(st.twr + j), ld<W>(st.twi + j)};
	const Cx<W> w2 = cmul(w1, w1.re, w1.im), w3 = cmul(w1, w2.re, w2.im);
	b1 = cmul(b1, w1.re, w1.im);
	b2 = cmul(b2, w2.re, w2.im);
	b3 = cmul(b3, w3.re, w3.im);
	if constexpr (W == 1) {
	    store<1>(y, 4 * j, b0);
	    store<1>(y, 4 * j + 1, b1);
	    store<1>(y, 4 * j + 2, b2);
	    store<1>(y, 4 * j + 3, b3);
	} else {
	    transpose4<W>(y.re + 4 * j, b0.re, b1.re, b2.re, b3.re);
	    transpose4<W>(y.im + 4 * j, b0.im, b1.im, b2.im, b3.im);
	}
    }
};

/* A stage's butterfly constants, copied to a pass's frame (radix 2 and 4
 * have none: zeros are passed). */
template <int P> struct ButterflyConstants {
    double C[radixRoom<P>()] = {}, S[radixRoom<P>()] = {};
    explicit ButterflyConstants(const Stage &st) {
	if constexpr (P != 2 && P != 4) {
	    for (int r = 0; r < st.p; r++) {
		C[r] = st.c[r];
		S[r] = st.sn[r];
	    }
	}
    }
};

template <int W, int P, class Src, class Dst>
FFT_INLINE void firstPass(const Stage &st, const Src &x, const Dst &y) {
    const long m = st.m;
    const ButterflyConstants<P> k(st);
    long j = 0;
    /* A single pass (output interleaved) has m = 1: nothing to vectorise. */
    if constexpr (W > 1 && std::is_same<Dst, Split>::value) {
	for (; j + W <= m; j += W) FirstBody<P>::template run<W>(st, x, y, j, k.C, k.S);
    }
    for (; j < m; j++) FirstBody<P>::template run<1>(st, x, y, j, k.C, k.S);
}

/* ---------------------------------------------------------------------------
 * Later passes (s > 1): vectors across q, one twiddle per (j, k) broadcast.
 */

/* twr, twi, C and S: copies in the caller's frame, as for the first pass. */
template <int P> struct LaterBody {
    template <int W, bool TW, class Src, class Dst>
    static FFT_INLINE void run(const Stage &st, const Src &x, const Dst &y, long j, long q,
			       const double *twr, const double *twi, const double *C, const double *S) {
	const int p = P ? P : st.p;
	const long m = st.m, s = st.s;
	Cx<W> a[radixRoom<P>()], b[radixRoom<P>()];
	each<P, P>(p, [&](int r) FFT_INLINE_LAMBDA { load<W>(x, q + s * (j + r * m), a[r]); });
	bflyOdd<W, P>(a, b, p, C, S);
	const long o = q + s * p * j;
	store<W>(y, o, b[0]);
	each<P, P - 1>(p - 1, [&](int i) FFT_INLINE_LAMBDA {
	    const int k = i + 1;
	    if constexpr (TW) store<W>(y, o + s * k, cmul(b[k], splat<W>(twr[k - 1]), splat<W>(twi[k - 1])));
	    else store<W>(y, o + s * k, b[k]);
	});
    }
};

template <> struct LaterBody<2> {
    template <int W, bool TW, class Src, class Dst>
    static FFT_INLINE void run(const Stage &st, const Src &x, const Dst &y, long j, long q,
			       const double *twr, const double *twi, const double *, const double *) {
	const long m = st.m, s = st.s;
	const long i = q + s * j, o = q + 2 * s * j;
	Cx<W> a0, a1;
	load<W>(x, i, a0);
	load<W>(x, i + s * m, a1);
	store<W>(y, o, add(a0, a1));
	if constexpr (TW) store<W>(y, o + s, cmul(sub(a0, a1), splat<W>(twr[0]), splat<W>(twi[0])));
	else store<W>(y, o + s, sub(a0, a1));
    }
};

template <> struct LaterBody<4> {
    template <int W, bool TW, class Src, class Dst>
    static FFT_INLINE void run(const Stage &st, const Src &x, const Dst &y, long j, long q,
			       const double *twr, const double *twi, const double *, const double *) {
	const long m = st.m, s = st.s;
	const long i = q + s * j, d = s * m, o = q + 4 * s * j;
	Cx<W> a0, a1, a2, a3, b0, b1, b2, b3;
	load<W>(x, i, a0);
	load<W>(x, i + d, a1);
	load<W>(x, i + 2 * d, a2);
	load<W>(x, i + 3 * d, a3);
	bfly4<W>(a0, a1, a2, a3, b0, b1, b2, b3, st.sg);
	if constexpr (TW) {
	    b1 = cmul(b1, splat<W>(twr[0]), splat<W>(twi[0]));
	    b2 = cmul(b2, splat<W>(twr[1]), splat<W>(twi[1]));
	    b3 = cmul(b3, splat<W>(twr[2]), splat<W>(twi[2]));
	}
	store<W>(y, o, b0);
	store<W>(y, o + s, b1);
	store<W>(y, o + 2 * s, b2);
	store<W>(y, o + 3 * s, b3);
    }
};

template <int W, int P, bool TW, class Src, class Dst>
FFT_INLINE void laterRow(const Stage &st, const Src &x, const Dst &y, long j, const double *C,
			 const double *S) {
    const int p = P ? P : st.p;
    const long s = st.s;
    /* The row's twiddles, copied so that they stay in registers. */
    double twr[radixRoom<P>()], twi[radixRoom<P>()];
    if constexpr (P == 4) {
	/* w^sj from the first pass's table, its square and cube formed here. */
	const Cx<1> w1{st.rootr[s * j], st.rooti[s * j]};
	const Cx<1> w2 = cmul(w1, w1.re, w1.im), w3 = cmul(w1, w2.re, w2.im);
	twr[0] = w1.re, twi[0] = w1.im;
	twr[1] = w2.re, twi[1] = w2.im;
	twr[2] = w3.re, twi[2] = w3.im;
    } else if constexpr (TW) {
	const double *tr = st.twr + j * (p - 1), *ti = st.twi + j * (p - 1);
	each<P, P - 1>(p - 1, [&](int k) FFT_INLINE_LAMBDA {
	    twr[k] = tr[k];
	    twi[k] = ti[k];
	});
    }
    long q = 0;
    if constexpr (W > 1) {
	for (; q + W <= s; q += W) LaterBody<P>::template run<W, TW>(st, x, y, j, q, twr, twi, C, S);
    }
    for (; q < s; q++) LaterBody<P>::template run<1, TW>(st, x, y, j, q, twr, twi, C, S);
}

template <int W, int P, class Src, class Dst>
FFT_INLINE void laterPass(const Stage &st, const Src &x, const Dst &y) {
    const ButterflyConstants<P> k(st);
    /* w^0 = 1: the row j = 0 has no twiddles. */
    laterRow<W, P, false>(st, x, y, 0, k.C, k.S);
    for (long j = 1; j < st.m; j++) laterRow<W, P, true>(st, x, y, j, k.C, k.S);
}

template <int W, class Src, class Dst>
FFT_INLINE void firstPassAny(const Stage &st, const Src &x, const Dst &y) {
    switch (st.p) {
    case 2: firstPass<W, 2>(st, x, y); break;
    case 3: firstPass<W, 3>(st, x, y); break;
    case 4: firstPass<W, 4>(st, x, y); break;
    case 5: firstPass<W, 5>(st, x, y); break;
    case 7: firstPass<W, 7>(st, x, y); break;
    default: firstPass<W, 0>(st, x, y); break;
    }
}

template <int W, class Src, class Dst>
FFT_INLINE void laterPassAny(const Stage &st, const Src &x, const Dst &y) {
    switch (st.p) {
    case 2: laterPass<W, 2>(st, x, y); break;
    case 3: laterPass<W, 3>(st, x, y); break;
    case 4: laterPass<W, 4>(st, x, y); break;
    case 5: laterPass<W, 5>(st, x, y); break;
    case 7: laterPass<W, 7>(st, x, y); break;
    default: laterPass<W, 0>(st, x, y); break;
    }
}

/*
 * A transform of one pass (n = 2, 4 or an odd prime up to kMaxDirectPrime)
 * has m = 1: scalar code whatever the width.
 */
void singlePass(const Stage &st, const Inter &x, const Inter &y) {
    firstPassAny<1>(st, x, y);
}

/* The three kinds of pass of one width, each its own function. */
struct PassFns {
    int width;
    void (*firstSplit)(const Stage &, const Inter &, const Split &);
    void (*laterSplit)(const Stage &, const Split &, const Split &);
    void (*laterInter)(const Stage &, const Split &, const Inter &);
    /* Narrower kernels for later passes whose stride is below the width. */
    const PassFns *narrow;
    const PassFns &later(const Stage &st) const {
	return st.s < width && narrow ? narrow->later(st) : *this;
    }
};

void runPasses(const Plan &f, const double *in, double *out, double *scratch, const PassFns &fns) {
    const long n = f.n;
    const int count = (int) f.stages.size();
    const Inter x{const_cast<double *>(in)}, y{out};
    if (count == 0) {		/* n = 1 */
	out[0] = in[0];
	out[1] = in[1];
	return;
    }
    if (count == 1) {
	singlePass(f.stages[0], x, y);
	return;
    }
    /* The pass before the last writes the scratch buffer, so that the last
     * one never reads the output it writes. */
    const Split a{scratch, scratch + n}, o{out, out + n};
    bool toScratch = (count % 2) == 0;
    fns.firstSplit(f.stages[0], x, toScratch ? a : o);
    for (int i = 1; i < count - 1; i++) {
	fns.later(f.stages[i]).laterSplit(f.stages[i], toScratch ? a : o, toScratch ? o : a);
	toScratch = !toScratch;
    }
    fns.later(f.stages[count - 1]).laterInter(f.stages[count - 1], a, y);
}

/* ---------------------------------------------------------------------------
 * Bluestein: X_k = c_k sum_n (x_n c_n) conj(c_(k-n)), c_n = e^(-sign pi i n^2 / N),
 * the convolution done by the inner transform of length m, its inverse
 * as conj(fft(conj(.))).
 */

/* y[i] = a[i] * b[i], conjugated when CONJ, for the W values from i. */
template <int W, bool CONJ>
FFT_INLINE void mulPoint(const Inter &a, const Inter &b, const Inter &y, long i) {
    Cx<W> u, v;
    load<W>(a, i, u);
    load<W>(b, i, v);
    Cx<W> r = cmul(u, v.re, v.im);
    if constexpr (CONJ) r.im = -r.im;
    store<W>(y, i, r);
}

template <int W, bool CONJ>
FFT_INLINE void mulPoints(const double *a, const double *b, double *y, long n) {
    const Inter xa{const_cast<double *>(a)}, xb{const_cast<double *>(b)}, xy{y};
    long i = 0;
    if constexpr (W > 1) {
	for (; i + W <= n; i += W) mulPoint<W, CONJ>(xa, xb, xy, i);
    }
    for (; i < n; i++) mulPoint<1, CONJ>(xa, xb, xy, i);
}

/* y[i] = c[i] * conj(a[i]) for the W values from i. */
template <int W>
FFT_INLINE void chirpPoint(const Inter &c, const Inter &a, const Inter &y, long i) {
    Cx<W> u, v;
    load<W>(c, i, u);
    load<W>(a, i, v);
    v.im = -v.im;
    store<W>(y, i, cmul(u, v.re, v.im));
}

template <int W>
FFT_INLINE void chirpOut(const double *c, const double *a, double *y, long n) {
    const Inter xc{const_cast<double *>(c)}, xa{const_cast<double *>(a)}, xy{y};
    long i = 0;
    if constexpr (W > 1) {
	for (; i + W <= n; i += W) chirpPoint<W>(xc, xa, xy, i);
    }
    for (; i < n; i++) chirpPoint<1>(xc, xa, xy, i);
}

typedef void (*PassesFn)(const Plan &, const double *, double *, double *);

/* work: the vectors a and b of 2 m doubles each, then the inner plan's workspace. */
template <int W>
FFT_INLINE void runBluestein(const Plan &f, const double *in, double *out, double *work, PassesFn passes) {
    double *a = work, *b = work + 2 * f.m, *scratch = work + 4 * f.m;
    mulPoints<W, false>(in, f.chirp, a, f.n);
    std::memset(a + 2 * f.n, 0, sizeof(double) * 2 * (f.m - f.n));
    passes(*f.inner, a, b, scratch);
    mulPoints<W, true>(b, f.spectrum, a, f.m);
    passes(*f.inner, a, b, scratch);
    chirpOut<W>(f.chirp, b, out, f.n);
}

/* ---------------------------------------------------------------------------
 * One entry point per vector width
 */

#define FFT_PASS_FNS(W, NAME, ATTR, NARROW)						\
    ATTR void NAME##FirstSplit(const Stage &st, const Inter &x, const Split &y) {	\
	firstPassAny<W>(st, x, y);						\
    }											\
    ATTR void NAME##LaterSplit(const Stage &st, const Split &x, const Split &y) {	\
	laterPassAny<W>(st, x, y);						\
    }											\
    ATTR void NAME##LaterInter(const Stage &st, const Split &x, const Inter &y) {	\
	laterPassAny<W>(st, x, y);						\
    }											\
    const PassFns NAME = {W, NAME##FirstSplit, NAME##LaterSplit, NAME##LaterInter, NARROW};

#define FFT_WIDTH(W, ATTR, NARROW)							\
    FFT_PASS_FNS(W, kernels##W, ATTR, NARROW)						\
    void passes##W(const Plan &f, const double *in, double *out, double *work) {	\
	runPasses(f, in, out, work, kernels##W);					\
    }											\
    ATTR void bluestein##W(const Plan &f, const double *in, double *out, double *work) {	\
	runBluestein<W>(f, in, out, work, passes##W);					\
    }

/* Two lanes are the baseline's: SSE2 on x86-64, generic vectors elsewhere. */
FFT_WIDTH(1, , nullptr)
FFT_WIDTH(2, , &kernels1)
#ifdef OMBRIX_ISA_X86
FFT_WIDTH(4, OMBRIX_TARGET_AVX2, &kernels2)
FFT_WIDTH(8, OMBRIX_TARGET_AVX512, &kernels4)
#endif

/* Widths the processor runs, whatever OMBRIX_ISA says. */
bool widthAvailable(int w) {
    if (w == 1 || w == 2) return true;
#ifdef OMBRIX_ISA_X86
    if (w == 4) return ombrix::isaAvailable(ombrix::IsaAvx2);
    if (w == 8) return ombrix::isaAvailable(ombrix::IsaAvx512);
#endif
    return false;
}

/* The width of the instruction set in use. */
int activeWidth() {
#ifdef OMBRIX_ISA_X86
    switch (ombrix::isaActive()) {
    case ombrix::IsaAvx512: return 8;
    case ombrix::IsaAvx2: return 4;
    default: return 2;
    }
#else
    return 2;
#endif
}

/* work: f.work doubles. */
void execute(const Plan &f, const double *in, double *out, double *work) {
    const bool blue = f.inner != nullptr;
    switch (f.width) {
#ifdef OMBRIX_ISA_X86
    case 8: blue ? bluestein8(f, in, out, work) : passes8(f, in, out, work); break;
    case 4: blue ? bluestein4(f, in, out, work) : passes4(f, in, out, work); break;
#endif
    case 2: blue ? bluestein2(f, in, out, work) : passes2(f, in, out, work); break;
    default: blue ? bluestein1(f, in, out, work) : passes1(f, in, out, work); break;
    }
}

/* ---------------------------------------------------------------------------
 * Building plans
 */

/*
 * The radices of n in pass order, or false when n has a prime factor above
 * kMaxDirectPrime.  Fours come first so that every later pass has a stride
 * that fills whole vectors; without fours the largest prime goes first.
 */
bool radices(long n, Table<int> &out) {
    int twos = 0;
    while (n % 2 == 0) {
	n /= 2;
	twos++;
    }
    Table<int> odd;
    for (int p = 3; p <= kMaxDirectPrime && n > 1; p += 2) {
	while (n % p == 0) {
	    n /= p;
	    odd.push_back(p);
	}
    }
    if (n > 1) return false;
    std::sort(odd.rbegin(), odd.rend());
    out.assign(twos / 2, 4);
    if (twos / 2 > 0) {
	if (twos % 2) out.push_back(2);
	out.insert(out.end(), odd.begin(), odd.end());
    } else {
	out.insert(out.end(), odd.begin(), odd.end());
	if (twos % 2) out.push_back(2);
    }
    return true;
}

/* Doubles of the tables of the stages of radices rad for length n. */
size_t stageTableSize(long n, const Table<int> &rad) {
    size_t total = 0;
    long s = 1;
    for (size_t i = 0; i < rad.size(); i++) {
	const int p = rad[i];
	const long m = n / s / p;
	if (p != 4) total += 2 * (size_t) (p - 1) * m;
	else if (i == 0) total += 2 * (size_t) m;
	if (p % 2) total += 2 * (size_t) p;
	s *= p;
    }
    return total;
}

void buildStages(Plan &f, const Table<int> &rad) {
    const long n = f.n;
    const Roots roots(n, f.sign);
    f.tables.alloc(stageTableSize(n, rad));
    double *next = f.tables.data();
    auto take = [&next](size_t count) {
	double *p = next;
	next += count;
	return p;
    };
    long s = 1;
    f.stages.resize(rad.size());
    for (size_t i = 0; i < rad.size(); i++) {
	Stage &st = f.stages[i];
	const int p = st.p = rad[i];
	st.sg = f.sign;
	st.s = s;
	const long m = st.m = n / s / p;
	if (p == 4) {
	    if (i == 0) {
		double *wr = take(m), *wi = take(m);
		roots.range(0, m, wr, wi);
		st.twr = wr;
		st.twi = wi;
	    }
	    st.rootr = f.stages[0].twr;
	    st.rooti = f.stages[0].twi;
	} else if (i == 0) {
	    double *twr = take((size_t) (p - 1) * m), *twi = take((size_t) (p - 1) * m);
	    for (int k = 1; k < p; k++) {
		double *wr = twr + (size_t) (k - 1) * m, *wi = twi + (size_t) (k - 1) * m;
		for (long j = 0; j < m; j++) roots.get((long long) j * k, wr[j], wi[j]);
	    }
	    st.twr = twr;
	    st.twi = twi;
	} else {
	    double *twr = take((size_t) (p - 1) * m), *twi = take((size_t) (p - 1) * m);
	    for (long j = 0; j < m; j++) {
		for (int k = 1; k < p; k++) {
		    const size_t w = (size_t) j * (p - 1) + (k - 1);
		    roots.get((long long) s * j * k, twr[w], twi[w]);
		}
	    }
	    st.twr = twr;
	    st.twi = twi;
	}
	if (p % 2) {
	    /* e^(-sign 2 pi i r / p) = w^(r n / p): no cos or sin calls. */
	    double *c = take(p), *sn = take(p);
	    for (int r = 0; r < p; r++) {
		double im;
		roots.get((long long) r * (n / p), c[r], im);
		sn[r] = -im;
	    }
	    st.c = c;
	    st.sn = sn;
	}
	s *= p;
    }
    f.work = rad.size() >= 2 ? 2 * (size_t) n : 0;
}

std::shared_ptr<Plan> makePlan(long n, int sign, int width);

/*
 * Estimated time of a transform of length m = 2^a 3^b 5^c 7^d, in units of
 * about a nanosecond on an AVX2 processor: per point, one term per pass of
 * its radix (the pass order of radices()), each pass slower by a share for
 * every factor 2 beyond 2^4.  Strides holding a high power of two put the
 * streams of a pass on the same cache sets: 2^17 ran slower than
 * 2^2 3^3 5^2 7^2, which is 1 % longer and has two passes more.  Fitted
 * to the running times of all such m between 2000 and 260000.
 */
double lengthCost(long m) {
    int count[8] = {0};
    for (int p : {2, 3, 5, 7}) {
	while (m % p == 0) {
	    m /= p;
	    count[p]++;
	}
    }
    const double alias = 0.06 * std::max(0, count[2] - 4);
    const double passes = (count[2] / 2) * (0.62 + alias) + (count[2] % 2) * (0.52 + alias) +
			  count[3] * (0.78 + alias) + count[5] * (1.07 + alias) + count[7] * (1.42 + alias);
    return passes;
}

/*
 * The length of Bluestein's inner transform for n: of the lengths
 * 2^a 3^b 5^c 7^d that hold the linear convolution (at least 2 n - 1) and
 * do not exceed the power of two that does, the one of least lengthCost.
 */
long bluesteinLength(long n) {
    const long need = 2 * n - 1;
    long pow2 = 1;
    while (pow2 < need) pow2 *= 2;
    long best = pow2;
    double bestCost = (double) pow2 * lengthCost(pow2);
    for (long p7 = 1; p7 <= pow2; p7 *= 7) {
	for (long p5 = p7; p5 <= pow2; p5 *= 5) {
	    for (long p3 = p5; p3 <= pow2; p3 *= 3) {
		long c = p3;
		while (c < need) c *= 2;
		if (c >= pow2) continue;
		const double cost = (double) c * lengthCost(c);
		if (cost < bestCost) {
		    best = c;
		    bestCost = cost;
		}
	    }
	}
    }
    return best;
}

void buildBluestein(Plan &f) {
    const long n = f.n;
    const long m = bluesteinLength(n);
    f.m = m;
    f.inner = makePlan(m, 1, f.width);
    f.work = 4 * (size_t) m + f.inner->work;
    f.tables.alloc(2 * (size_t) n + 2 * (size_t) m);
    double *chirp = f.tables.data(), *spectrum = chirp + 2 * n;
    f.chirp = chirp;
    f.spectrum = spectrum;
    {
	/* n^2 mod 2n, stepped: (k+1)^2 = k^2 + 2k + 1. */
	const Roots roots(2 * n, f.sign);
	long long e = 0;
	for (long k = 0; k < n; k++) {
	    roots.get(e, chirp[2 * k], chirp[2 * k + 1]);
	    e += 2 * k + 1;
	    if (e >= 2 * n) e -= 2 * n;
	}
    }
    /* The filter conj(c_k) for -n < k < n, wrapped around m, transformed in
     * the plan's first workspace, which then stays as its spare. */
    double *work = allocDoubles(f.work);
    f.spare.store(work);
    double *b = work;
    std::memset(b, 0, sizeof(double) * 2 * m);
    for (long k = 0; k < n; k++) {
	b[2 * k] = chirp[2 * k];
	b[2 * k + 1] = -chirp[2 * k + 1];
	if (k > 0) {
	    b[2 * (m - k)] = b[2 * k];
	    b[2 * (m - k) + 1] = b[2 * k + 1];
	}
    }
    execute(*f.inner, b, spectrum, work + 4 * m);
    const double scale = 1.0 / (double) m;
    for (long k = 0; k < 2 * m; k++) spectrum[k] *= scale;
}

/* What the tables of a plan hold, its inner plan's included. */
size_t tableBytes(const Plan &f) {
    return sizeof(Plan) + f.stages.size() * sizeof(Stage) + f.tables.size() * sizeof(double) +
	   (f.inner ? tableBytes(*f.inner) : 0);
}

std::shared_ptr<Plan> makePlan(long n, int sign, int width) {
    std::shared_ptr<Plan> f = std::allocate_shared<Plan>(TableAlloc<Plan>());
    f->n = n;
    f->sign = sign;
    f->width = width;
    Table<int> rad;
    if (radices(n, rad)) buildStages(*f, rad);
    else buildBluestein(*f);
    f->bytes = tableBytes(*f) + f->work * sizeof(double);
    return f;
}

/* ---------------------------------------------------------------------------
 * The plan cache
 */

/* What one kept plan costs beyond the plan itself: its list and index nodes. */
constexpr size_t kEntryBytes = 128;

constexpr size_t kDefaultCacheBytes = size_t(64) << 20;

/*
 * Recently used plans, keyed by length, sign and width, the most recent
 * first.  The kept bytes (every kept plan's bytes and kEntryBytes) never
 * exceed the cap: a new plan pushes out the least recently used ones, and a
 * plan that alone exceeds the cap is not kept.  Plans are shared: one
 * pushed out while handles still use it lives until the last is released.
 * One mutex guards the lists; no plan is made or freed under it.
 */
class PlanCache {
public:
    ~PlanCache() = default;

    std::shared_ptr<const Plan> find(uint64_t key) {
	std::lock_guard<std::mutex> lock(mu_);
	const auto it = index_.find(key);
	if (it == index_.end()) {
	    misses_++;
	    return nullptr;
	}
	hits_++;
	lru_.splice(lru_.begin(), lru_, it->second);
	return it->second->plan;
    }

    /*
     * Keeps a plan just made, if it fits, and gives the one to use: a plan
     * for the same key that another thread kept meanwhile wins.
     */
    std::shared_ptr<const Plan> keep(uint64_t key, std::shared_ptr<const Plan> plan) {
	List gone;
	std::shared_ptr<const Plan> use = plan;
	{
	    std::lock_guard<std::mutex> lock(mu_);
	    const auto it = index_.find(key);
	    if (it != index_.end()) {
		lru_.splice(lru_.begin(), lru_, it->second);
		use = it->second->plan;
	    } else if (plan->bytes + kEntryBytes <= cap_) {
		try {
		    lru_.push_front(Entry{key, plan, plan->bytes + kEntryBytes});
		    try {
			index_.emplace(key, lru_.begin());
		    } catch (...) {
			lru_.pop_front();
			throw;
		    }
		    bytes_ += lru_.front().bytes;
		    evictTo(cap_, gone);
		} catch (...) {
		    /* No room for the bookkeeping: the plan is used once. */
		}
	    }
	}
	return use;		/* gone's plans are released here, unlocked */
    }

    size_t setCap(size_t cap) {
	List gone;
	std::lock_guard<std::mutex> lock(mu_);
	const size_t old = cap_;
	cap_ = cap;
	evictTo(cap_, gone);
	return old;
    }

    bool holds(uint64_t key) {
	std::lock_guard<std::mutex> lock(mu_);
	return index_.count(key) != 0;
    }

    void stats(fft_cache_stats *out) {
	std::lock_guard<std::mutex> lock(mu_);
	out->plans = index_.size();
	out->bytes = bytes_;
	out->cap = cap_;
	out->hits = hits_;
	out->misses = misses_;
	out->evictions = evictions_;
    }

private:
    struct Entry {
	uint64_t key;
	std::shared_ptr<const Plan> plan;
	size_t bytes;
    };
    typedef std::list<Entry, TableAlloc<Entry>> List;

    /* Moves the least recently used entries to gone until the kept bytes
     * are within limit. */
    void evictTo(size_t limit, List &gone) {
	while (bytes_ > limit && !lru_.empty()) {
	    const auto last = std::prev(lru_.end());
	    bytes_ -= last->bytes;
	    index_.erase(last->key);
	    gone.splice(gone.begin(), lru_, last);
	    evictions_++;
	}
    }

    std::mutex mu_;
    List lru_;
    std::unordered_map<uint64_t, List::iterator, std::hash<uint64_t>, std::equal_to<uint64_t>,
		       TableAlloc<std::pair<const uint64_t, List::iterator>>>
	index_;
    size_t bytes_ = 0, cap_ = kDefaultCacheBytes;
    size_t hits_ = 0, misses_ = 0, evictions_ = 0;
};

/* Freed at process exit with everything it keeps. */
PlanCache &cache() {
    static PlanCache c;
    return c;
}

uint64_t cacheKey(long n, int sign, int width) {
    return (uint64_t) n << 8 | (uint64_t) (sign > 0) << 4 | (uint64_t) width;
}

/* The plan for n, sign and width: kept, or made (and kept if it fits). */
std::shared_ptr<const Plan> planFor(long n, int sign, int width) {
    const uint64_t key = cacheKey(n, sign, width);
    std::shared_ptr<const Plan> plan = cache().find(key);
    if (plan) return plan;
    return cache().keep(key, makePlan(n, sign, width));
}

/* A width as fft_init_width takes it, 0 resolved; 0 when the processor
 * does not run it. */
int resolveWidth(int width) {
    if (width == 0) width = activeWidth();
    return widthAvailable(width) ? width : 0;
}

} // namespace

fft_object fft_init_checked(int N, int sign, int width, size_t *missing) {
    if (missing) *missing = 0;
    if (N < 1 || (sign != 1 && sign != -1)) return nullptr;
    width = resolveWidth(width);
    if (width == 0) return nullptr;
    /* Bluestein's length m, below 4 N, must stay of sane size. */
    if (N > (1 << 29)) return nullptr;
    try {
	std::shared_ptr<const Plan> plan = planFor(N, sign, width);
	fft_set *h = new (std::nothrow) fft_set;
	if (h == nullptr) throw NoMemory{sizeof(fft_set)};
	h->plan = std::move(plan);
	try {
	    h->work = h->plan->takeWork();
	} catch (...) {
	    delete h;
	    throw;
	}
	return h;
    } catch (const NoMemory &e) {
	if (missing) *missing = e.bytes;
    } catch (...) {
	/* Nothing else is thrown; whatever it was, no plan. */
    }
    return nullptr;
}

fft_object fft_init_width(int N, int sign, int width) {
    return fft_init_checked(N, sign, width, nullptr);
}

fft_object fft_init(int N, int sign) {
    return fft_init_checked(N, sign, 0, nullptr);
}

void fft_exec(fft_object obj, const NumArray_Complex *inp, NumArray_Complex *oup) {
    execute(*obj->plan, reinterpret_cast<const double *>(inp), reinterpret_cast<double *>(oup), obj->work);
}

void free_fft(fft_object obj) {
    if (obj == nullptr) return;
    obj->plan->giveWork(obj->work);
    delete obj;
}

int fft_width(fft_object obj) {
    return obj->plan->width;
}

int fft_is_bluestein(fft_object obj) {
    return obj->plan->inner != nullptr;
}

long fft_inner_length(fft_object obj) {
    return obj->plan->m;
}

size_t fft_kept_bytes(fft_object obj) {
    return obj->plan->bytes + kEntryBytes;
}

size_t fft_cache_cap(size_t bytes) {
    return cache().setCap(bytes);
}

void fft_cache_get_stats(fft_cache_stats *stats) {
    cache().stats(stats);
}

int fft_cache_holds(int N, int sign, int width) {
    width = resolveWidth(width);
    return width != 0 && cache().holds(cacheKey(N, sign, width));
}
