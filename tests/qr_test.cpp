// The exported Householder QR functions, used the way a client extension
// uses them.
#include "ombrix_fixture.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

namespace {

typedef std::complex<double> cd;

// Element (i, j) of a matrix value (any layout), as a complex number.
cd elem(Tcl_Obj *obj, int i, int j) {
    NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, obj);
    const char *base = static_cast<char *>(NumArrayGetPtrFromObj(nullptr, obj));
    // Pitches are byte distances, so the address is computed on a char pointer and works for
    // row-major, column-major and repeated layouts alike. With pitches {8, 24}, element (1, 2)
    // lies 8 + 48 = 56 bytes from the start. A vector has no second pitch, so j is ignored for it.
    const char *p = base + i * info->pitches[0] + (info->nDim > 1 ? j * info->pitches[1] : 0);
    switch (info->type) {
    case NumArray_Int: return cd(*reinterpret_cast<const NaWideInt *>(p), 0.0);
    case NumArray_Float64: return cd(*reinterpret_cast<const double *>(p), 0.0);
    default: {
        const NumArray_Complex *z = reinterpret_cast<const NumArray_Complex *>(p);
        return cd(z->re, z->im);
    }
    }
}

// Frees a fresh (reference count 0) object or drops one reference.
struct Hold {
    Tcl_Obj *obj;
    // Taking a reference first makes both cases end alike: an object that arrives with count 0
    // goes to 1 here and is freed when the destructor drops it, while one that is also held
    // elsewhere survives.
    explicit Hold(Tcl_Obj *o) : obj(o) { Tcl_IncrRefCount(obj); }
    ~Hold() { Tcl_DecrRefCount(obj); }
};

// A view that repeats one element (0) over dims, every pitch 0: a matrix of
// any element count at the cost of one element.  One reference is held by
// the caller.
Tcl_Obj *repeatedZero(int type, std::vector<int> dims) {
    NumArrayInfo *info = CreateNumArrayInfo((int) dims.size(), dims.data(), type);
    // With every pitch 0, any index lands on byte 0 of the buffer, so bufsize can shrink to one
    // element while dims keep the full count. The layout is then no longer the dense one, hence
    // canonical = 0.
    for (int k = 0; k < info->nDim; k++) info->pitches[k] = 0;
    info->bufsize = NumArrayType_SizeOf(type);
    info->canonical = 0;
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    std::memset(NumArrayGetPtrFromSharedBuffer(buf), 0, info->bufsize);
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info);
    Tcl_IncrRefCount(obj);
    return obj;
}

// Runs decomposition and solve as one checked step on top of the interpreter shared by the
// fixture.
class QRTest : public OmbrixTest {
protected:
    // Decomposes with the variant of the matrix's type, checks the shapes
    // and layout of the factorization, and solves for rhs.
    void solveWith(bool complex, const char *matrix, const char *rhs, Tcl_Obj **x) {
        Tcl_Obj *a = array(matrix);
        Tcl_Obj *qr = nullptr, *rdiag = nullptr;
        int code = complex ? QRDecompositionColMajC(interp, a, &qr, &rdiag)
                           : QRDecompositionColMaj(interp, a, &qr, &rdiag);
        ASSERT_EQ(code, TCL_OK) << result();
        // The holders start only after the assertion, since a failed decomposition leaves both
        // pointers null and there would be nothing to reference.
        Hold hq(qr), hd(rdiag);
        // Neither output has a string form yet: the factors are handed over as arrays, and text is
        // made only when somebody asks for it.
        EXPECT_EQ(qr->bytes, nullptr);
        EXPECT_EQ(rdiag->bytes, nullptr);
        NumArrayInfo *qi = NumArrayGetInfoFromObj(nullptr, qr);
        EXPECT_EQ(qi->canonical, 0);
        EXPECT_EQ(qi->type, complex ? NumArray_Complex128 : NumArray_Float64);
        EXPECT_EQ(NumArrayGetInfoFromObj(nullptr, rdiag)->canonical, 1);
        Tcl_Obj *b = array(rhs);
        code = complex ? QRsolveColMajC(interp, qr, rdiag, b) : QRsolveColMaj(interp, qr, rdiag, b);
        ASSERT_EQ(code, TCL_OK) << result();
        *x = Tcl_GetObjResult(interp);
        // The interpreter owns its result and lets go of it when the next one is set, so the
        // caller's own reference is needed to keep the solution alive.
        Tcl_IncrRefCount(*x);
        Tcl_DecrRefCount(b);
        Tcl_DecrRefCount(a);
    }
};

} // namespace

