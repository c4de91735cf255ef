/*
 * qr.cpp --
 *
 *	The package's own Householder QR decomposition of column-major
 *	matrices, in real and complex arithmetic, with the solve that applies
 *	such a factorization to a right-hand side, and the command qreco.
 *
 *	A factorization of an m x n matrix (m >= n) is the pair (QR, Rdiag):
 *	column k of QR holds, from row k down, the Householder vector v_k
 *	(whose diagonal element has had 1 added), and above the diagonal the
 *	elements of R; Rdiag holds R's diagonal.  Reflector k maps x to
 *	x + v_k s with s = -(v_k^H x) / v_k[k] over rows k to m - 1.
 */

#include "core/ombrixInt.h"
#include "commands.h"
#include "core/elemtypes.h"
#include "core/resultarrays.h"

#include <cmath>

using namespace ombrix;

namespace {

const char USAGE[] = "matrix";
const char NOT_2D[] = "not a two-dimensional matrix";
const char MORE_COLUMNS[] = "matrix has more columns than rows in QR";
const char MATRIX_COPY_FAILED[] = "Converting real matrix to double failed";
const char RHS_NOT_MATRIX[] = "right-hand side must be a matrix or vector";
const char ROWS_DISAGREE[] = "matrix row dimensions must agree";
const char RHS_COPY_FAILED[] = "Converting real RHS to double failed";
const char NOT_A_FACTORIZATION[] = "QR and Rdiag are not a factorization of this element type";

/* --- Complex arithmetic in the order the steps give ----------------------- */

typedef NumArray_Complex Cx;

/* conj(a) b, each product rounded on its own as in complexProduct. */
inline Cx cconjmul(Cx a, Cx b) {
    return {product(a.re, b.re) + product(a.im, b.im), product(a.re, b.im) - product(a.im, b.re)};
}

/* Element (r, c) of a two-dimensional view, through its pitches. */
template <class T> struct Matrix2 {
    char *base;
    ptrdiff_t p0, p1;
    Matrix2(const NumArrayInfo *info, NumArraySharedBuffer *buf)
	: base(static_cast<char *>(buf->data) + info->offset), p0(info->pitches[0]),
	  p1(info->nDim > 1 ? info->pitches[1] : 0) {}
    T &operator()(int r, int c) const { return *reinterpret_cast<T *>(base + r * p0 + c * p1); }
};

/* The real and complex variants: one element type and its reflector steps. */
struct RealQR {
    typedef double T;
    static constexpr int type = NumArray_Float64;

    static void factor(Matrix2<T> a, T *rdiag, int m, int n) {
	for (int k = 0; k < n; k++) {
	    double sum = 0.0;
	    for (int r = k; r < m; r++) sum += product(a(r, k), a(r, k));
	    const double nrm = std::sqrt(sum);
	    if (nrm == 0.0) {
		rdiag[k] = -0.0;
		continue;
	    }
	    const double t = a(k, k) < 0.0 ? -nrm : nrm;
	    for (int r = k; r < m; r++) a(r, k) /= t;
	    a(k, k) += 1.0;
	    for (int j = k + 1; j < n; j++) {
		double s = 0.0;
		for (int r = k; r < m; r++) s += product(a(r, k), a(r, j));
		s = -s / a(k, k);
		for (int r = k; r < m; r++) a(r, j) += product(a(r, k), s);
	    }
	    rdiag[k] = -t;
	}
    }

    static void reflect(Matrix2<T> qr, int k, int m, Matrix2<T> x, int c) {
	double s = 0.0;
	for (int r = k; r < m; r++) s += product(qr(r, k), x(r, c));
	s = -s / qr(k, k);
	for (int r = k; r < m; r++) x(r, c) += product(qr(r, k), s);
    }

    static void backSubstitute(Matrix2<T> qr, T rdiagK, int k, Matrix2<T> x, int c) {
	x(k, c) /= rdiagK;
	const double xk = x(k, c);
	for (int r = 0; r < k; r++) x(r, c) -= product(qr(r, k), xk);
    }
};

struct ComplexQR {
    typedef Cx T;
    static constexpr int type = NumArray_Complex128;

