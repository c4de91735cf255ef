// Bytecode programs for bcexecute.  The first input byte picks one to four
// operands from a fixed set (vectors, a row, a column, a matrix, views,
// scalars, an empty array, an int and a complex array for the type checks);
// the rest is the program, any length.  When every operand is a dense double
// vector of length 3 or a scalar, the result is checked against a plain
// interpreter of the same program: registers start at 0.0 and persist
// between runs, operand registers are reloaded before each run.
#include "fuzz_common.h"
#include "ombrixapi.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Operand {
    const char *text;
    bool simple;   // dense double vector of length 3, or a double scalar
};

const Operand OPERANDS[] = {
    {"1.0 2.0 3.0", true},
    {"-0.5 0.0 4.0", true},
    {"2.0", true},
    {"-0.0", true},
    {"{1.0 2.0 3.0}", false},
    {"{1.0} {2.0} {3.0}", false},
    {"{1.0 2.0 3.0} {4.0 5.0 6.0}", false},
    {"{{1.0 2.0} {3.0 4.0}} {{5.0 6.0} {7.0 8.0}}", false},
    {"T", false},      // transposed 3 x 2 view
    {"R", false},      // reversed slice 3.0 2.0 1.0
    {"E", false},      // empty double array
    {"1 2 3", false},
    {"1.0+1i 2.0 3.0", false},
    {"Inf NaN -Inf", true},
};
const int N_OPERANDS = sizeof OPERANDS / sizeof *OPERANDS;

Tcl_Obj *operandObj(Tcl_Interp *interp, const char *text) {
    const char *script = nullptr;
    if (strcmp(text, "T") == 0) script = "numarray transpose {{1.0 2.0 3.0} {4.0 5.0 6.0}}";
    if (strcmp(text, "R") == 0) script = "numarray slice {1.0 2.0 3.0} {{0 2 -1}}";
    if (strcmp(text, "E") == 0) script = "numarray slice {1.0 2.0 3.0} {{2 0 1}}";
    if (script == nullptr) return Tcl_NewStringObj(text, -1);
    if (Tcl_Eval(interp, script) != TCL_OK) abort();
    Tcl_Obj *obj = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(obj);
    Tcl_ResetResult(interp);
    Tcl_Obj *copy = Tcl_DuplicateObj(obj);   // unshared, so the command may convert it
    Tcl_DecrRefCount(obj);
    return copy;
}

bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// The plain interpreter; false for an unknown opcode.
bool reference(const uint8_t *code, size_t len, const std::vector<std::vector<double>> &ops, int n,
               std::vector<double> &out) {
    int nRegs = (int) ops.size() + 1;
    for (size_t i = 0; i < len; i++) {
        if (i % 4 != 0 && code[i] + 1 > nRegs) nRegs = code[i] + 1;
    }
    std::vector<double> r(nRegs, 0.0);
    for (int e = 0; e < n; e++) {
        for (size_t k = 0; k < ops.size(); k++) r[k + 1] = ops[k].size() == 1 ? ops[k][0] : ops[k][e];
        for (size_t i = 0; i + 3 < len; i += 4) {
            const uint8_t op = code[i], d = code[i + 1], a = code[i + 2], b = code[i + 3];
            switch (op) {
            case 1: r[d] = r[a] + r[b]; break;
            case 2: r[d] = r[a] - r[b]; break;
            case 3: r[d] = r[a] * r[b]; break;
            case 4: r[d] = r[a] / r[b]; break;
            case 5: r[d] = -r[a]; break;
            case 6: r[d] = std::pow(r[a], r[b]); break;
            default: return false;
            }
        }
        out.push_back(r[0]);
    }
    return true;
}

void runProgram(Tcl_Interp *interp, const uint8_t *data, size_t size) {
    const int nOps = 1 + data[0] % 4;
    uint32_t pick = data[0] / 4;
    const uint8_t *code = data + 1;
    const size_t len = size - 1;

    std::vector<Tcl_Obj *> objv;
    objv.push_back(Tcl_NewStringObj("numarray", -1));
    objv.push_back(Tcl_NewStringObj("bcexecute", -1));
    objv.push_back(Tcl_NewByteArrayObj(code, (int) len));
    objv.push_back(Tcl_NewObj());
    bool simple = true;
    std::vector<int> chosen;
    for (int k = 0; k < nOps; k++) {
        // Later operands are taken from the low bytes of the program's end.
        int idx = (int) ((pick + (len > (size_t) k ? code[len - 1 - k] * 7u : 0u)) % N_OPERANDS);
        pick /= 3;
        chosen.push_back(idx);
        simple &= OPERANDS[idx].simple;
        objv.push_back(operandObj(interp, OPERANDS[idx].text));
    }
    for (Tcl_Obj *o : objv) Tcl_IncrRefCount(o);
    const int code0 = Tcl_EvalObjv(interp, (int) objv.size(), objv.data(), TCL_EVAL_GLOBAL);

    if (code0 == TCL_OK) {
        Tcl_Obj *result = Tcl_GetObjResult(interp);
        Tcl_IncrRefCount(result);
        NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, result);
        if (info == nullptr || info->type != NumArray_Float64 || !info->canonical) abort();
        Tcl_GetString(result);
        if (simple && len % 4 == 0) {
            std::vector<std::vector<double>> ops;
            int n = 1;
            for (int idx : chosen) {
                Tcl_Obj *o = Tcl_NewStringObj(OPERANDS[idx].text, -1);
                Tcl_IncrRefCount(o);
                int m;
                Tcl_Obj **items;
                Tcl_ListObjGetElements(nullptr, o, &m, &items);
                std::vector<double> v;
                for (int i = 0; i < m; i++) {
                    double d;
                    myTcl_GetDoubleFromObj(nullptr, items[i], &d);
                    v.push_back(d);
                }
                if (m > 1) n = m;
                ops.push_back(v);
                Tcl_DecrRefCount(o);
            }
            std::vector<double> want;
            if (!reference(code, len, ops, n, want)) abort();   // an unknown opcode must fail
            const double *got = static_cast<const double *>(NumArrayGetPtrFromObj(nullptr, result));
            if ((long long) want.size() != (long long) info->bufsize / 8) abort();
            for (size_t i = 0; i < want.size(); i++) {
                if (!same(got[i], want[i])) abort();
            }
        }
        Tcl_DecrRefCount(result);
    }
    Tcl_ResetResult(interp);
    for (Tcl_Obj *o : objv) Tcl_DecrRefCount(o);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4097) return 0;
    Tcl_Interp *interp = fuzzInterp();
    leakwatch::check([&] { runProgram(interp, data, size); });
    return 0;
}
