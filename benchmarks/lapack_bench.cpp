// svd of a 300 x 300 matrix and "\" of a 500 x 300 system through the Tcl
// commands, next to the bare LAPACK drivers called on a column-major copy
// with the same workspaces: the gap is the package's own cost (copying
// into and out of LAPACK's layout, the result arrays).
#include <tcl.h>

#include <algorithm>
#include "timing.h"

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ombrixapi.h"

extern "C" {
// Fortran calling convention: every argument goes by address, and the trailing size_t is the
// hidden length of the one character argument. dgelsy_ takes no character argument and so has no
// such length.
void dgesdd_(const char *, const int *, const int *, double *, const int *, double *, double *,
             const int *, double *, const int *, double *, const int *, int *, int *, size_t);
void dgelsy_(const int *, const int *, const int *, double *, const int *, double *, const int *,
             int *, const double *, int *, double *, const int *, int *);
}

namespace {

// Set once in main before any helper runs; randomMatrix, run and main share it.
Tcl_Interp *interp;

// Medians of two calls timed in alternation.
template <class F, class G> std::pair<double, double> medians(F &&f, G &&g, int reps) {
    // The result order follows the argument order, so first is f and second is g. Each gets one
    // untimed call and then reps timed ones.
    std::vector<double> m = bench::alternating(reps, f, g);
    return {m[0], m[1]};
}

// Returns the matrix with one reference already held, which the caller must release. The elements
// are filled as one contiguous row-major block, and the seeded generator makes the values repeat
// from run to run.
Tcl_Obj *randomMatrix(int m, int n, std::mt19937 &gen) {
    Tcl_Obj *obj = NumArrayNewMatrix(NumArray_Float64, m, n);
    Tcl_IncrRefCount(obj);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    double *p = static_cast<double *>(NumArrayGetPtrFromObj(interp, obj));
    for (long i = 0; i < (long) m * n; i++) p[i] = u(gen);
    return obj;
}

// Calls "numarray cmd a ?b?" and exits the program on an error. A null b selects the three-word
// form, and the loops then stop at objc so that the null slot is never touched. The reference
// counts of a and b end where they began.
void run(const char *cmd, Tcl_Obj *a, Tcl_Obj *b) {
    Tcl_Obj *objv[4] = {Tcl_NewStringObj("numarray", -1), Tcl_NewStringObj(cmd, -1), a, b};
    int objc = b ? 4 : 3;
    for (int i = 0; i < objc; i++) Tcl_IncrRefCount(objv[i]);
    if (Tcl_EvalObjv(interp, objc, objv, 0) != TCL_OK) {
        std::fprintf(stderr, "%s failed: %s\n", cmd, Tcl_GetStringResult(interp));
        std::exit(1);
    }
    // Drops the interpreter's hold on the result inside the timed call, so results do not pile up
    // between repetitions.
    Tcl_ResetResult(interp);
    for (int i = 0; i < objc; i++) Tcl_DecrRefCount(objv[i]);
}

// The column-major copy LAPACK needs, as a plain transpose.
void colMaj(const double *rowMajor, int m, int n, double *out) {
    // With m = 500 and n = 300, element (2, 3) moves from index 2 * 300 + 3 = 603 to 2 + 3 * 500 =
    // 1502.
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) out[i + (size_t) j * m] = rowMajor[(size_t) i * n + j];
}

// The same operations in NumPy (which calls the same LAPACK), when installed:
// the system's python3, which Debian's python3-numpy serves (a python3
// first on PATH may be another one).
void numpyRow() {
    // The shell passes the program in single quotes, so the Python text may use only double
    // quotes. The shapes, value ranges and repetition counts match the cases in main, and med also
    // makes one untimed call first.
    const char *script =
        "/usr/bin/python3 -c '\n"
        "import time, statistics\n"
        "import numpy as np\n"
        "r = np.random.default_rng(2)\n"
        "def med(f, n):\n"
        "    f(); ts = []\n"
        "    for _ in range(n):\n"
        "        t = time.perf_counter(); f(); ts.append(time.perf_counter() - t)\n"
        "    return statistics.median(ts) * 1e3\n"
        "a = r.uniform(-1, 1, (300, 300))\n"
        "b = r.uniform(-1, 1, (500, 300)); y = np.arange(500) % 7.0\n"
        "print(\"%.2f %.2f\" % (med(lambda: np.linalg.svd(a), 9),\n"
        "                      med(lambda: np.linalg.lstsq(b, y, rcond=None), 21)))\n"
        "' 2>/dev/null";
    FILE *p = popen(script, "r");
    double svd = 0, lstsq = 0;
    // Without NumPy the script prints nothing, its error text being discarded, so fewer than two
    // numbers are read and the fallback line is printed.
    int got = p ? std::fscanf(p, "%lf %lf", &svd, &lstsq) : 0;
    if (p) pclose(p);
    if (got == 2) {
        std::printf("%-22s %10.2f\n%-22s %10.2f  (NumPy's lstsq uses DGELSD)\n",
                    "numpy svd 300 x 300", svd, "numpy lstsq 500 x 300", lstsq);
    } else {
        std::printf("(NumPy not installed: no NumPy rows)\n");
    }
}

} // namespace

