// The reader's own reading of plain decimals against Tcl's conversions: any
// byte string, read once with the fast paths and once with every element
// left to Tcl, must give the same outcome, the same interpreter result (the
// message of a failure, and what failed conversions left behind on success),
// the same error code, and the same array: element type, shape and every
// element's bits.  The input is read as it is, as the items of a list (the
// elements a list reading makes), and as a string value that caches its
// characters.
#include "fuzz_common.h"
#include "ombrixapi.h"
#include "core/numtext.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

struct Outcome {
    int code;
    std::string result;
    std::string errorCode;
    int type = -1;
    std::string dims;
    std::string bytes;
};

// The error code as a failure would report it; also after a success, whose
// failed conversions on the way may have set one.
std::string errorCodeOf(Tcl_Interp *interp) {
    Tcl_Obj *options = Tcl_GetReturnOptions(interp, TCL_ERROR);
    Tcl_IncrRefCount(options);
    Tcl_Obj *key = Tcl_NewStringObj("-errorcode", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj *value = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &value);
    std::string s = value ? Tcl_GetString(value) : "";
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return s;
}

// Makes the value to read; each call gives a new one in the same state.
enum class Form { Text, Items, CachedText };

Tcl_Obj *makeValue(Form form, const uint8_t *data, size_t size) {
    Tcl_Obj *obj = inputObj(data, size);
    if (form == Form::Items) {
        // The items become string values of their own inside a list.
        int n;
        Tcl_ListObjLength(nullptr, obj, &n);
    } else if (form == Form::CachedText) {
        Tcl_GetCharLength(obj);
    }
    return obj;
}

Outcome readWith(Tcl_Interp *interp, bool fast, Form form, const uint8_t *data, size_t size) {
    ombrix::readPlainDecimals = fast;
    Tcl_Obj *obj = makeValue(form, data, size);
    Tcl_IncrRefCount(obj);
    Tcl_ResetResult(interp);
    Outcome o;
    o.code = Tcl_ConvertToType(interp, obj, &NumArrayTclType);
    o.result = Tcl_GetStringResult(interp);
    o.errorCode = errorCodeOf(interp);
    if (o.code == TCL_OK) {
        const NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, obj);
        const NumArraySharedBuffer *buf = NumArrayGetSharedBufferFromObj(nullptr, obj);
        o.type = info->type;
        long long n = 1;
        for (int k = 0; k < info->nDim; k++) {
            o.dims += std::to_string(info->dims[k]) + " ";
            n *= info->dims[k];
        }
        // A fresh reading is dense and canonical: the buffer is the elements.
        o.bytes.assign(static_cast<const char *>(buf->data),
                       (size_t) (n * NumArrayType_SizeOf(info->type)));
    }
    Tcl_DecrRefCount(obj);
    Tcl_ResetResult(interp);
    ombrix::readPlainDecimals = true;
    return o;
}

void differ(const char *what, Form form, const Outcome &a, const Outcome &b) {
    fprintf(stderr, "fast and Tcl readings differ in %s (form %d): code %d/%d, result \"%s\"/\"%s\", "
            "errorcode \"%s\"/\"%s\", type %d/%d, dims \"%s\"/\"%s\"\n",
            what, (int) form, a.code, b.code, a.result.c_str(), b.result.c_str(),
            a.errorCode.c_str(), b.errorCode.c_str(), a.type, b.type, a.dims.c_str(), b.dims.c_str());
    abort();
}

void compare(Tcl_Interp *interp, const uint8_t *data, size_t size) {
    for (Form form : {Form::Text, Form::Items, Form::CachedText}) {
        Outcome fast = readWith(interp, true, form, data, size);
        Outcome tcl = readWith(interp, false, form, data, size);
        if (fast.code != tcl.code) differ("outcome", form, fast, tcl);
        if (fast.result != tcl.result) differ("result", form, fast, tcl);
        if (fast.errorCode != tcl.errorCode) differ("error code", form, fast, tcl);
        if (fast.type != tcl.type || fast.dims != tcl.dims) differ("type or shape", form, fast, tcl);
        if (fast.bytes != tcl.bytes) differ("elements", form, fast, tcl);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Tcl_Interp *interp = fuzzInterp();
    leakwatch::check([&] { compare(interp, data, size); });
    return 0;
}