// The rows read x0 = 1, 2 * x1 = 4 and 0 = 5, so the minimizer is (1, 2) with a residual of 5 left
// in the last row. The solution has one entry per column of the matrix, 2, not one per row, 3, and
// a vector right-hand side gives a vector.
TEST_F(QRTest, LeastSquaresExample) {
    // The third equation cannot be met; every step of this one is exact.
    Tcl_Obj *x;
    solveWith(false, "{1 0} {0 2} {0 0}", "1 4 5", &x);
    NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, x);
    ASSERT_EQ(info->nDim, 1);
    EXPECT_EQ(info->dims[0], 2);
    EXPECT_EQ(info->canonical, 0);
    EXPECT_EQ(text(x), "1.0 2.0");
    Tcl_DecrRefCount(x);
}

TEST_F(QRTest, SolvingForTheMatrixItselfGivesTheIdentity) {
    // A X = A has the solution I: checks Q R = A and the back substitution.
    const char *matrices[] = {"{4 1 2} {1 -3 0} {2 2 5} {1 0 1}", "{2 1} {1 3} {0 1}",
                              "{0 1 2} {1 0 3} {4 -3 8}"};
    // The shapes are 4x3, 3x2 and 3x3, all of full column rank, which makes the identity the only
    // solution. The last matrix has 0 as its leading element, so the first reflection cannot rely
    // on a nonzero pivot there.
    for (const char *m : matrices) {
        Tcl_Obj *x;
        solveWith(false, m, m, &x);
        NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, x);
        ASSERT_EQ(info->nDim, 2);
        const int n = info->dims[0];
        EXPECT_EQ(info->dims[1], n) << m;
        EXPECT_EQ(info->canonical, 0);
        for (int i = 0; i < n; i++)
            for (int j = 0; j < n; j++)
                EXPECT_NEAR(elem(x, i, j).real(), i == j ? 1.0 : 0.0, 1e-13) << m;
        Tcl_DecrRefCount(x);
    }
}

// At a least-squares minimum the residual is orthogonal to every column of A. That can be tested
// without knowing x in advance, and in the complex case the column must be conjugated in the
// product.
TEST_F(QRTest, ComplexLeastSquaresMeetsTheNormalEquations) {
    const char *a = "{1+1i 2} {0 1-2i} {3i 1} {1 1}";
    const char *b = "{1 0} {2i 1} {0 3} {1-1i 2}";
    Tcl_Obj *x;
    solveWith(true, a, b, &x);
    NumArrayInfo *xi = NumArrayGetInfoFromObj(nullptr, x);
    ASSERT_EQ(xi->nDim, 2);
    EXPECT_EQ(xi->dims[0], 2);
    EXPECT_EQ(xi->dims[1], 2);
    EXPECT_EQ(xi->type, NumArray_Complex128);
    // A^H (A x - b) = 0 for each right-hand side.
    Tcl_Obj *ao = array(a), *bo = array(b);
    for (int c = 0; c < 2; c++) {
        std::vector<cd> res(4);
        for (int i = 0; i < 4; i++) {
            // Starts at -b and adds A x term by term, which leaves the residual A x - b of
            // right-hand side c.
            res[i] = -elem(bo, i, c);
            for (int k = 0; k < 2; k++) res[i] += elem(ao, i, k) * elem(x, k, c);
        }
        for (int k = 0; k < 2; k++) {
            cd g = 0;
            for (int i = 0; i < 4; i++) g += std::conj(elem(ao, i, k)) * res[i];
            EXPECT_LT(std::abs(g), 1e-12) << "column " << c;
        }
    }
    Tcl_DecrRefCount(ao);
    Tcl_DecrRefCount(bo);
    Tcl_DecrRefCount(x);
}

