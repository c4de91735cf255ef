// The Fourier transform kit, compiled into this program (the library keeps
// it hidden): results against a long double direct sum, the identity of all
// vector widths, Bluestein lengths, round-trip accuracy at 2^20, the
// refusals of fft_init, and the plan cache (eviction order, the cap, use
// from two threads at once).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "fft/fftkit.h"

namespace {

typedef std::vector<NumArray_Complex> CVec;

const double kEps = 2.220446049250313e-16;

CVec randomVector(int n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CVec v(n);
    for (auto &c : v) {
	c.re = u(rng);
	c.im = u(rng);
    }
    return v;
}

// The transform at the given bins by the direct sum in long double, the angle
// index n k mod N kept exact.
CVec directBins(const CVec &x, int sign, const std::vector<long> &bins) {
    const long n = (long) x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> c(n), s(n);
    for (long t = 0; t < n; t++) {
	c[t] = cosl(2 * pi * t / n);
	s[t] = -sign * sinl(2 * pi * t / n);
    }
    CVec out;
    for (long k : bins) {
	long double re = 0, im = 0;
	long idx = 0;
	for (long j = 0; j < n; j++) {
	    re += x[j].re * c[idx] - x[j].im * s[idx];
	    im += x[j].re * s[idx] + x[j].im * c[idx];
	    idx += k;
	    if (idx >= n) idx -= n;
	}
	out.push_back(NumArray_Complex{(double) re, (double) im});
    }
    return out;
}

double relRms(const CVec &got, const CVec &want) {
    double e = 0, r = 0;
    for (size_t i = 0; i < got.size(); i++) {
	const double dr = got[i].re - want[i].re, di = got[i].im - want[i].im;
	e += dr * dr + di * di;
	r += want[i].re * want[i].re + want[i].im * want[i].im;
    }
    return r == 0 ? std::sqrt(e) : std::sqrt(e / r);
}

CVec transform(const CVec &x, int sign, int width = 0) {
    fft_object f = fft_init_width((int) x.size(), sign, width);
    EXPECT_NE(f, nullptr);
    CVec y(x.size());
    if (f) fft_exec(f, x.data(), y.data());
    free_fft(f);
    return y;
}

std::vector<int> availableWidths() {
    std::vector<int> w;
    for (int k : {1, 2, 4, 8}) {
	fft_object f = fft_init_width(8, 1, k);
	if (f) w.push_back(k);
	free_fft(f);
    }
    return w;
}

// A correct transform with twiddles within a few units in the last place
// stays well inside 2 log2(N) eps (relative RMS); a twiddle from a long
// unreseeded recurrence, a wrong sign or a wrong index does not.
double tightBound(long n) {
    return 2.0 * std::max(1.0, std::log2((double) n)) * kEps;
}

} // namespace

TEST(FftKit, EveryRadixPathMatchesDirectSumAtAllWidths) {
    // Direct radices 2, 3, 4, 5, 7, the generic odd butterfly (11 .. 31),
    // their mixtures, and Bluestein (primes above 31, products with them).
    std::vector<int> sizes;
    for (int n = 1; n <= 40; n++) sizes.push_back(n);
    for (int n : {45, 48, 49, 60, 64, 96, 97, 121, 125, 128, 243, 256, 343, 360, 961, 1000,
		  1009, 1024, 2310, 2500, 4096, 4097})
	sizes.push_back(n);
    const std::vector<int> widths = availableWidths();
    ASSERT_GE(widths.size(), 2u);
    for (int n : sizes) {
	const CVec x = randomVector(n, 1000u + n);
	std::vector<long> all(n);
	for (int k = 0; k < n; k++) all[k] = k;
	for (int sign : {1, -1}) {
	    const CVec ref = transform(x, sign, 1);
	    EXPECT_LE(relRms(ref, directBins(x, sign, all)), tightBound(n)) << "n=" << n << " sign=" << sign;
	    for (int w : widths) {
		const CVec y = transform(x, sign, w);
		EXPECT_EQ(std::memcmp(y.data(), ref.data(), sizeof(NumArray_Complex) * n), 0)
		    << "width " << w << " differs from scalar, n=" << n << " sign=" << sign;
	    }
	}
    }
}

