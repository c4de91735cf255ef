// The package's start-up as the library runs it: the commands it registers
// and a start-up in several threads at once.  The command procedures are
// private to the library, so this test is linked with its objects.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "ombrixapi.h"

namespace {

struct Row {
    const char *subcommand;
    Tcl_ObjCmdProc *proc;
    const char *cmdname;
};
#define TEST_ROW(sub, proc, name) {sub, proc, name},
#define TEST_ALIAS(sub, proc) {sub, proc, nullptr},
const Row rows[] = {OMBRIX_COMMANDS(TEST_ROW, TEST_ALIAS)};

} // namespace

// No C++ exception may reach Tcl: each command is registered behind the
// guard that turns one into the command's error, never as its bare procedure.
TEST(StartUp, EveryCommandRunsBehindTheGuard) {
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *interp = Tcl_CreateInterp();
    ASSERT_EQ(Ombrix_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
    int count = 0;
    for (const Row &row : rows) {
        const std::string name = std::string("::numarray::") + (row.cmdname ? row.cmdname : row.subcommand);
        Tcl_CmdInfo info;
        ASSERT_TRUE(Tcl_GetCommandInfo(interp, name.c_str(), &info)) << name;
        EXPECT_NE(info.objProc, nullptr) << name;
        EXPECT_NE(info.objProc, row.proc) << name << " is registered without the guard";
        count++;
    }
    EXPECT_EQ(count, 93);
    Tcl_DeleteInterp(interp);
}

// Interpreters of several threads start the package while others compute
// with it.  The start-up sets the package's type pointers once; run under
// ThreadSanitizer this shows no race.
TEST(StartUp, InterpretersOfSeveralThreadsStartThePackage) {
    Tcl_FindExecutable(nullptr);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; t++) {
        threads.emplace_back([&failures] {
            for (int round = 0; round < 20; round++) {
                Tcl_Interp *interp = Tcl_CreateInterp();
                if (Ombrix_Init(interp) != TCL_OK ||
                    Tcl_Eval(interp, "numarray + [numarray create {1.5 2}] {1 1+1i}") != TCL_OK ||
                    std::string(Tcl_GetStringResult(interp)) != "2.5+0.0i 3.0+1.0i") {
                    failures++;
                }
                Tcl_DeleteInterp(interp);
            }
            Tcl_FinalizeThread();
        });
    }
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}