    static void factor(Matrix2<T> a, T *rdiag, int m, int n) {
	for (int k = 0; k < n; k++) {
	    double sum = 0.0;
	    for (int r = k; r < m; r++) {
		const Cx v = a(r, k);
		sum += product(v.re, v.re) + product(v.im, v.im);
	    }
	    const double nrm = std::sqrt(sum);
	    if (nrm == 0.0) {
		rdiag[k] = {0.0, 0.0};
		continue;
	    }
	    const Cx akk = a(k, k);
	    const double absa = std::hypot(akk.re, akk.im);
	    const Cx alpha = absa == 0.0 ? Cx{nrm, 0.0}
					 : Cx{product(nrm, akk.re) / absa, product(nrm, akk.im) / absa};
	    for (int r = k; r < m; r++) a(r, k) = complexQuotient(a(r, k), alpha);
	    a(k, k).re += 1.0;
	    for (int j = k + 1; j < n; j++) {
		Cx s = {0.0, 0.0};
		for (int r = k; r < m; r++) {
		    const Cx t = cconjmul(a(r, k), a(r, j));
		    s = {s.re + t.re, s.im + t.im};
		}
		const Cx f = complexQuotient({-s.re, -s.im}, a(k, k));
		for (int r = k; r < m; r++) {
		    const Cx t = complexProduct(f, a(r, k));
		    Cx &x = a(r, j);
		    x = {x.re + t.re, x.im + t.im};
		}
	    }
	    rdiag[k] = {-alpha.re, -alpha.im};
	}
    }

    static void reflect(Matrix2<T> qr, int k, int m, Matrix2<T> x, int c) {
	Cx s = {0.0, 0.0};
	for (int r = k; r < m; r++) {
	    const Cx t = cconjmul(qr(r, k), x(r, c));
	    s = {s.re + t.re, s.im + t.im};
	}
	s = complexQuotient({-s.re, -s.im}, qr(k, k));
	for (int r = k; r < m; r++) {
	    const Cx t = complexProduct(qr(r, k), s);
	    Cx &xr = x(r, c);
	    xr = {xr.re + t.re, xr.im + t.im};
	}
    }