TEST(FftKit, LargeLengthsMatchDirectSumAtSampledBins) {
    for (int n : {65536, 65537, 100003, 3 * 3 * 5 * 7 * 11 * 13 * 4}) {
	const CVec x = randomVector(n, n);
	std::vector<long> bins = {0, 1, 2, n / 2, n - 1};
	std::mt19937 rng(n);
	for (int i = 0; i < 11; i++) bins.push_back((long) (rng() % n));
	for (int sign : {1, -1}) {
	    const CVec y = transform(x, sign);
	    CVec got;
	    for (long k : bins) got.push_back(y[k]);
	    EXPECT_LE(relRms(got, directBins(x, sign, bins)), tightBound(n)) << "n=" << n << " sign=" << sign;
	}
    }
}

TEST(FftKit, RoundTripAt2To20IsAccurate) {
    // ifft(fft(x)) / N against x: relative RMS below 1e-14.
    const int n = 1 << 20;
    const CVec x = randomVector(n, 20);
    CVec z = transform(transform(x, 1), -1);
    for (auto &c : z) {
	c.re /= n;
	c.im /= n;
    }
    EXPECT_LT(relRms(z, x), 1e-14);
}

TEST(FftKit, RoundTripOfBluesteinAndMixedLengths) {
    for (int n : {65537, 100003, 3 * 5 * 7 * 11 * 13 * 17}) {
	const CVec x = randomVector(n, 7u * n);
	CVec z = transform(transform(x, 1), -1);
	for (auto &c : z) {
	    c.re /= n;
	    c.im /= n;
	}
	EXPECT_LT(relRms(z, x), 1e-14) << "n=" << n;
    }
}

TEST(FftKit, BluesteinOnlyForPrimeFactorsAbove31) {
    const struct {
	int n;
	int bluestein;
    } cases[] = {{1, 0}, {31, 0}, {961, 0}, {1000, 0}, {1024, 0}, {2310, 0}, {37, 1},
		 {97, 1}, {2 * 37, 1}, {1009, 1}, {65537, 1}, {100003, 1}};
    for (const auto &c : cases) {
	fft_object f = fft_init(c.n, 1);
	ASSERT_NE(f, nullptr) << c.n;
	EXPECT_EQ(fft_is_bluestein(f), c.bluestein) << c.n;
	free_fft(f);
    }
}

// Each time its bins against the direct sum (all of them up to 2500, else
// edge and random ones), both signs, every width bit-identical to scalar.
void expectAccurateAtAllWidths(int n, const char *what) {
    const CVec x = randomVector(n, 31u * n);
    std::vector<long> bins;
    if (n <= 2500) {
	for (long k = 0; k < n; k++) bins.push_back(k);
    } else {
	bins = {0, 1, 2, n / 7, n / 2, n - 1};
	std::mt19937 rng(n);
	for (int i = 0; i < 26; i++) bins.push_back((long) (rng() % n));
    }
    for (int sign : {1, -1}) {
	const CVec ref = transform(x, sign, 1);
	CVec got;
	for (long k : bins) got.push_back(ref[k]);
	EXPECT_LE(relRms(got, directBins(x, sign, bins)), tightBound(n)) << what << " n=" << n << " sign=" << sign;
	for (int w : availableWidths()) {
	    const CVec y = transform(x, sign, w);
	    EXPECT_EQ(std::memcmp(y.data(), ref.data(), sizeof(NumArray_Complex) * n), 0)
		<< what << ": width " << w << " differs from scalar, n=" << n << " sign=" << sign;
	}
    }
}

TEST(FftKit, Radix7LengthsMatchDirectSum) {
    // Radix 7 alone (its first pass and later ones), after fours and a two,
    // and beside 3 and 5.
    for (int n : {7, 49, 2401, 16807, 7 * 64, 7 * 7 * 128, 3 * 5 * 7 * 7 * 4, 7 * 9 * 25 * 2})
	expectAccurateAtAllWidths(n, "radix 7");
}

