// Time per call of the Fourier transform against NumPy's fft (when
// /usr/bin/python3 has numpy) in the same run: the first call of a length,
// which makes its plan, and repeated calls, which find it kept; the kit's
// own setup and execution; FFTW's execution (FFTW_ESTIMATE plans, when
// libfftw3 can be loaded); and the relative RMS error of ifft(fft(x)) / N
// at 2^20.  The table is measured three times, NumPy and this package
// alternating, and each ratio is the median of the three.
//
// The kit is compiled into this program (the library keeps it hidden), so
// that its setup and execution can be timed apart and its plan cache
// switched off: with a cap of 0 every call makes its plan, as a first call
// does.  The command's first call is its repeated time plus what the kit's
// first call takes beyond the kit's repeated one.  FFTW is looked up with
// dlopen: the benchmark builds and runs without it.  OMBRIX_ISA chooses the
// variant, as for the package.

#include "core/isa.h"
#include "timing.h"
#include "fft/fftkit.h"

#include <tcl.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Three powers of two, then 1000 = 2^3 * 5^3, then the primes 1009, 65537 and 100003, which cannot
// be split into smaller factors.
const int kSizes[] = {1024, 4096, 1 << 20, 1000, 1009, 65537, 100003};

using bench::now;

// Best over 5 rounds of the mean time of f, each round about 0.05 s.
template <class F> double bestTime(F &&f) {
    f();
    double t0 = now();
    f();
    const double once = std::max(now() - t0, 1e-7);
    const int reps = (int) std::max(1.0, 0.05 / once);
    return bench::perCall(f, 5, reps).best;
}

std::vector<NumArray_Complex> randomVector(int n) {
    // Seeding with the size gives the same input for a given n on every run.
    std::mt19937_64 rng(n);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<NumArray_Complex> v(n);
    for (auto &c : v) {
	c.re = u(rng);
	c.im = u(rng);
    }
    return v;
}

// FFTW's complex interface, found at run time.
struct Fftw {
    // Plans and arrays are passed as void pointers because FFTW's header is not included; the
    // argument order must still match the C functions looked up in load().
    typedef void *(*MallocFn)(size_t);
    typedef void (*FreeFn)(void *);
    typedef void *(*PlanFn)(int, void *, void *, int, unsigned);
    typedef void (*ExecFn)(void *);
    typedef void (*DestroyFn)(void *);
    MallocFn malloc_ = nullptr;
    FreeFn free_ = nullptr;
    PlanFn plan = nullptr;
    ExecFn execute = nullptr;
    DestroyFn destroy = nullptr;
    // Succeeds only if the library and all five functions are found. The handle is left open,
    // since the pointers are called until the program ends.
    bool load() {
	void *h = dlopen("libfftw3.so.3", RTLD_NOW);
	if (!h) return false;
	malloc_ = (MallocFn) dlsym(h, "fftw_malloc");
	free_ = (FreeFn) dlsym(h, "fftw_free");
	plan = (PlanFn) dlsym(h, "fftw_plan_dft_1d");
	execute = (ExecFn) dlsym(h, "fftw_execute");
	destroy = (DestroyFn) dlsym(h, "fftw_destroy_plan");
	return malloc_ && free_ && plan && execute && destroy;
    }
};
// The values of FFTW_FORWARD and FFTW_ESTIMATE, restated because fftw3.h is not included.
const int kFftwForward = -1;
const unsigned kFftwEstimate = 1U << 6;

// NumPy's time per fft call for each size, or an empty map.
std::map<int, double> numpyTimes() {
    std::map<int, double> out;
    std::string sizes;
    for (int n : kSizes) sizes += std::to_string(n) + ",";
    const std::string cmd =
	"env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 -c '"
	"import timeit\n"
	"import numpy as np\n"
	"for n in [" + sizes + "]:\n"
	"    x = np.random.rand(n) + 1j * np.random.rand(n)\n"
	"    f = lambda: np.fft.fft(x)\n"
	"    f()\n"
	"    r = max(1, int(0.05 / max(timeit.timeit(f, number=1), 1e-7)))\n"
	"    print(n, min(timeit.repeat(f, number=r, repeat=5)) / r)\n"
	"' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    int n;
    double t;
    while (fscanf(p, "%d %lf", &n, &t) == 2) out[n] = t;
    pclose(p);
    return out;
}

Tcl_Interp *loadPackage() {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *interp = Tcl_CreateInterp();
    const std::string script = std::string("load ") + OMBRIX_LIBRARY + " Ombrix";
    if (Tcl_Eval(interp, script.c_str()) != TCL_OK) {
	std::fprintf(stderr, "load failed: %s\n", Tcl_GetStringResult(interp));
	return nullptr;
    }
    return interp;
}

// A complex array value of the given elements, one reference held.
Tcl_Obj *complexArray(Tcl_Interp *interp, const std::vector<NumArray_Complex> &x) {
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    char buf[80];
    for (const auto &c : x) {
	// 17 significant digits bring a double back exactly from text, and the + flag always writes
	// the sign that separates the parts: 0.5 and -0.25 become 0.5-0.25i.
	std::snprintf(buf, sizeof buf, "%.17g%+.17gi", c.re, c.im);
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(buf, -1));
    }
    Tcl_IncrRefCount(list);
    Tcl_Obj *words[] = {Tcl_NewStringObj("numarray", -1), Tcl_NewStringObj("create", -1), list};
    for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
    Tcl_EvalObjv(interp, 3, words, 0);
    Tcl_Obj *arr = Tcl_GetObjResult(interp);
    // Taken before any later command replaces the interpreter result; the caller must release it.
    Tcl_IncrRefCount(arr);
    for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
    // The list was referenced twice, once on its own and once as a word, so it is released twice.
    Tcl_DecrRefCount(list);
    return arr;
}

