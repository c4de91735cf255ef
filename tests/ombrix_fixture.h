// A client extension's view of the package: an interpreter of this process
// loads the library, then Ombrix_InitStubs binds the array interface.
#ifndef OMBRIX_FIXTURE_H
#define OMBRIX_FIXTURE_H

#include <gtest/gtest.h>
#include <string>

#include "ombrixapi.h"

class OmbrixTest : public ::testing::Test {
protected:
    static Tcl_Interp *interp;

    static void SetUpTestSuite() {
        if (interp != nullptr) return;
        Tcl_FindExecutable(nullptr);
        interp = Tcl_CreateInterp();
        std::string script = std::string("load ") + OMBRIX_LIBRARY + " Ombrix";
        if (Tcl_Eval(interp, script.c_str()) != TCL_OK) {
            FAIL() << "load failed: " << Tcl_GetStringResult(interp);
        }
        ASSERT_STREQ(Ombrix_InitStubs(interp, "0.1", 0), OMBRIX_VERSION);
    }

    // Evaluates a script and returns its result; a script error fails the test.
    static std::string eval(const std::string &script) {
        int code = Tcl_Eval(interp, script.c_str());
        std::string res = Tcl_GetStringResult(interp);
        EXPECT_EQ(code, TCL_OK) << script << ": " << res;
        return res;
    }

    // A new array value read from text, with one reference held by the caller.
    static Tcl_Obj *array(const char *text) {
        Tcl_Obj *obj = Tcl_NewStringObj(text, -1);
        Tcl_IncrRefCount(obj);
        EXPECT_EQ(Tcl_ConvertToType(interp, obj, &NumArrayTclType), TCL_OK)
            << text << ": " << Tcl_GetStringResult(interp);
        return obj;
    }

    static std::string text(Tcl_Obj *obj) { return Tcl_GetString(obj); }
    static std::string result() { return Tcl_GetStringResult(interp); }
};

inline Tcl_Interp *OmbrixTest::interp = nullptr;

#endif