TEST(FftKit, BluesteinInnerLengthsOfEveryKindAreAccurate) {
    // The inner length holds the convolution, has no prime factor above 7,
    // never exceeds the power of two that would hold it; and transforms are
    // accurate whichever kind it is: a power of two, odd, or with a factor
    // 3, 5 or 7 beside twos.
    const char *kinds[] = {"power of two", "odd", "3 and twos", "5 and twos", "7 and twos"};
    int found[5] = {0, 0, 0, 0, 0};
    for (int n = 37; n < 20000 && std::count(found, found + 5, 0) > 0; n++) {
	bool prime = true;
	for (int d = 2; d * d <= n && prime; d++) prime = n % d != 0;
	if (!prime) continue;
	fft_object f = fft_init(n, 1);
	ASSERT_NE(f, nullptr);
	long m = fft_inner_length(f);
	free_fft(f);
	long pow2 = 1;
	while (pow2 < 2L * n - 1) pow2 *= 2;
	ASSERT_GE(m, 2L * n - 1) << n;
	ASSERT_LE(m, pow2) << n;
	long r = m, twos = 0;
	while (r % 2 == 0) r /= 2, twos++;
	const bool has3 = r % 3 == 0, has5 = r % 5 == 0, has7 = r % 7 == 0;
	for (long p : {3L, 5L, 7L})
	    while (r % p == 0) r /= p;
	ASSERT_EQ(r, 1) << "inner length " << m << " of " << n << " has a prime factor above 7";
	int kind = -1;
	if (m == pow2) kind = 0;
	else if (twos == 0) kind = 1;
	else if (has7) kind = 4;
	else if (has5) kind = 3;
	else if (has3) kind = 2;
	if (kind >= 0 && found[kind] == 0) {
	    found[kind] = n;
	    expectAccurateAtAllWidths(n, kinds[kind]);
	}
    }
    for (int k = 0; k < 5; k++) EXPECT_NE(found[k], 0) << "no prime below 20000 has an inner length of kind " << kinds[k];
}

TEST(FftKit, InputUnchangedAndPlanReusable) {
    for (int n : {1, 7, 1024, 1009, 3000}) {
	const CVec x = randomVector(n, 5u * n);
	CVec copy = x, y1(n), y2(n);
	fft_object f = fft_init(n, -1);
	ASSERT_NE(f, nullptr);
	fft_exec(f, copy.data(), y1.data());
	fft_exec(f, copy.data(), y2.data());
	free_fft(f);
	EXPECT_EQ(std::memcmp(copy.data(), x.data(), sizeof(NumArray_Complex) * n), 0) << n;
	EXPECT_EQ(std::memcmp(y1.data(), y2.data(), sizeof(NumArray_Complex) * n), 0) << n;
    }
}

TEST(FftKit, InitRefusesBadArguments) {
    EXPECT_EQ(fft_init(0, 1), nullptr);
    EXPECT_EQ(fft_init(-5, 1), nullptr);
    EXPECT_EQ(fft_init(8, 0), nullptr);
    EXPECT_EQ(fft_init(8, 2), nullptr);
    EXPECT_EQ(fft_init_width(8, 1, 3), nullptr);
    EXPECT_EQ(fft_init_width(8, 1, 16), nullptr);
    free_fft(nullptr);
    fft_object f = fft_init_width(8, 1, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fft_width(f), 1);
    free_fft(f);
}

// ---------------------------------------------------------------------------
// The plan cache.  Every test sets the cap it needs and puts the previous one
// back; a cap of 0 first empties the cache, so that no earlier test's plans
// take part.

namespace {

class CapGuard {
public:
    explicit CapGuard(size_t cap) : old_(fft_cache_cap(0)) { fft_cache_cap(cap); }
    ~CapGuard() { fft_cache_cap(old_); }
    CapGuard(const CapGuard &) = delete;
    CapGuard &operator=(const CapGuard &) = delete;
private:
    size_t old_;
};

fft_cache_stats cacheStats() {
    fft_cache_stats s;
    fft_cache_get_stats(&s);
    return s;
}

// What keeping the plan of n and sign costs, found by making one.
size_t keptBytes(int n, int sign) {
    fft_object f = fft_init(n, sign);
    EXPECT_NE(f, nullptr);
    const size_t b = f ? fft_kept_bytes(f) : 0;
    free_fft(f);
    return b;
}

struct Key {
    int n, sign;
};

} // namespace

