// The matrix product's loops for every instruction set this processor
// offers: each blocked kernel, the dot-product walk and the dispatching
// entry must give the plain triple loop's bits.  The loops are private to
// the library: this test links the package's objects themselves (see
// CMakeLists.txt) and starts them in an interpreter of its own.
#include <gtest/gtest.h>

#include "linalg/matmul.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using ombrix::Isa;
using ombrix::MatmulOperand;
namespace mm = ombrix::matmul;

const int SIZES[3] = {4, 8, 16};

// A matrix of random elements in one of several layouts, seen as vectors
// along k.
struct Operand {
    std::vector<NumArray_Complex> store;	// aligned for every element type
    std::vector<const char *> starts;
    int pitch;

    // count vectors of length K; layout 0: each vector dense, 1: vectors
    // interleaved (k slowest), 2: each vector reversed, with a gap.
    Operand(int type, int count, int K, int layout, std::mt19937 &gen) {
        const int s = SIZES[type];
        const int gap = layout == 2 ? 3 : 0;
        const size_t bytes = (size_t) count * (K + gap) * s;
        store.resize(bytes / sizeof(NumArray_Complex) + 1);
        char *base = reinterpret_cast<char *>(store.data());
        fill(type, base, bytes / s, gen);
        for (int v = 0; v < count; v++) {
            switch (layout) {
            case 0: starts.push_back(base + (size_t) v * K * s); pitch = s; break;
            case 1: starts.push_back(base + (size_t) v * s); pitch = count * s; break;
            default:
                starts.push_back(base + ((size_t) v * (K + gap) + K - 1) * s);
                pitch = -s;
                break;
            }
        }
    }

    static void fill(int type, char *p, size_t n, std::mt19937 &gen) {
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        std::uniform_int_distribution<int> e(-6, 6);
        for (size_t i = 0; i < n; i++) {
            if (type == NumArray_Int) {
                NaWideInt v = (NaWideInt) gen();
                std::memcpy(p + i * 4, &v, 4);
            } else {
                // Mixed magnitudes, so that a different order of additions
                // changes the rounding.
                double re = std::ldexp(u(gen), e(gen)), im = std::ldexp(u(gen), e(gen));
                std::memcpy(p + i * SIZES[type], &re, 8);
                if (type == NumArray_Complex128) std::memcpy(p + i * 16 + 8, &im, 8);
            }
        }
    }

    MatmulOperand view() const { return {starts.data(), (int) starts.size(), pitch}; }
};

int resultType(int l, int r) { return l > r ? l : r; }

// The package's allocator reaches Tcl through the stub table, which the
// package's start-up sets.
class MatmulKernels : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static Tcl_Interp *interp = nullptr;
        if (interp != nullptr) return;
        Tcl_FindExecutable(nullptr);
        interp = Tcl_CreateInterp();
        ASSERT_EQ(Ombrix_Init(interp), TCL_OK) << Tcl_GetStringResult(interp);
    }
};

} // namespace

TEST_F(MatmulKernels, EveryInstructionSetGivesThePlainLoopsBits) {
    std::mt19937 gen(12345);
    struct Shape { int I, K, J; } shapes[] = {
        {1, 1, 1}, {3, 5, 7}, {13, 300, 17}, {25, 257, 33}, {7, 64, 40}, {50, 20, 3},
    };
    int tested = 0;
    for (int isa = 0; isa < ombrix::IsaCount; isa++) {
        if (!ombrix::isaAvailable((Isa) isa)) continue;
        tested++;
        for (int lt = 0; lt < 3; lt++) {
            for (int rt = 0; rt < 3; rt++) {
                for (const Shape &sh : shapes) {
                    for (int layout = 0; layout < 3; layout++) {
                        Operand l(lt, sh.I, sh.K, layout, gen);
                        Operand r(rt, sh.J, sh.K, (layout + 1) % 3, gen);
                        const size_t bytes = (size_t) sh.I * sh.J * SIZES[resultType(lt, rt)];
                        std::vector<char> want(bytes), got(bytes, 0x55);
                        mm::contractWith(lt, rt, ombrix::IsaBaseline, true, l.view(), r.view(), sh.K,
                                         want.data());
                        mm::contractWith(lt, rt, (Isa) isa, false, l.view(), r.view(), sh.K,
                                         got.data());
                        EXPECT_EQ(std::memcmp(want.data(), got.data(), bytes), 0)
                            << ombrix::isaName((Isa) isa) << " types " << lt << "," << rt << " "
                            << sh.I << "x" << sh.K << "x" << sh.J << " layout " << layout;
                    }
                }
            }
        }
    }
    EXPECT_GE(tested, 1);
    std::printf("matmul kernels checked: %d instruction set(s), best %s\n", tested,
                ombrix::isaName(ombrix::isaBest()));
}

TEST_F(MatmulKernels, DispatchedEntryGivesThePlainLoopsBits) {
    // Small work takes the plain loop, few columns the dot-product walk,
    // the rest the blocked kernel of the instruction set in use (OMBRIX_ISA
    // picks it, so a run under each value covers each dispatch).
    std::mt19937 gen(99);
    struct Shape { int I, K, J; } shapes[] = {{4, 4, 4}, {29, 500, 1}, {17, 300, 2}, {40, 80, 30}};
    for (int lt = 0; lt < 3; lt++) {
        for (int rt = 0; rt < 3; rt++) {
            for (const Shape &sh : shapes) {
                Operand l(lt, sh.I, sh.K, 0, gen), r(rt, sh.J, sh.K, 1, gen);
                const size_t bytes = (size_t) sh.I * sh.J * SIZES[resultType(lt, rt)];
                std::vector<char> want(bytes), got(bytes, 0x55);
                mm::contractWith(lt, rt, ombrix::IsaBaseline, true, l.view(), r.view(), sh.K,
                                 want.data());
                ombrix::NumArrayDotCmd_table[lt * 3 + rt](l.view(), r.view(), sh.K, got.data());
                EXPECT_EQ(std::memcmp(want.data(), got.data(), bytes), 0)
                    << ombrix::isaName(ombrix::isaActive()) << " types " << lt << "," << rt << " "
                    << sh.I << "x" << sh.K << "x" << sh.J;
            }
        }
    }
}

TEST_F(MatmulKernels, PlainLoopIsTheTextbookFormula) {
    // The reference itself: a complex sum of separately rounded products.
    const NumArray_Complex a[2] = {{1e16, 3.0}, {-1e16, 0.5}};
    const NumArray_Complex b[2] = {{1.0, 1e-16}, {1.0, 2.0}};
    const char *ls[1] = {reinterpret_cast<const char *>(a)};
    const char *rs[1] = {reinterpret_cast<const char *>(b)};
    MatmulOperand l = {ls, 1, 16}, r = {rs, 1, 16};
    NumArray_Complex out;
    mm::contractWith(2, 2, ombrix::IsaBaseline, true, l, r, 2, &out);
    volatile double p[8] = {1e16 * 1.0, 3.0 * 1e-16, 1e16 * 1e-16, 3.0 * 1.0,
                            -1e16 * 1.0, 0.5 * 2.0, -1e16 * 2.0, 0.5 * 1.0};
    double re = 0.0, im = 0.0;
    re = re + (p[0] - p[1]);
    im = im + (p[2] + p[3]);
    re = re + (p[4] - p[5]);
    im = im + (p[6] + p[7]);
    EXPECT_EQ(std::memcmp(&out.re, &re, 8), 0);
    EXPECT_EQ(std::memcmp(&out.im, &im, 8), 0);
}
