// Random argument lists for every numarray subcommand.  The input is a Tcl
// list: its first word names the subcommand (or picks one by hash), the rest
// are the arguments; a word $name stands for the value of a prepared
// variable, which the variable-changing commands may also name directly.
#include "fuzz_common.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char RESET_VARIABLES[] =
    "set ::a {1 2 3}; set ::b {{1.5 2} {3 -4}}; set ::c {1+2i 0 -1i};"
    "set ::m {{1 2 3} {4 5 6}}; set ::s 2; set ::e {}; set ::t {{{1 2} {3 4}} {{5 6} {7 8}}}";

// Large integers could ask for valid but huge arrays; those are not findings.
bool hasLargeNumber(const std::string &s) {
    int run = 0;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        run = isdigit((unsigned char) c) ? run + 1 : 0;
        if (run >= 3) return true;
        if (c == '0' && i + 1 < s.size() && strchr("xXbBoO", s[i + 1])) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    if (input.find('\0') != std::string::npos || hasLargeNumber(input)) return 0;
    Tcl_Interp *interp = fuzzInterp();
    static std::vector<std::string> names = [&] {
        std::vector<std::string> v;
        Tcl_Eval(interp, "dict keys [namespace ensemble configure ::numarray -map]");
        int n;
        Tcl_Obj **items;
        Tcl_ListObjGetElements(nullptr, Tcl_GetObjResult(interp), &n, &items);
        for (int k = 0; k < n; k++) v.push_back(Tcl_GetString(items[k]));
        return v;
    }();

    int n;
    const char **words;
    if (Tcl_SplitList(nullptr, input.c_str(), &n, &words) != TCL_OK) return 0;
    if (n == 0 || n > 12) {
        Tcl_Free((char *) words);
        return 0;
    }
    evalQuiet(interp, RESET_VARIABLES);

    std::string sub = words[0];
    bool known = false;
    for (const std::string &name : names) known |= name == sub;
    if (!known) {
        size_t h = 0;
        for (char c : sub) h = h * 31 + (unsigned char) c;
        sub = names[h % names.size()];
    }
    std::vector<Tcl_Obj *> objv;
    objv.push_back(Tcl_NewStringObj("numarray", -1));
    objv.push_back(Tcl_NewStringObj(sub.c_str(), -1));
    for (int k = 1; k < n; k++) {
        Tcl_Obj *w = nullptr;
        if (words[k][0] == '$') w = Tcl_GetVar2Ex(interp, words[k] + 1, nullptr, TCL_GLOBAL_ONLY);
        objv.push_back(w ? w : Tcl_NewStringObj(words[k], -1));
    }
    Tcl_Free((char *) words);
    for (Tcl_Obj *o : objv) Tcl_IncrRefCount(o);
    if (Tcl_EvalObjv(interp, (int) objv.size(), objv.data(), TCL_EVAL_GLOBAL) == TCL_OK) {
        Tcl_GetString(Tcl_GetObjResult(interp));   // results must print
    }
    Tcl_ResetResult(interp);
    for (Tcl_Obj *o : objv) Tcl_DecrRefCount(o);
    return 0;
}