TEST(FftCache, ReleasedPlanIsKeptAndTheNextTransformUsesIt) {
    CapGuard cap(size_t(64) << 20);
    const CVec x = randomVector(1009, 3);
    EXPECT_FALSE(fft_cache_holds(1009, 1, 0));
    const fft_cache_stats s0 = cacheStats();
    const CVec first = transform(x, 1);
    EXPECT_TRUE(fft_cache_holds(1009, 1, 0));
    EXPECT_FALSE(fft_cache_holds(1009, -1, 0));
    const fft_cache_stats s1 = cacheStats();
    EXPECT_EQ(s1.misses, s0.misses + 1);
    EXPECT_EQ(s1.plans, 1u);
    const CVec again = transform(x, 1);
    const fft_cache_stats s2 = cacheStats();
    EXPECT_EQ(s2.hits, s1.hits + 1);
    EXPECT_EQ(s2.misses, s1.misses);
    EXPECT_EQ(s2.bytes, s1.bytes);
    EXPECT_EQ(std::memcmp(first.data(), again.data(), sizeof(NumArray_Complex) * x.size()), 0);
}

TEST(FftCache, EvictsTheLeastRecentlyUsedPlanFirst) {
    // A, B, C fill the cap exactly; after A is used again, D (of B's size)
    // must push out B, the least recently used, and nothing else.
    const Key a{256, 1}, b{243, 1}, c{250, 1}, d{243, -1};
    CapGuard cap(size_t(64) << 20);
    const size_t total = keptBytes(a.n, a.sign) + keptBytes(b.n, b.sign) + keptBytes(c.n, c.sign);
    ASSERT_EQ(keptBytes(d.n, d.sign), keptBytes(b.n, b.sign));
    fft_cache_cap(0);
    fft_cache_cap(total);
    for (const Key &k : {a, b, c}) free_fft(fft_init(k.n, k.sign));
    EXPECT_EQ(cacheStats().bytes, total);
    free_fft(fft_init(a.n, a.sign));
    const size_t evictions = cacheStats().evictions;
    free_fft(fft_init(d.n, d.sign));
    EXPECT_EQ(cacheStats().evictions, evictions + 1);
    EXPECT_TRUE(fft_cache_holds(a.n, a.sign, 0));
    EXPECT_FALSE(fft_cache_holds(b.n, b.sign, 0));
    EXPECT_TRUE(fft_cache_holds(c.n, c.sign, 0));
    EXPECT_TRUE(fft_cache_holds(d.n, d.sign, 0));
    EXPECT_EQ(cacheStats().bytes, total);
    // Now C is the oldest: B back in pushes C out.
    free_fft(fft_init(b.n, b.sign));
    EXPECT_FALSE(fft_cache_holds(c.n, c.sign, 0));
    EXPECT_TRUE(fft_cache_holds(a.n, a.sign, 0));
    EXPECT_TRUE(fft_cache_holds(b.n, b.sign, 0));
    EXPECT_TRUE(fft_cache_holds(d.n, d.sign, 0));
}

TEST(FftCache, PlanAboveTheCapRunsButIsNotKept) {
    CapGuard cap(size_t(64) << 20);
    const CVec x = randomVector(65537, 11);
    const CVec want = transform(x, -1);
    const size_t big = keptBytes(65537, -1), small = keptBytes(100, 1);
    ASSERT_GT(big, 2 * small);
    fft_cache_cap(0);
    fft_cache_cap(2 * small);
    free_fft(fft_init(100, 1));
    // Not kept, and pushes out nothing that fits.
    const CVec got = transform(x, -1);
    EXPECT_EQ(std::memcmp(got.data(), want.data(), sizeof(NumArray_Complex) * x.size()), 0);
    EXPECT_FALSE(fft_cache_holds(65537, -1, 0));
    EXPECT_TRUE(fft_cache_holds(100, 1, 0));
    EXPECT_EQ(cacheStats().bytes, small);
    // A cap of exactly the plan's kept bytes holds it.
    fft_cache_cap(big);
    free_fft(fft_init(65537, -1));
    EXPECT_TRUE(fft_cache_holds(65537, -1, 0));
    EXPECT_EQ(cacheStats().bytes, big);
    // A cap of 0 keeps nothing.
    fft_cache_cap(0);
    EXPECT_EQ(cacheStats().plans, 0u);
    EXPECT_EQ(cacheStats().bytes, 0u);
    free_fft(fft_init(8, 1));
    EXPECT_FALSE(fft_cache_holds(8, 1, 0));
}

