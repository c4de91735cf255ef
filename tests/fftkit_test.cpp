// The Fourier transform kit, compiled into this program (the library keeps
// it hidden): results against a long double direct sum, the identity of all
// vector widths, Bluestein lengths, round-trip accuracy at 2^20, and the
// refusals of fft_init.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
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
