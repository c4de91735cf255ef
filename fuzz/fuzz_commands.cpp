// Random argument lists for every numarray subcommand.  The input is up to
// four lines, each a Tcl list: its first word names the subcommand (or picks
// one by hash), the rest are the arguments.  A word $name stands for the
// value of a prepared variable, which the variable-changing commands may
// also name directly; $r is the result of the line before, so that views of
// views, writes through them and conversions in between are reached.
#include "fuzz_common.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char RESET_VARIABLES[] =
    "set ::a {1 2 3}; set ::b {{1.5 2} {3 -4}}; set ::c {1+2i 0 -1i};"
    "set ::m {{1 2 3} {4 5 6}}; set ::s 2; set ::e {}; set ::t {{{1 2} {3 4}} {{5 6} {7 8}}};"
    "set ::r {}";

const int MAX_LINES = 4;
const int MAX_WORDS = 12;

/*
 * Valid but huge requests (constfill 1 99 99 99 99, eye 20000) are not
 * findings, only slow; the limits themselves are covered by the test suite.
 * A number of three or more digits anywhere, an integer argument above 40,
 * or a product of the integer arguments above 2^14 (printing the result
 * dominates) skips the input.
 */
bool hasLargeNumber(const std::string &s) {
    int run = 0;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        run = isdigit((unsigned char) c) ? run + 1 : 0;
        if (run >= 3) return true;
        if (c == '0' && i + 1 < s.size() && strchr("xXbBoOdD", s[i + 1])) return true;
    }
    return false;
}

bool hugeProduct(int n, const char **words) {
    double product = 1;
    for (int k = 1; k < n; k++) {
        int v;
        if (Tcl_GetInt(nullptr, words[k], &v) != TCL_OK || v == 0) continue;
        // diag's offset and eye's size make square matrices, whose
        // decompositions and printing would dominate the run.
        if (std::abs(v) > 40) return true;
        product *= std::fabs((double) v);
    }
    return product > (1 << 14);
}

const std::vector<std::string> &subcommands(Tcl_Interp *interp) {
    static std::vector<std::string> names = [&] {
        std::vector<std::string> v;
        if (Tcl_Eval(interp, "lsort [dict keys [namespace ensemble configure ::numarray -map]]") != TCL_OK) {
            abort();
        }
        int n;
        Tcl_Obj **items;
        Tcl_ListObjGetElements(nullptr, Tcl_GetObjResult(interp), &n, &items);
        // FUZZ_COMMANDS_SKIP="eig eigv" leaves out subcommands with an open
        // finding, so that a long run can look past it.
        const char *skip = getenv("FUZZ_COMMANDS_SKIP");
        std::string skipped = std::string(" ") + (skip ? skip : "") + " ";
        for (int k = 0; k < n; k++) {
            std::string name = Tcl_GetString(items[k]);
            if (skipped.find(" " + name + " ") == std::string::npos) v.push_back(name);
        }
        Tcl_ResetResult(interp);
        return v;
    }();
    return names;
}

/*
 * A variable-changing command may be pointed at one of Tcl's own globals
 * (tcl_version, argv0): such a value outlives the input, so each is given
 * back as a plain string.
 */
void restoreTclGlobals(Tcl_Interp *interp) {
    if (Tcl_Eval(interp, "info globals") != TCL_OK) return;
    Tcl_Obj *names = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(names);
    Tcl_ResetResult(interp);
    int n;
    Tcl_Obj **items;
    Tcl_ListObjGetElements(nullptr, names, &n, &items);
    for (int k = 0; k < n; k++) {
        Tcl_Obj *value = Tcl_ObjGetVar2(interp, items[k], nullptr, TCL_GLOBAL_ONLY);
        if (value == nullptr || value->typePtr == nullptr) continue;
        int len;
        const char *text = Tcl_GetStringFromObj(value, &len);
        Tcl_ObjSetVar2(interp, items[k], nullptr, Tcl_NewStringObj(text, len), TCL_GLOBAL_ONLY);
    }
    Tcl_ResetResult(interp);
    Tcl_DecrRefCount(names);
}

/* Runs one line; false when the line is not a usable list. */
bool runLine(Tcl_Interp *interp, const std::string &line) {
    int n;
    const char **words;
    if (Tcl_SplitList(nullptr, line.c_str(), &n, &words) != TCL_OK) return false;
    bool element = false;   // array elements such as env(HOME) stay out
    for (int k = 1; k < n; k++) element |= strchr(words[k], '(') != nullptr && strchr(words[k], ' ') == nullptr;
    if (n == 0 || n > MAX_WORDS || element || hugeProduct(n, words)) {
        Tcl_Free((char *) words);
        return false;
    }
    const std::vector<std::string> &names = subcommands(interp);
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
        // Only the prepared variables: Tcl's own (tcl_version) outlive the input.
        if (words[k][0] == '$' && strlen(words[k]) == 2 && strchr("abcmsetr", words[k][1])) {
            w = Tcl_GetVar2Ex(interp, words[k] + 1, nullptr, TCL_GLOBAL_ONLY);
        }
        objv.push_back(w ? w : Tcl_NewStringObj(words[k], -1));
    }
    Tcl_Free((char *) words);
    for (Tcl_Obj *o : objv) Tcl_IncrRefCount(o);
    if (Tcl_EvalObjv(interp, (int) objv.size(), objv.data(), TCL_EVAL_GLOBAL) == TCL_OK) {
        Tcl_Obj *result = Tcl_GetObjResult(interp);
        Tcl_GetString(result);   // results must print
        Tcl_SetVar2Ex(interp, "r", nullptr, result, TCL_GLOBAL_ONLY);
    }
    Tcl_ResetResult(interp);
    for (Tcl_Obj *o : objv) Tcl_DecrRefCount(o);
    return true;
}

void runLines(Tcl_Interp *interp, const std::string &input) {
    evalQuiet(interp, RESET_VARIABLES);
    size_t pos = 0;
    for (int line = 0; line < MAX_LINES && pos <= input.size(); line++) {
        size_t end = input.find('\n', pos);
        if (end == std::string::npos) end = input.size();
        if (!runLine(interp, input.substr(pos, end - pos))) break;
        pos = end + 1;
    }
    // Every value the lines left behind must still print; then all go.
    for (const char *v : {"a", "b", "c", "m", "s", "e", "t", "r"}) {
        // Printed in place: a script's string length would shimmer the value
        // away from its array form and hide a leaked one from the watch.
        Tcl_Obj *value = Tcl_GetVar2Ex(interp, v, nullptr, TCL_GLOBAL_ONLY);
        if (value) Tcl_GetString(value);
    }
    evalQuiet(interp, RESET_VARIABLES);
    evalQuiet(interp, "foreach v [info globals] {if {$v ni $::fuzzGlobals} {unset ::$v}}");
    restoreTclGlobals(interp);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    if (input.find('\0') != std::string::npos || hasLargeNumber(input)) return 0;
    Tcl_Interp *interp = fuzzInterp();
    static bool ready = [&] {
        subcommands(interp);
        evalQuiet(interp, RESET_VARIABLES);
        evalQuiet(interp, "set ::fuzzGlobals [linsert [info globals] 0 fuzzGlobals]");
        return true;
    }();
    (void) ready;
    leakwatch::check([&] { runLines(interp, input); });
    return 0;
}