TEST(FftCache, KeptBytesNeverExceedTheCapAndAddUp) {
    // Mixed-radix and Bluestein lengths of many sizes through a cap that
    // holds a few of them: after every release the kept total is within the
    // cap and is the sum of the kept plans' bytes.
    std::vector<Key> keys;
    for (int n : {16, 97, 1000, 1009, 4096, 4097, 10007, 16384, 30030, 65537})
	for (int sign : {1, -1}) keys.push_back(Key{n, sign});
    CapGuard guard(size_t(64) << 20);
    std::vector<size_t> bytes;
    for (const Key &k : keys) bytes.push_back(keptBytes(k.n, k.sign));
    const size_t cap = 3 * keptBytes(16384, 1);
    fft_cache_cap(0);
    fft_cache_cap(cap);
    std::mt19937 rng(5);
    for (int round = 0; round < 200; round++) {
	const Key &k = keys[rng() % keys.size()];
	free_fft(fft_init(k.n, k.sign));
	const fft_cache_stats s = cacheStats();
	ASSERT_LE(s.bytes, cap) << "round " << round;
	size_t sum = 0, count = 0;
	for (size_t i = 0; i < keys.size(); i++) {
	    if (fft_cache_holds(keys[i].n, keys[i].sign, 0)) {
		sum += bytes[i];
		count++;
	    }
	}
	ASSERT_EQ(s.bytes, sum) << "round " << round;
	ASSERT_EQ(s.plans, count) << "round " << round;
	ASSERT_EQ(fft_cache_holds(k.n, k.sign, 0), bytes[&k - keys.data()] <= cap) << "round " << round;
    }
}

TEST(FftCache, EvictedPlanInUseStaysValid) {
    CapGuard cap(size_t(64) << 20);
    for (int n : {1009, 1000}) {
	const CVec x = randomVector(n, 17);
	const CVec want = transform(x, 1);
	fft_object f = fft_init(n, 1);
	ASSERT_NE(f, nullptr);
	fft_object g = fft_init(n, 1);	// a second handle on the same plan
	ASSERT_NE(g, nullptr);
	fft_cache_cap(0);
	EXPECT_FALSE(fft_cache_holds(n, 1, 0));
	CVec y(n), z(n);
	fft_exec(f, x.data(), y.data());
	free_fft(f);
	fft_exec(g, x.data(), z.data());
	free_fft(g);
	EXPECT_EQ(std::memcmp(y.data(), want.data(), sizeof(NumArray_Complex) * n), 0) << n;
	EXPECT_EQ(std::memcmp(z.data(), want.data(), sizeof(NumArray_Complex) * n), 0) << n;
	fft_cache_cap(size_t(64) << 20);
    }
}

TEST(FftCache, TwoThreadsGiveTheSingleThreadedResults) {
    // Both threads run 1009 (Bluestein) and 1000 at the same time, and one
    // length each of their own; each result must be the one of a
    // single-threaded run, bit for bit.  Under the default cap the threads
    // share kept plans; under a cap that holds one plan they make, evict
    // and release plans the other may be using; under 0 nothing is kept.
    const std::vector<int> lengthsA = {1009, 1000, 4096, 1009, 65537};
    const std::vector<int> lengthsB = {1000, 1009, 97, 1000, 1009};
    std::vector<int> all = lengthsA;
    all.insert(all.end(), lengthsB.begin(), lengthsB.end());
    std::map<int, CVec> input, want;
    for (int n : all) {
	if (input.count(n)) continue;
	input[n] = randomVector(n, 23u * n);
	want[n] = transform(input[n], 1);
    }
    for (size_t cap : {size_t(64) << 20, keptBytes(1009, 1), size_t(0)}) {
	CapGuard guard(cap);
	std::atomic<int> mismatches{0}, failures{0};
	auto worker = [&](const std::vector<int> &lengths) {
	    for (int round = 0; round < 20; round++) {
		for (int n : lengths) {
		    fft_object f = fft_init(n, 1);
		    if (f == nullptr) {
			failures++;
			continue;
		    }
		    CVec y(n);
		    fft_exec(f, input[n].data(), y.data());
		    free_fft(f);
		    if (std::memcmp(y.data(), want[n].data(), sizeof(NumArray_Complex) * n) != 0) mismatches++;
		}
	    }
	};
	std::thread ta(worker, std::cref(lengthsA)), tb(worker, std::cref(lengthsB));
	ta.join();
	tb.join();
	EXPECT_EQ(failures.load(), 0) << "cap " << cap;
	EXPECT_EQ(mismatches.load(), 0) << "cap " << cap;
	EXPECT_LE(cacheStats().bytes, cap);
    }
}
