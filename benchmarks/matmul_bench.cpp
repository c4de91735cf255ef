// The matrix product "*" of dense matrices next to the plain i-j-k triple
// loop, the system BLAS's dgemm and, where libopenblas is installed,
// OpenBLAS on one thread; the matrix-vector product next to the plain loop;
// and the int and complex products.  The package's product is timed through
// the Tcl command on operands that are already arrays.
#include <dlfcn.h>
#include <tcl.h>

#include <algorithm>
#include "timing.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ombrixapi.h"

// The two trailing size_t arguments are the hidden Fortran lengths of ta and tb; gemm passes 1 for
// each.
extern "C" void dgemm_(const char *ta, const char *tb, const int *m, const int *n, const int *k,
                       const double *alpha, const double *a, const int *lda, const double *b,
                       const int *ldb, const double *beta, double *c, const int *ldc, size_t,
                       size_t);

namespace {

// Same signature as dgemm_, so gemm can take either the linked routine or the one looked up at run
// time.
typedef void (*DgemmFn)(const char *, const char *, const int *, const int *, const int *,
                        const double *, const double *, const int *, const double *, const int *,
                        const double *, double *, const int *, size_t, size_t);

Tcl_Interp *interp;

using bench::alternating;
using bench::now;
using bench::timeIt;

// Returns a matrix with one reference held for the caller to release. A type that is neither
// NumArray_Int nor NumArray_Float64 is filled as complex, so only these two and
// NumArray_Complex128 may be passed.
Tcl_Obj *randomMatrix(int type, int m, int n, std::mt19937 &gen) {
    Tcl_Obj *obj = NumArrayNewMatrix(type, m, n);
    Tcl_IncrRefCount(obj);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    void *p = NumArrayGetPtrFromObj(interp, obj);
    for (long i = 0; i < (long) m * n; i++) {
        // Entries stay within 0 to 999, so an element of a 512 x 512 product is at most 512 * 999
        // * 999 = 510976512 and cannot overflow.
        if (type == NumArray_Int) static_cast<NaWideInt *>(p)[i] = (NaWideInt) (gen() % 1000);
        else if (type == NumArray_Float64) static_cast<double *>(p)[i] = u(gen);
        else static_cast<NumArray_Complex *>(p)[i] = {u(gen), u(gen)};
    }
    return obj;
}

// Runs numarray * a b; the result is dropped.
void product(Tcl_Obj *a, Tcl_Obj *b) {
    // The words are counted before the call because Tcl_EvalObjv needs live references; a and b
    // return to the caller's count afterwards.
    Tcl_Obj *objv[4] = {Tcl_NewStringObj("numarray", -1), Tcl_NewStringObj("*", -1), a, b};
    for (Tcl_Obj *o : objv) Tcl_IncrRefCount(o);
    if (Tcl_EvalObjv(interp, 4, objv, 0) != TCL_OK) {
        std::fprintf(stderr, "product failed: %s\n", Tcl_GetStringResult(interp));
        std::exit(1);
    }
    // Releases the interpreter's reference to the product within the timed call, so results do not
    // accumulate over the repetitions.
    Tcl_ResetResult(interp);
    for (Tcl_Obj *o : objv) Tcl_DecrRefCount(o);
}

const double *data(Tcl_Obj *o) { return static_cast<const double *>(NumArrayGetPtrFromObj(interp, o)); }

// a is n x k, b is k x m and c is n x m, all row-major. The inner loop steps through b by m
// elements, and m = 1 turns it into the matrix-vector product used in main.
void naiveIJK(const double *a, const double *b, double *c, int n, int k, int m) {
    for (int i = 0; i < n; i++)
        for (int j = 0; j < m; j++) {
            double s = 0.0;
            for (int l = 0; l < k; l++) s += a[(long) i * k + l] * b[(long) l * m + j];
            c[(long) i * m + j] = s;
        }
}

// Row-major C = A B through a column-major dgemm: C^T = B^T A^T.
void gemm(DgemmFn f, const double *a, const double *b, double *c, int n) {
    const double one = 1.0, zero = 0.0;
    // A column-major routine sees each row-major buffer as its transpose, so b goes first. All
    // dimensions are n, which limits this helper to square matrices; with beta zero the old
    // contents of c do not enter the result.
    f("N", "N", &n, &n, &n, &one, b, &n, a, &n, &zero, c, &n, 1, 1);
}

// Returns null when the library or its symbol is absent. The handle stays open because the
// returned pointer is called until the end of the program.
DgemmFn openblasDgemm() {
    void *h = dlopen("libopenblas.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    typedef void (*SetThreads)(int);
    SetThreads st = (SetThreads) dlsym(h, "openblas_set_num_threads");
    if (st) st(1);
    return (DgemmFn) dlsym(h, "dgemm_");
}

} // namespace

int main() {
    Tcl_FindExecutable(nullptr);
    interp = Tcl_CreateInterp();
    std::string load = std::string("load ") + OMBRIX_LIBRARY + " Ombrix";
    if (Tcl_Eval(interp, load.c_str()) != TCL_OK || !Ombrix_InitStubs(interp, "0.1", 0)) {
        std::fprintf(stderr, "cannot load the package: %s\n", Tcl_GetStringResult(interp));
        return 1;
    }
    std::mt19937 gen(1);
    DgemmFn openblas = openblasDgemm();

    std::printf("double matrix product, GFLOP/s (median)\n");
    std::printf("%6s %10s %10s %10s %10s %9s %9s\n", "n", "ombrix", "i-j-k", "ref dgemm",
                "openblas1", "x dgemm", "x openbl");
    for (int n : {256, 512, 1024}) {
        Tcl_Obj *a = randomMatrix(NumArray_Float64, n, n, gen);
        Tcl_Obj *b = randomMatrix(NumArray_Float64, n, n, gen);
        std::vector<double> c((size_t) n * n);
        // One multiplication and one addition per inner step: n = 256 gives 33554432 operations.
        const double flops = 2.0 * n * n * n;
        // Fewer repetitions as the work grows with n cubed; the counts are odd, so the median is
        // the middle sample.
        const int reps = n <= 256 ? 41 : n <= 512 ? 15 : 7;
        auto ours = [&] { product(a, b); };
        auto ref = [&] { gemm(dgemm_, data(a), data(b), c.data(), n); };
        double tOurs, tRef, tOb = 0.0;
        // The calls are alternated in one group so that their ratios see the same load. Without
        // OpenBLAS tOb stays 0 and its columns print "n/a".
        if (openblas) {
            auto ob = [&] { gemm(openblas, data(a), data(b), c.data(), n); };
            std::vector<double> t = alternating(reps, ours, ref, ob);
            tOurs = t[0], tRef = t[1], tOb = t[2];
        } else {
            std::vector<double> t = alternating(reps, ours, ref);
            tOurs = t[0], tRef = t[1];
        }
        // The plain loop is timed on its own, over 3 to 25 runs, and skipped at n = 1024; the 0.0
        // then marks the missing figure and prints "-".
        double tNaive = n <= 512 ? timeIt([&] { naiveIJK(data(a), data(b), c.data(), n, n, n); }, 1.0)
                                 : 0.0;
        auto g = [&](double t) { return t > 0 ? flops / t * 1e-9 : 0.0; };
        // The "x" columns divide the other routine's time by the package's, so values above 1 mean
        // the package is faster. substr cuts digits without rounding, and the temporary strings
        // live until printf returns.
        std::printf("%6d %10.1f %10s %10.1f %10s %9.1f %9s\n", n, g(tOurs),
                    tNaive > 0 ? std::to_string(g(tNaive)).substr(0, 5).c_str() : "-", g(tRef),
                    openblas ? std::to_string(g(tOb)).substr(0, 5).c_str() : "n/a",
                    tRef / tOurs, openblas ? std::to_string(tOb / tOurs).substr(0, 4).c_str() : "n/a");
        Tcl_DecrRefCount(a);
        Tcl_DecrRefCount(b);
    }
    if (!openblas) std::printf("(libopenblas not installed: no OpenBLAS column)\n");

    {
        const int n = 2000;
        Tcl_Obj *a = randomMatrix(NumArray_Float64, n, n, gen);
        Tcl_Obj *x = NumArrayNewVector(NumArray_Float64, n);
        Tcl_IncrRefCount(x);
        double *xp = static_cast<double *>(NumArrayGetPtrFromObj(interp, x));
        for (int i = 0; i < n; i++) xp[i] = 1.0 / (i + 1);
        std::vector<double> y(n);
        std::vector<double> t = alternating(
            15, [&] { product(a, x); }, [&] { naiveIJK(data(a), xp, y.data(), n, n, 1); });
        double tOurs = t[0], tNaive = t[1];
        // Counts only the matrix: 8 * 2000 * 2000 bytes is 0.032 GB, so a 4 ms product prints 8.0.
        const double gb = 8.0 * n * n * 1e-9;
        std::printf("\nmatrix-vector product 2000 x 2000, GB/s of the matrix read\n");
        std::printf("%10s %10s\n%10.1f %10.1f\n", "ombrix", "plain loop", gb / tOurs, gb / tNaive);
        Tcl_DecrRefCount(a);
        Tcl_DecrRefCount(x);
    }

    std::printf("\nint and complex products, n = 512, G multiply-adds/s\n");
    std::printf("%8s %10s\n", "type", "ombrix");
    for (int type : {NumArray_Int, NumArray_Complex128}) {
        const int n = 512;
        Tcl_Obj *a = randomMatrix(type, n, n, gen);
        Tcl_Obj *b = randomMatrix(type, n, n, gen);
        // The rate below uses n cubed, 134217728 for n = 512, not the doubled count of the first
        // table; a complex multiply-add counts as one.
        double t = timeIt([&] { product(a, b); });
        std::printf("%8s %10.1f\n", NumArray_typename[type], (double) n * n * n / t * 1e-9);
        Tcl_DecrRefCount(a);
        Tcl_DecrRefCount(b);
    }
    Tcl_DeleteInterp(interp);
    return 0;
}