int main() {
    Tcl_FindExecutable(nullptr);
    interp = Tcl_CreateInterp();
    std::string load = std::string("load ") + OMBRIX_LIBRARY + " Ombrix";
    // The || order matters: the stubs are initialised only once the load has succeeded, and the
    // NumArray calls below need both.
    if (Tcl_Eval(interp, load.c_str()) != TCL_OK || !Ombrix_InitStubs(interp, "0.1", 0)) {
        std::fprintf(stderr, "cannot load the package: %s\n", Tcl_GetStringResult(interp));
        return 1;
    }
    std::mt19937 gen(2);
    std::printf("LAPACK through the commands and bare, median ms\n");
    std::printf("%-22s %10s %10s %9s\n", "operation", "command", "bare", "overhead");

    {
        const int n = 300;
        Tcl_Obj *a = randomMatrix(n, n, gen);
        const double *ap = static_cast<double *>(NumArrayGetPtrFromObj(interp, a));
        std::vector<double> work((size_t) n * n), s(n), u((size_t) n * n), vt((size_t) n * n);
        // For n = 300 this is 270000 + max(300, 361200) = 631200 doubles, allocated once outside
        // the timed calls.
        int lwork = 3 * n * n + std::max(n, 4 * n * n + 4 * n);
        std::vector<double> wk(lwork);
        std::vector<int> iwork(8 * n);
        auto [tCmd, tBare] = medians([&] { run("svd", a, nullptr); }, [&] {
            // dgesdd_ destroys its input matrix, so each call needs a fresh copy; the transpose
            // therefore counts towards the bare time.
            colMaj(ap, n, n, work.data());
            int info;
            dgesdd_("A", &n, &n, work.data(), &n, s.data(), u.data(), &n, vt.data(), &n,
                    wk.data(), &lwork, iwork.data(), &info, 1);
        }, 9);
        // Overhead is the extra time relative to the bare call: 60 ms against 50 ms prints 20.0%.
        std::printf("%-22s %10.2f %10.2f %8.1f%%\n", "svd 300 x 300", tCmd * 1e3, tBare * 1e3,
                    (tCmd / tBare - 1) * 100);
        Tcl_DecrRefCount(a);
    }
    {
        const int m = 500, n = 300, nrhs = 1;
        Tcl_Obj *a = randomMatrix(m, n, gen);
        Tcl_Obj *b = NumArrayNewVector(NumArray_Float64, m);
        Tcl_IncrRefCount(b);
        double *bp = static_cast<double *>(NumArrayGetPtrFromObj(interp, b));
        for (int i = 0; i < m; i++) bp[i] = i % 7;
        const double *ap = static_cast<double *>(NumArrayGetPtrFromObj(interp, a));
        // x carries the right-hand side in and the solution out, so it has the larger length m =
        // 500 although only the first n = 300 entries are the solution.
        std::vector<double> work((size_t) m * n), x(m);
        // Here max(500 + 900 + 1, 1000 + 1) = 1401 doubles.
        int lwork = std::max(m + 3 * n + 1, 2 * m + nrhs);
        std::vector<double> wk(lwork);
        std::vector<int> jpvt(n);
        // 2^-51 is twice the double-precision epsilon; dgelsy_ uses it as the threshold that
        // decides the numerical rank.
        const double rcond = 0x1p-51;
        auto [tCmd, tBare] = medians([&] { run("\\", a, b); }, [&] {
            colMaj(ap, m, n, work.data());
            // The driver overwrites the matrix, the right-hand side and jpvt. The pivots must go
            // back to zero as well, because a nonzero entry on input pins that column to the front
            // and would change the next call's pivoting.
            std::memcpy(x.data(), bp, sizeof(double) * m);
            std::fill(jpvt.begin(), jpvt.end(), 0);
            int rank, info;
            dgelsy_(&m, &n, &nrhs, work.data(), &m, x.data(), &m, jpvt.data(), &rcond, &rank,
                    wk.data(), &lwork, &info);
        }, 21);
        std::printf("%-22s %10.2f %10.2f %8.1f%%\n", "\\ 500 x 300, 1 rhs", tCmd * 1e3,
                    tBare * 1e3, (tCmd / tBare - 1) * 100);
        Tcl_DecrRefCount(a);
        Tcl_DecrRefCount(b);
    }
    // Runs in a separate process after the other cases, so these times are not alternated with the
    // rows above.
    numpyRow();
    Tcl_DeleteInterp(interp);
    return 0;
}