TEST_F(QRTest, ComplexVariantOfARealMatrixMatchesTheRealOne) {
    Tcl_Obj *xr, *xc;
    solveWith(false, "{3 1} {4 2} {0 5}", "1 2 3", &xr);
    solveWith(true, "{3 1} {4 2} {0 5}", "1 2 3", &xc);
    for (int k = 0; k < 2; k++) {
        EXPECT_NEAR(elem(xc, k, 0).real(), elem(xr, k, 0).real(), 1e-14);
        // Exact, unlike the real parts: with every input imaginary part zero, no rounding can
        // bring in a nonzero one.
        EXPECT_EQ(elem(xc, k, 0).imag(), 0.0);
    }
    Tcl_DecrRefCount(xr);
    Tcl_DecrRefCount(xc);
}

TEST_F(QRTest, DecompositionErrors) {
    struct Case {
        bool complex;
        const char *matrix;
        const char *message;
    } cases[] = {
        {false, "1 2 3", "not a two-dimensional matrix"},
        {false, "{{1 2}} {{3 4}}", "not a two-dimensional matrix"},
        {true, "1 2 3", "not a two-dimensional matrix"},
        {false, "{1 2 3} {4 5 6}", "matrix has more columns than rows in QR"},
        {true, "{1 2 3} {4 5 6}", "matrix has more columns than rows in QR"},
        {false, "{1i 2} {3 4}", "Converting real matrix to double failed"},
        {false, "{1 2} {3", "unmatched open brace in list"},
    };
    for (const Case &c : cases) {
        // The matrix stays a plain string here, as array() expects the conversion to succeed and
        // the unbalanced-brace case cannot convert. The decomposition has to parse it and pass the
        // list parser's message on.
        Tcl_Obj *m = Tcl_NewStringObj(c.matrix, -1);
        Tcl_IncrRefCount(m);
        Tcl_Obj *qr = nullptr, *rdiag = nullptr;
        int code = c.complex ? QRDecompositionColMajC(interp, m, &qr, &rdiag)
                             : QRDecompositionColMaj(interp, m, &qr, &rdiag);
        EXPECT_EQ(code, TCL_ERROR) << c.matrix;
        EXPECT_EQ(result(), c.message) << c.matrix;
        Tcl_DecrRefCount(m);
    }
}

// One 3x2 real factorization serves every case. The first right-hand side has three rows but too
// many dimensions, the next two have two rows instead of three, and the last has the right shape
// but a complex element.
TEST_F(QRTest, SolveErrors) {
    Tcl_Obj *a = array("{1 0} {0 2} {0 0}");
    Tcl_Obj *qr, *rdiag;
    ASSERT_EQ(QRDecompositionColMaj(interp, a, &qr, &rdiag), TCL_OK);
    Hold hq(qr), hd(rdiag);
    struct Case {
        const char *rhs;
        const char *message;
    } cases[] = {
        {"{{{1}}} {{{2}}} {{{3}}}", "right-hand side must be a matrix or vector"},
        {"1 2", "matrix row dimensions must agree"},
        {"{1 2} {3 4}", "matrix row dimensions must agree"},
        {"1 2i 3", "Converting real RHS to double failed"},
    };
    for (const Case &c : cases) {
        Tcl_Obj *b = array(c.rhs);
        EXPECT_EQ(QRsolveColMaj(interp, qr, rdiag, b), TCL_ERROR) << c.rhs;
        EXPECT_EQ(result(), c.message) << c.rhs;
        Tcl_DecrRefCount(b);
    }
    // A factorization of the other variant is refused rather than misread.
    Tcl_Obj *b = array("1 2 3");
    EXPECT_EQ(QRsolveColMajC(interp, qr, rdiag, b), TCL_ERROR);
    // Here b, an int vector of three, takes the place of the diagonal that belongs to a two-column
    // factorization.
    EXPECT_EQ(QRsolveColMaj(interp, qr, b, b), TCL_ERROR);
    Tcl_DecrRefCount(b);
    Tcl_DecrRefCount(a);
}