    static void backSubstitute(Matrix2<T> qr, T rdiagK, int k, Matrix2<T> x, int c) {
	x(k, c) = complexQuotient(x(k, c), rdiagK);
	const Cx xk = x(k, c);
	for (int r = 0; r < k; r++) {
	    const Cx t = complexProduct(qr(r, k), xk);
	    Cx &xr = x(r, c);
	    xr = {xr.re - t.re, xr.im - t.im};
	}
    }
};

template <class V>
int decompose(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qrOut, Tcl_Obj **rdiagOut) {
    NumArrayInfo *info = NumArrayGetInfoFromObj(interp, matrix);
    if (info == nullptr) return TCL_ERROR;
    if (info->nDim != 2) return fail(interp, NOT_2D);
    const int m = info->dims[0], n = info->dims[1];
    if (m < n) return fail(interp, MORE_COLUMNS);
    /* The copy in the working type may be wider than the matrix: an int
     * matrix that is legal can have a double copy past the size limit. */
    FreshObj qr(newColMaj(interp, V::type, m, n));
    if (qr.get() == nullptr) return TCL_ERROR;
    if (NumArrayCopy(info, objBuffer(matrix), objInfo(qr.get()), objBuffer(qr.get())) != 0) {
	return fail(interp, MATRIX_COPY_FAILED);
    }
    FreshObj rdiag(newVector(interp, V::type, n));
    if (rdiag.get() == nullptr) return TCL_ERROR;
    V::factor(Matrix2<typename V::T>(objInfo(qr.get()), objBuffer(qr.get())),
	      arrayData<typename V::T>(rdiag.get()), m, n);
    Tcl_InvalidateStringRep(qr.get());
    *qrOut = qr.release();
    *rdiagOut = rdiag.release();
    return TCL_OK;
}

template <class V> int solve(Tcl_Interp *interp, Tcl_Obj *qrObj, Tcl_Obj *rdiagObj, Tcl_Obj *rhs) {
    NumArrayInfo *b = NumArrayGetInfoFromObj(interp, rhs);
    if (b == nullptr) return TCL_ERROR;
    NumArrayInfo *qi = NumArrayGetInfoFromObj(interp, qrObj);
    if (qi == nullptr) return TCL_ERROR;
    NumArrayInfo *di = NumArrayGetInfoFromObj(interp, rdiagObj);
    if (di == nullptr) return TCL_ERROR;
    /* The element reads below rely on the shapes a decomposition makes. */
    if (qi->type != V::type || qi->nDim != 2 || qi->dims[0] < qi->dims[1] ||
	di->type != V::type || di->nDim != 1 || di->dims[0] < qi->dims[1]) {
	return fail(interp, NOT_A_FACTORIZATION);
    }
    const int m = qi->dims[0], n = qi->dims[1];
    if (b->nDim > 2) return fail(interp, RHS_NOT_MATRIX);
    if (b->dims[0] != m) return fail(interp, ROWS_DISAGREE);

    /* The working copy of the right-hand side may be wider than it. */
    if (checkArraySize(interp, b->nDim, b->dims, V::type)) return TCL_ERROR;
    FreshObj x(attemptArray(interp, CreateNumArrayInfoColMaj(b->nDim, b->dims, V::type)));
    if (x.get() == nullptr) return TCL_ERROR;
    NumArrayInfo *xinfo = objInfo(x.get());
    NumArraySharedBuffer *xbuf = objBuffer(x.get());
    if (NumArrayCopy(b, objBuffer(rhs), xinfo, xbuf) != 0) return fail(interp, RHS_COPY_FAILED);

    typedef typename V::T T;
    const Matrix2<T> qr(qi, objBuffer(qrObj)), xm(xinfo, xbuf);
    const char *dbase = static_cast<char *>(objBuffer(rdiagObj)->data) + di->offset;
    const ptrdiff_t dpitch = di->pitches[0];
    const int cols = b->nDim == 2 ? b->dims[1] : 1;
    for (int k = 0; k < n; k++)
	for (int c = 0; c < cols; c++) V::reflect(qr, k, m, xm, c);
    for (int k = n - 1; k >= 0; k--) {
	const T dk = *reinterpret_cast<const T *>(dbase + k * dpitch);
	for (int c = 0; c < cols; c++) V::backSubstitute(qr, dk, k, xm, c);
    }
    /* The solution is the view of the first n rows. */
    xinfo->dims[0] = n;
    Tcl_InvalidateStringRep(x.get());
    if (interp) Tcl_SetObjResult(interp, x.release());
    return TCL_OK;
}

} // namespace

extern "C" int QRDecompositionColMaj(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr,
				     Tcl_Obj **rdiag) {
    return decompose<RealQR>(interp, matrix, qr, rdiag);
}

extern "C" int QRDecompositionColMajC(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr,
				      Tcl_Obj **rdiag) {
    return decompose<ComplexQR>(interp, matrix, qr, rdiag);
}

extern "C" int QRsolveColMaj(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs) {
    return solve<RealQR>(interp, qr, rdiag, rhs);
}

extern "C" int QRsolveColMajC(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs) {
    return solve<ComplexQR>(interp, qr, rdiag, rhs);
}

int NumArrayQRecoCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, USAGE);
	return TCL_ERROR;
    }
    if (convertOperand(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *parts[2];
    int code = objInfo(objv[1])->type == NumArray_Complex128
		   ? QRDecompositionColMajC(interp, objv[1], &parts[0], &parts[1])
		   : QRDecompositionColMaj(interp, objv[1], &parts[0], &parts[1]);
    if (code != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, parts));
    return TCL_OK;
}
