/*
 * binops_floor.cpp --
 *
 *	Reference costs for the element-wise operator benchmark: plain C loops
 *	over preallocated arrays (the memory-bandwidth floor of each case), and
 *	what Tcl itself spends on the text form of a list of doubles (reparse
 *	plus Tcl_GetDoubleFromObj per element; a list of doubles to its string).
 *
 *	bench_binops_floor        prints a table
 *	bench_binops_floor -raw   prints "case median best" lines in ns per
 *	                          element (binops_bench.tcl reads these)
 */

#include <tcl.h>

#include <algorithm>
#include "timing.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ombrixapi.h"

namespace {


using bench::Stat;

/* Runs fn() `reps` times per sample; returns ns per call and element. */
template <class F> Stat measure(F fn, long elements, int samples, int reps) {
    Stat s = bench::perCall(fn, samples, reps);
    return {s.median * 1e9 / elements, s.best * 1e9 / elements};
}

__attribute__((noinline)) void addDouble(const double *a, const double *b, double *c, int n) {
    for (int i = 0; i < n; i++) c[i] = a[i] + b[i];
}
__attribute__((noinline)) void scaleDouble(const double *a, double s, double *c, int n) {
    for (int i = 0; i < n; i++) c[i] = a[i] * s;
}
__attribute__((noinline)) void addInt(const int32_t *a, const int32_t *b, int32_t *c, int n) {
    for (int i = 0; i < n; i++) c[i] = (int32_t) ((uint32_t) a[i] + (uint32_t) b[i]);
}
__attribute__((noinline)) void addReversed(const double *a, const double *b, double *c, int n) {
    for (int i = 0; i < n; i++) c[i] = a[i] + b[n - 1 - i];
}
/* Each product rounded on its own, as the package computes it. */
__attribute__((noinline)) void mulComplex(const NumArray_Complex *a, const NumArray_Complex *b,
					  NumArray_Complex *c, int n) {
    for (int i = 0; i < n; i++) {
	double rr = __builtin_assoc_barrier(a[i].re * b[i].re);
	double ii = __builtin_assoc_barrier(a[i].im * b[i].im);
	double ri = __builtin_assoc_barrier(a[i].re * b[i].im);
	double ir = __builtin_assoc_barrier(a[i].im * b[i].re);
	c[i].re = rr - ii;
	c[i].im = ri + ir;
    }
}

struct Row {
    std::string name;
    Stat stat;
};

} // namespace

int main(int argc, char **argv) {
    bool raw = argc > 1 && std::strcmp(argv[1], "-raw") == 0;
    std::vector<Row> rows;

    for (int n : {10, 1000, 1000000}) {
	std::vector<double> a(n, 1.25), b(n, 2.5), c(n);
	int reps = n == 10 ? 200000 : n == 1000 ? 5000 : 3;
	rows.push_back({"add_double_" + std::to_string(n),
			measure([&] { addDouble(a.data(), b.data(), c.data(), n); }, n, 21, reps)});
    }
    const int N = 1000000;
    {
	std::vector<double> a(N, 1.25), c(N);
	rows.push_back({"scale_double_1000000",
			measure([&] { scaleDouble(a.data(), 2.5, c.data(), N); }, N, 21, 3)});
    }
    {
	std::vector<int32_t> a(N, 7), b(N, 9), c(N);
	rows.push_back({"add_int_1000000", measure([&] { addInt(a.data(), b.data(), c.data(), N); }, N, 21, 3)});
    }
    {
	std::vector<NumArray_Complex> a(N, {1.5, -2.0}), b(N, {0.25, 3.0}), c(N);
	rows.push_back({"mul_complex_1000000",
			measure([&] { mulComplex(a.data(), b.data(), c.data(), N); }, N, 21, 3)});
    }
    {
	std::vector<double> a(N, 1.25), b(N, 2.5), c(N);
	rows.push_back({"add_reversed_1000000",
			measure([&] { addReversed(a.data(), b.data(), c.data(), N); }, N, 21, 3)});
    }

    /* Tcl's own work on the text of a list of 1e6 doubles. */
    Tcl_FindExecutable(argv[0]);
    {
	std::string text;
	char buf[TCL_DOUBLE_SPACE];
	for (int i = 0; i < N; i++) {
	    Tcl_PrintDouble(nullptr, 0.001 * i + 0.1, buf);
	    if (i) text += ' ';
	    text += buf;
	}
	rows.push_back({"tcl_read_doubles_1000000", measure([&] {
	    Tcl_Obj *s = Tcl_NewStringObj(text.data(), (int) text.size());
	    Tcl_IncrRefCount(s);
	    int n;
	    Tcl_Obj **items;
	    double sum = 0.0, d;
	    Tcl_ListObjGetElements(nullptr, s, &n, &items);
	    for (int i = 0; i < n; i++) {
		Tcl_GetDoubleFromObj(nullptr, items[i], &d);
		sum += d;
	    }
	    Tcl_DecrRefCount(s);
	    if (sum < 0) std::puts("");
	}, N, 9, 1)});

	/* Only the string generation is timed; the list is built outside. */
	std::vector<double> per;
	for (int s = 0; s < 9; s++) {
	    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	    Tcl_IncrRefCount(list);
	    for (int i = 0; i < N; i++) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewDoubleObj(0.001 * i + 0.1));
	    double t0 = bench::now();
	    Tcl_GetString(list);
	    per.push_back((bench::now() - t0) * 1e9 / N);
	    Tcl_DecrRefCount(list);
	}
	rows.push_back({"tcl_write_doubles_1000000", bench::stats(per)});
    }

    if (raw) {
	for (const Row &r : rows) std::printf("%s %.4f %.4f\n", r.name.c_str(), r.stat.median, r.stat.best);
    } else {
	std::printf("%-28s %14s %14s\n", "reference (plain C / Tcl)", "median ns/el", "best ns/el");
	for (const Row &r : rows) {
	    std::printf("%-28s %14.3f %14.3f\n", r.name.c_str(), r.stat.median, r.stat.best);
	}
    }
    return 0;
}