TEST_F(QRTest, ArgumentsUnchanged) {
    Tcl_Obj *a = array("{3 1} {4 2} {0 5}");
    Tcl_Obj *b = array("1 2 3");
    Tcl_Obj *qr, *rdiag;
    ASSERT_EQ(QRDecompositionColMaj(interp, a, &qr, &rdiag), TCL_OK);
    Hold hq(qr), hd(rdiag);
    const std::string qrText = text(qr), rdText = text(rdiag);
    ASSERT_EQ(QRsolveColMaj(interp, qr, rdiag, b), TCL_OK);
    EXPECT_EQ(text(a), "{3 1} {4 2} {0 5}");
    // The text alone could hide a conversion in place, so the element type is checked too: the
    // doubles the decomposition works on must be a copy, with the caller's ints left as they were.
    EXPECT_EQ(NumArrayGetInfoFromObj(nullptr, a)->type, NumArray_Int);
    EXPECT_EQ(text(b), "1 2 3");
    EXPECT_EQ(text(qr), qrText);
    EXPECT_EQ(text(rdiag), rdText);
    Tcl_DecrRefCount(a);
    Tcl_DecrRefCount(b);
}

TEST_F(QRTest, WorkingCopyPastTheSizeLimitFails) {
    // 2^28 ints and 2^27 doubles are legal; a copy of either in the working
    // type needs 2^31 bytes, one more than an array may have.
    const std::string tooLarge = "array too large: its size in bytes exceeds 2147483647";
    // 2^28 ints of 4 bytes make 2^30 bytes, and as doubles 2^31; 2^27 doubles double in the same
    // way when made complex. The views store a single element each, so the test itself needs
    // hardly any memory.
    Tcl_Obj *ints = repeatedZero(NumArray_Int, {268435456, 1});
    Tcl_Obj *doubles = repeatedZero(NumArray_Float64, {134217728, 1});
    // 2^27 rows match the rows of doubles, which serves below as the factorization, so the row
    // check passes and the size limit is what stops the solve. The two columns bring the count to
    // 2^28 elements.
    Tcl_Obj *intRhs = repeatedZero(NumArray_Int, {134217728, 2});
    Tcl_Obj *rdiag1 = array("1.0");
    Tcl_Obj *qr = nullptr, *rdiag = nullptr;

    // Cleared before each call whose message is compared, so that a text left by an earlier
    // failure cannot satisfy the check.
    Tcl_ResetResult(interp);
    EXPECT_EQ(QRDecompositionColMaj(interp, ints, &qr, &rdiag), TCL_ERROR);
    EXPECT_EQ(result(), tooLarge);
    Tcl_ResetResult(interp);
    EXPECT_EQ(QRDecompositionColMajC(interp, doubles, &qr, &rdiag), TCL_ERROR);
    EXPECT_EQ(result(), tooLarge);
    // Without an interpreter there is nowhere to put a message, and the return code alone must
    // report the failure. The output pointers are checked after all three failed calls and must
    // still be null.
    EXPECT_EQ(QRDecompositionColMaj(nullptr, ints, &qr, &rdiag), TCL_ERROR);
    EXPECT_EQ(qr, nullptr);
    EXPECT_EQ(rdiag, nullptr);

    // The factorization's shape is valid; the double copy of the int
    // right-hand side is not.
    Tcl_ResetResult(interp);
    EXPECT_EQ(QRsolveColMaj(interp, doubles, rdiag1, intRhs), TCL_ERROR);
    EXPECT_EQ(result(), tooLarge);
    EXPECT_EQ(QRsolveColMaj(nullptr, doubles, rdiag1, intRhs), TCL_ERROR);

    Tcl_DecrRefCount(ints);
    Tcl_DecrRefCount(doubles);
    Tcl_DecrRefCount(intRhs);
    Tcl_DecrRefCount(rdiag1);
}