struct Row {
    double cmd, kitFirst, kitRepeat, setup, exec, fftw, numpy;
};

Row measure(Tcl_Interp *interp, int n, Fftw *fftw) {
    Row r;
    const std::vector<NumArray_Complex> x = randomVector(n);
    std::vector<NumArray_Complex> y(n);

    Tcl_Obj *arr = complexArray(interp, x);
    Tcl_Obj *words[] = {Tcl_NewStringObj("numarray", -1), Tcl_NewStringObj("fft", -1), arr};
    Tcl_IncrRefCount(words[0]);
    Tcl_IncrRefCount(words[1]);
    r.cmd = bestTime([&] {
	if (Tcl_EvalObjv(interp, 3, words, 0) != TCL_OK) std::abort();
	Tcl_ResetResult(interp);
    });
    Tcl_DecrRefCount(words[0]);
    Tcl_DecrRefCount(words[1]);
    Tcl_DecrRefCount(arr);

    auto once = [&] {
	fft_object f = fft_init(n, 1);
	fft_exec(f, x.data(), y.data());
	free_fft(f);
    };
    r.kitRepeat = bestTime(once);
    fft_object f = fft_init(n, 1);
    r.exec = bestTime([&] { fft_exec(f, x.data(), y.data()); });
    free_fft(f);
    const size_t cap = fft_cache_cap(0);
    r.kitFirst = bestTime(once);
    r.setup = bestTime([&] { free_fft(fft_init(n, 1)); });
    fft_cache_cap(cap);

    r.fftw = NAN;
    if (fftw) {
	void *a = fftw->malloc_(sizeof(NumArray_Complex) * n), *b = fftw->malloc_(sizeof(NumArray_Complex) * n);
	void *plan = fftw->plan(n, a, b, kFftwForward, kFftwEstimate);
	std::memcpy(a, x.data(), sizeof(NumArray_Complex) * n);
	r.fftw = bestTime([&] { fftw->execute(plan); });
	fftw->destroy(plan);
	fftw->free_(a);
	fftw->free_(b);
    }
    return r;
}

} // namespace

int main() {
    Tcl_Interp *interp = loadPackage();
    if (!interp) return 1;
    Fftw fftw;
    const bool haveFftw = fftw.load();

    fft_object probe = fft_init(8, 1);
    std::printf("fft: variant %s (vector width %d); FFTW %s\n", ombrix::isaName(ombrix::isaActive()),
		fft_width(probe), haveFftw ? "loaded" : "not found");
    free_fft(probe);

    const int kRounds = 3;
    std::map<int, std::vector<Row>> rows;
    bool haveNumpy = true;
    for (int round = 0; round < kRounds; round++) {
	const std::map<int, double> numpy = numpyTimes();
	if (numpy.empty()) haveNumpy = false;
	for (int n : kSizes) {
	    Row r = measure(interp, n, haveFftw ? &fftw : nullptr);
	    const auto np = numpy.find(n);
	    r.numpy = np == numpy.end() ? NAN : np->second;
	    rows[n].push_back(r);
	}
    }
    std::printf("NumPy %s; times in microseconds per call, medians of %d rounds\n",
		haveNumpy ? "found" : "not found", kRounds);
    std::printf("%8s %10s %10s %10s %10s %10s %10s %10s %10s | %9s %9s %9s\n", "N", "NumPy", "cmd first",
		"cmd again", "kit first", "kit again", "kit setup", "kit exec", "FFTW exec", "first/NP",
		"again/NP", "exec/FFTW");
    for (int n : kSizes) {
	const std::vector<Row> &v = rows[n];
	auto med = [&](auto get) { return bench::median({get(v[0]), get(v[1]), get(v[2])}); };
	const double cmdFirst = med([](const Row &r) { return r.cmd - r.kitRepeat + r.kitFirst; });
	std::printf("%8d %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f | %9.2f %9.2f %9.2f\n", n,
		    med([](const Row &r) { return r.numpy; }) * 1e6, cmdFirst * 1e6,
		    med([](const Row &r) { return r.cmd; }) * 1e6, med([](const Row &r) { return r.kitFirst; }) * 1e6,
		    med([](const Row &r) { return r.kitRepeat; }) * 1e6, med([](const Row &r) { return r.setup; }) * 1e6,
		    med([](const Row &r) { return r.exec; }) * 1e6, med([](const Row &r) { return r.fftw; }) * 1e6,
		    med([](const Row &r) { return (r.cmd - r.kitRepeat + r.kitFirst) / r.numpy; }),
		    med([](const Row &r) { return r.cmd / r.numpy; }), med([](const Row &r) { return r.exec / r.fftw; }));
    }

    {
	const int n = 1 << 20;
	const std::vector<NumArray_Complex> x = randomVector(n);
	std::vector<NumArray_Complex> y(n), z(n);
	fft_object fw = fft_init(n, 1), bw = fft_init(n, -1);
	fft_exec(fw, x.data(), y.data());
	fft_exec(bw, y.data(), z.data());
	free_fft(fw);
	free_fft(bw);
	double e = 0, r = 0;
	for (int i = 0; i < n; i++) {
	    const double dr = z[i].re / n - x[i].re, di = z[i].im / n - x[i].im;
	    e += dr * dr + di * di;
	    r += x[i].re * x[i].re + x[i].im * x[i].im;
	}
	std::printf("relative RMS error of ifft(fft(x)) / N at N = 2^20: %.3g\n", std::sqrt(e / r));
    }
    Tcl_DeleteInterp(interp);
    return 0;
}
