// NumArrayCopy against a plain memcpy of the same bytes, in one run.
//
// The reference is memcpy of the 8 MB of a dense 1e6-element double array;
// every case copies that many elements, so each ratio says how close the
// copy comes to memory speed.  Times are the best of several rounds.
#include <tcl.h>

#include <algorithm>
#include "timing.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ombrixapi.h"

namespace {

const int N = 1000000;
const int ROUNDS = 7;
const int REPS = 20;

// Each case runs once untimed, then in ROUNDS samples of REPS calls, 141 calls in all. The
// smallest per-call mean is kept, so a round slowed by other load drops out.
template <class F> double bestSeconds(F &&f) { return bench::perCall(f, ROUNDS, REPS).best; }

// Holds one reference to obj for its lifetime; info and buf are borrowed from that object and must
// not be used after it. Instances are built in place, since a member-wise copy would release the
// same reference twice.
struct Array {
    Tcl_Obj *obj;
    NumArrayInfo *info;
    NumArraySharedBuffer *buf;
    explicit Array(Tcl_Obj *o) : obj(o) {
        Tcl_IncrRefCount(obj);
        info = NumArrayGetInfoFromObj(nullptr, obj);
        buf = NumArrayGetSharedBufferFromObj(nullptr, obj);
    }
    ~Array() { Tcl_DecrRefCount(obj); }
    double *doubles() const { return static_cast<double *>(buf->data); }
};

// Storing one copied element here after each copy gives the copy a visible effect, so the compiler
// cannot drop the work being timed.
volatile double sink;

} // namespace

int main(int, char **argv) {
    Tcl_FindExecutable(argv[0]);
    Tcl_Interp *interp = Tcl_CreateInterp();
    if (Tcl_Eval(interp, "load " OMBRIX_LIBRARY " Ombrix") != TCL_OK) {
        std::fprintf(stderr, "load failed: %s\n", Tcl_GetStringResult(interp));
        return 1;
    }
    // The stubs come from the loaded package, so this follows the load and precedes the first
    // NumArray call.
    if (Ombrix_InitStubs(interp, "0.1", 0) == nullptr) {
        std::fprintf(stderr, "Ombrix_InitStubs failed\n");
        return 1;
    }

    {
        // The enclosing block ends before Tcl_DeleteInterp, so the destructors release these
        // arrays while the interpreter still exists.
        Array src(NumArrayNewVector(NumArray_Float64, N));
        Array dst(NumArrayNewVector(NumArray_Float64, N));
        Array isrc(NumArrayNewVector(NumArray_Int, N));
        for (int i = 0; i < N; i++) {
            src.doubles()[i] = i * 0.5;
            dst.doubles()[i] = 0.0;
            static_cast<NaWideInt *>(isrc.buf->data)[i] = i;
        }
        // 1000 x 1000 rows inside a 1000 x 1001 buffer: one memcpy per row.
        Array padded(NumArrayNewMatrix(NumArray_Float64, 1000, 1001));
        std::memset(padded.buf->data, 0, padded.info->bufsize);
        NumArrayInfo *rows = DupNumArrayInfo(padded.info);
        // Keeps columns 0 to 999 of 1001, so successive rows start 1001 elements apart. square has
        // the same 1000 x 1000 shape without the gap and is laid over the 1e6 elements of src.
        NumArrayInfoSlice1Axis(nullptr, rows, 1, 0, 999, 1);
        NumArrayInfo *square = CreateNumArrayInfo(2, rows->dims, NumArray_Float64);
        // Every other element of a 2e6 buffer: a strided source.
        Array wide(NumArrayNewVector(NumArray_Float64, 2 * N));
        std::memset(wide.buf->data, 0, wide.info->bufsize);
        NumArrayInfo *strided = DupNumArrayInfo(wide.info);
        // Indices 0, 2, ... 1999998 give exactly N elements, as many as dst holds.
        NumArrayInfoSlice1Axis(nullptr, strided, 0, 0, 2 * N - 1, 2);

        const size_t bytes = (size_t) N * sizeof(double);
        double tMemcpy = bestSeconds([&] {
            std::memcpy(dst.buf->data, src.buf->data, bytes);
            sink = dst.doubles()[N / 2];
        });
        struct Row { const char *name; double t; };
        std::vector<Row> table = {
            {"memcpy 8 MB (reference)", tMemcpy},
            {"NumArrayCopy dense double -> dense double", bestSeconds([&] {
                 NumArrayCopy(src.info, src.buf, dst.info, dst.buf);
                 sink = dst.doubles()[N / 2];
             })},
            {"NumArrayCopy 1000 rows into a padded 1000 x 1001", bestSeconds([&] {
                 NumArrayCopy(square, src.buf, rows, padded.buf);
                 // Element 500000 of the padded buffer is row 499, column 501 (499 * 1001 + 501),
                 // which lies in the copied columns and not in the gap.
                 sink = padded.doubles()[N / 2];
             })},
            {"NumArrayCopy dense int -> dense double", bestSeconds([&] {
                 NumArrayCopy(isrc.info, isrc.buf, dst.info, dst.buf);
                 sink = dst.doubles()[N / 2];
             })},
            {"NumArrayCopy strided double (pitch 2) -> dense", bestSeconds([&] {
                 NumArrayCopy(strided, wide.buf, dst.info, dst.buf);
                 sink = dst.doubles()[N / 2];
             })},
        };
        std::printf("%-50s %12s %8s\n", "case (1e6 elements)", "ms", "ratio");
        for (const Row &r : table) {
            std::printf("%-50s %12.3f %8.2f\n", r.name, r.t * 1e3, r.t / tMemcpy);
        }
        // These three descriptors were made here and are freed by hand; the ones inside the Array
        // objects are not.
        DeleteNumArrayInfo(rows);
        DeleteNumArrayInfo(square);
        DeleteNumArrayInfo(strided);
    }
    Tcl_DeleteInterp(interp);
    return 0;
}
