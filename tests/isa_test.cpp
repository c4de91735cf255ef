// The choice of instruction set: what a value of OMBRIX_ISA selects on a
// processor of each kind, the names, and that this process runs the set its
// environment asks for.  The choice is private to the library, so this test
// compiles its source in (isa.cpp, through the build).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/isa.h"

using ombrix::Isa;
using ombrix::IsaAvx2;
using ombrix::IsaAvx512;
using ombrix::IsaBaseline;

TEST(IsaChoice, RequestBelowTheBestIsTakenAboveItFallsBack) {
    struct Case {
        const char *request;
        Isa best;
        Isa want;
    } cases[] = {
        {nullptr, IsaBaseline, IsaBaseline}, {nullptr, IsaAvx2, IsaAvx2},
        {nullptr, IsaAvx512, IsaAvx512},     {"baseline", IsaAvx512, IsaBaseline},
        {"baseline", IsaAvx2, IsaBaseline},  {"avx2", IsaAvx512, IsaAvx2},
        {"avx2", IsaAvx2, IsaAvx2},          {"avx2", IsaBaseline, IsaBaseline},
        {"avx512", IsaAvx512, IsaAvx512},    {"avx512", IsaAvx2, IsaAvx2},
        {"avx512", IsaBaseline, IsaBaseline},
        // Anything else is no request: exact lower-case names only.
        {"", IsaAvx2, IsaAvx2},              {"AVX2", IsaAvx512, IsaAvx512},
        {"avx2 ", IsaAvx512, IsaAvx512},     {"sse2", IsaAvx512, IsaAvx512},
        {"avx", IsaAvx2, IsaAvx2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ombrix::isaChoose(c.request, c.best), c.want)
            << (c.request ? c.request : "(unset)") << " on " << ombrix::isaName(c.best);
    }
}

TEST(IsaChoice, NamesAreTheOverridesValues) {
    EXPECT_STREQ(ombrix::isaName(IsaBaseline), "baseline");
    EXPECT_STREQ(ombrix::isaName(IsaAvx2), "avx2");
    EXPECT_STREQ(ombrix::isaName(IsaAvx512), "avx512");
    EXPECT_STREQ(ombrix::isaName(ombrix::IsaCount), "?");
    EXPECT_STREQ(ombrix::isaName((Isa) -1), "?");
    for (int k = 0; k < ombrix::IsaCount; k++) {
        EXPECT_EQ(ombrix::isaChoose(ombrix::isaName((Isa) k), IsaAvx512), (Isa) k);
    }
}

TEST(IsaChoice, ThisProcessRunsWhatItsEnvironmentAsks) {
    const Isa best = ombrix::isaBest();
    EXPECT_TRUE(ombrix::isaAvailable(IsaBaseline));
    for (int k = 0; k < ombrix::IsaCount; k++) {
        EXPECT_EQ(ombrix::isaAvailable((Isa) k), k <= best) << ombrix::isaName((Isa) k);
    }
    EXPECT_EQ(ombrix::isaActive(), ombrix::isaChoose(std::getenv("OMBRIX_ISA"), best));
#if defined(__x86_64__)
    // The probe's AVX2 is the compiler's own test of it.
    __builtin_cpu_init();
    EXPECT_EQ(best >= IsaAvx2, (bool) __builtin_cpu_supports("avx2"));
#endif
    std::printf("instruction set: best %s, in use %s\n", ombrix::isaName(best),
                ombrix::isaName(ombrix::isaActive()));
}
