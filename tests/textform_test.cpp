// The text form of doubles over many values, through the array values a
// client extension makes: every text reads back to its double's bits, in
// double and complex arrays, and is Tcl's own text wherever Tcl's reads back.
// The reader gives the values Tcl's own conversions give.
#include "ombrix_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double fromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Every finite power of two of both signs and the doubles one unit either
// side of it (Tcl misreads some texts just below a power), both zeros, a million random bit
// patterns (all exponents; the non-finite ones drawn again), subnormals, and
// values of few significant bits, whose digits can tie.
std::vector<double> manyDoubles() {
    std::vector<double> v;
    for (int e = -1074; e <= 1023; e++) {
        const double p = std::ldexp(1.0, e);
        for (double x : {std::nextafter(p, 0.0), p, std::nextafter(p, INFINITY)}) {
            if (x == 0.0) continue;
            v.push_back(x);
            v.push_back(-x);
        }
    }
    v.push_back(0.0);
    v.push_back(-0.0);
    std::mt19937_64 rng(20260601);
    for (int n = 0; n < 1000000;) {
        double x = fromBits(rng());
        if (std::isfinite(x)) {
            v.push_back(x);
            n++;
        }
    }
    for (int n = 0; n < 20000; n++) {
        v.push_back(fromBits(rng() & 0x800fffffffffffffull));
    }
    for (int n = 0; n < 20000; n++) {
        double x = std::ldexp((double) (rng() % 4096 | 1), (int) (rng() % 2000) - 1000);
        v.push_back(n % 2 ? -x : x);
    }
    return v;
}

// The words of a text the writer made: single spaces, no braces at this level.
std::vector<std::string> words(const char *text) {
    std::vector<std::string> w;
    for (const char *p = text; *p;) {
        const char *q = std::strchr(p, ' ');
        if (!q) q = p + std::strlen(p);
        w.emplace_back(p, q);
        p = *q ? q + 1 : q;
    }
    return w;
}

std::string tclText(double x) {
    char buf[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, x, buf);
    return buf;
}

// Read back with the C library's correctly rounded strtod, not the package.
bool readsBackAs(const std::string &text, double x) {
    char *end;
    double y = std::strtod(text.c_str(), &end);
    return *end == '\0' && sameBits(x, y);
}

// Read back with Tcl's own conversion, which differs beside powers of two.
bool tclReadsBackAs(const std::string &text, double x) {
    Tcl_Obj *obj = Tcl_NewStringObj(text.c_str(), -1);
    Tcl_IncrRefCount(obj);
    double y;
    const bool same = Tcl_GetDoubleFromObj(nullptr, obj, &y) == TCL_OK && sameBits(x, y);
    Tcl_DecrRefCount(obj);
    return same;
}

// The elements of a dense array value read from text.
template <class T> const T *elementsOf(Tcl_Obj *obj, int type, long long n) {
    NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, obj);
    EXPECT_EQ(info->type, type);
    long long count = 1;
    for (int k = 0; k < info->nDim; k++) count *= info->dims[k];
    EXPECT_EQ(count, n);
    return static_cast<const T *>(NumArrayGetSharedBufferFromObj(nullptr, obj)->data);
}

// Runs f(i) for i in [0, n) on up to eight threads.  Tcl's digits of very
// large and very small doubles come from bignums, and strtod's reading of
// them takes long too: some microseconds a value.
template <class F> void parallelFor(size_t n, F &&f) {
    const size_t parts = std::min<size_t>(8, std::max<unsigned>(2, std::thread::hardware_concurrency() / 2));
    std::vector<std::thread> workers;
    for (size_t p = 0; p < parts; p++) {
        workers.emplace_back([&f, n, p, parts] {
            for (size_t i = p; i < n; i += parts) f(i);
            Tcl_FinalizeThread();   // Tcl's data for this thread
        });
    }
    for (std::thread &t : workers) t.join();
}

// The values with Tcl's own text of each and whether that text reads back,
// through strtod and through Tcl.
struct Sample {
    std::vector<double> v;
    std::vector<std::string> tcl;
    std::vector<char> tclExact;

    Sample() : v(manyDoubles()), tcl(v.size()), tclExact(v.size()) {
        parallelFor(v.size(), [this](size_t i) {
            tcl[i] = tclText(v[i]);
            tclExact[i] = readsBackAs(tcl[i], v[i]) && tclReadsBackAs(tcl[i], v[i]);
        });
    }
};

class TextForm : public OmbrixTest {
protected:
    static const Sample &sample() {
        static const Sample s;
        return s;
    }

    // The reader gives each text Tcl's own value, bit for bit, read as the
    // words of a vector and as the braced rows of a matrix.
    static void expectTclsValues(const std::vector<std::string> &texts) {
        std::string flat, rows;
        for (size_t i = 0; i < texts.size(); i++) {
            flat += (i ? " " : "") + texts[i];
            rows += (i ? " {" : "{") + texts[i] + "}";
        }
        std::vector<double> want(texts.size());
        for (size_t i = 0; i < texts.size(); i++) {
            Tcl_Obj *w = Tcl_NewStringObj(texts[i].c_str(), -1);
            Tcl_IncrRefCount(w);
            ASSERT_EQ(Tcl_GetDoubleFromObj(interp, w, &want[i]), TCL_OK) << texts[i];
            Tcl_DecrRefCount(w);
        }
        for (const std::string *text : {&flat, &rows}) {
            Tcl_Obj *obj = Tcl_NewStringObj(text->c_str(), -1);
            Tcl_IncrRefCount(obj);
            ASSERT_EQ(Tcl_ConvertToType(interp, obj, &NumArrayTclType), TCL_OK) << result();
            const double *got = elementsOf<double>(obj, NumArray_Float64, (long long) texts.size());
            long failures = 0;
            for (size_t i = 0; i < texts.size() && failures < 20; i++) {
                if (!sameBits(got[i], want[i])) {
                    ADD_FAILURE() << texts[i] << std::hexfloat << ": read " << got[i] << ", Tcl " << want[i];
                    failures++;
                }
            }
            Tcl_DecrRefCount(obj);
        }
    }
};

} // namespace

TEST_F(TextForm, DoublesPrintShortestTextThatReadsBackAndTclsWhereItsReadsBack) {
    const Sample &s = sample();
    const std::vector<double> &v = s.v;
    Tcl_Obj *a = NumArrayNewVector(NumArray_Float64, (int) v.size());
    Tcl_IncrRefCount(a);
    double *data = static_cast<double *>(NumArrayGetSharedBufferFromObj(nullptr, a)->data);
    std::memcpy(data, v.data(), v.size() * sizeof(double));
    std::vector<std::string> texts = words(Tcl_GetString(a));
    ASSERT_EQ(texts.size(), v.size());

    std::vector<char> wrong(v.size());
    parallelFor(v.size(), [&](size_t i) {
        wrong[i] = !readsBackAs(texts[i], v[i]) || !tclReadsBackAs(texts[i], v[i]) ||
                   (s.tclExact[i] && texts[i] != s.tcl[i]);
    });
    long failures = 0;
    for (size_t i = 0; i < v.size() && failures < 20; i++) {
        if (wrong[i]) {
            ADD_FAILURE() << std::hexfloat << v[i] << ": wrote " << texts[i] << ", Tcl " << s.tcl[i];
            failures++;
        }
    }

    // The text reads back through the reader, as a vector and as the rows of a matrix.
    Tcl_Obj *back = Tcl_NewStringObj(Tcl_GetString(a), -1);
    Tcl_IncrRefCount(back);
    ASSERT_EQ(Tcl_ConvertToType(interp, back, &NumArrayTclType), TCL_OK) << result();
    EXPECT_EQ(std::memcmp(elementsOf<double>(back, NumArray_Float64, (long long) v.size()), v.data(),
                          v.size() * sizeof(double)), 0);
    Tcl_DecrRefCount(back);

    const int rows = 1000, cols = 1000;
    Tcl_Obj *m = NumArrayNewMatrix(NumArray_Float64, rows, cols);
    Tcl_IncrRefCount(m);
    std::memcpy(NumArrayGetSharedBufferFromObj(nullptr, m)->data, v.data(), rows * cols * sizeof(double));
    Tcl_Obj *mback = Tcl_NewStringObj(Tcl_GetString(m), -1);
    Tcl_IncrRefCount(mback);
    ASSERT_EQ(Tcl_ConvertToType(interp, mback, &NumArrayTclType), TCL_OK) << result();
    EXPECT_EQ(std::memcmp(elementsOf<double>(mback, NumArray_Float64, rows * cols), v.data(),
                          rows * cols * sizeof(double)), 0);
    Tcl_DecrRefCount(mback);
    Tcl_DecrRefCount(m);
    Tcl_DecrRefCount(a);
}

TEST_F(TextForm, ComplexElementsPrintPartsThatReadBackAndTclsWhereItsReadBack) {
    const Sample &s = sample();
    const std::vector<double> &v = s.v;
    const size_t n = v.size() / 2;
    Tcl_Obj *a = NumArrayNewVector(NumArray_Complex128, (int) n);
    Tcl_IncrRefCount(a);
    std::memcpy(NumArrayGetSharedBufferFromObj(nullptr, a)->data, v.data(), n * sizeof(NumArray_Complex));
    std::vector<std::string> texts = words(Tcl_GetString(a));
    ASSERT_EQ(texts.size(), n);

    auto tclComplex = [&s](size_t i) {
        const std::string &tre = s.tcl[2 * i], &tim = s.tcl[2 * i + 1];
        return tre + (tim[0] == '-' ? "" : "+") + tim + "i";
    };
    std::vector<char> wrong(n);
    parallelFor(n, [&](size_t i) {
        // The imaginary part starts at the last sign that follows no 'e'.
        const std::string &t = texts[i];
        size_t split = t.size() - 1;
        while (split > 0 && !((t[split] == '+' || t[split] == '-') && t[split - 1] != 'e')) split--;
        const bool partsBack = t.back() == 'i' && readsBackAs(t.substr(0, split), v[2 * i]) &&
                               readsBackAs(t.substr(split, t.size() - 1 - split), v[2 * i + 1]);
        const bool tclExact = s.tclExact[2 * i] && s.tclExact[2 * i + 1];
        wrong[i] = !partsBack || (tclExact && t != tclComplex(i));
    });
    long failures = 0;
    for (size_t i = 0; i < n && failures < 20; i++) {
        if (wrong[i]) {
            ADD_FAILURE() << std::hexfloat << v[2 * i] << ", " << v[2 * i + 1] << ": wrote " << texts[i]
                          << ", Tcl " << tclComplex(i);
            failures++;
        }
    }

    Tcl_Obj *back = Tcl_NewStringObj(Tcl_GetString(a), -1);
    Tcl_IncrRefCount(back);
    ASSERT_EQ(Tcl_ConvertToType(interp, back, &NumArrayTclType), TCL_OK) << result();
    EXPECT_EQ(std::memcmp(elementsOf<NumArray_Complex>(back, NumArray_Complex128, (long long) n), v.data(),
                          n * sizeof(NumArray_Complex)), 0);
    Tcl_DecrRefCount(back);
    Tcl_DecrRefCount(a);
}

// Texts close to the midpoint between two doubles, in every binade, short and
// long: the reader must give what Tcl's own parser gives, including where Tcl
// does not round correctly (the smallest binades, very long mantissas).
TEST_F(TextForm, ReaderGivesTclsValuesOnTextsNearMidpoints) {
    std::mt19937_64 rng(7);
    std::vector<std::string> texts;
    for (int biased = 0; biased <= 2046; biased++) {
        const int samples = biased < 4 || biased > 2040 ? 200 : 6;
        for (int s = 0; s < samples; s++) {
            double x = fromBits((rng() & 0xfffffffffffffull) | (uint64_t) biased << 52);
            double next = std::nextafter(x, INFINITY);
            if (!std::isfinite(next)) continue;
            long double mid = ((long double) x + (long double) next) / 2;
            const int digits[] = {17, 20, 25, 40, 80, 96, 120, 300};
            char buf[400];
            std::snprintf(buf, sizeof buf, "%.*Le", digits[s % 8] - 1, (rng() & 1) ? -mid : mid);
            texts.push_back(buf);
        }
    }
    // The top of the range, where Tcl reads some long finite texts as infinity.
    for (const char *t : {"1.79769313486231557e308", "-1.79769313486231557e308", "1.7976931348623156e308",
                          "1.79769313486231570e308", "1.797693134862315708e308", "1.7976931348623158e308",
                          "1.79769313486231580793728971405301e308", "8.98846567431157953864652595394512e307"}) {
        texts.push_back(t);
    }
    expectTclsValues(texts);
}

// Beside every power of two the gap below is half the gap above, and Tcl's
// parser does not always round there as a correctly rounding reader does: it
// reads its own text of 2^133, 1.088903574147003e+40, back as 2^133, where
// the correct result is one unit lower.  The reader must give Tcl's value for
// every such text: Tcl's own text, 15, 16 and 17 significant digits of the
// power and of its neighbours one unit either side, and texts just around the
// midpoints on both sides, for both signs.
TEST_F(TextForm, ReaderGivesTclsValuesBesideEveryPowerOfTwo) {
    std::vector<std::string> texts;
    char buf[80];
    for (int e = -1074; e <= 1023; e++) {
        const double p = std::ldexp(1.0, e);
        const double near[] = {std::nextafter(p, 0.0), p, std::nextafter(p, INFINITY)};
        for (int k = 0; k < 3; k++) {
            const double x = e % 2 ? -near[k] : near[k];
            if (x == 0.0 || !std::isfinite(x)) continue;
            texts.push_back(tclText(x));
            for (int digits : {15, 16, 17}) {
                std::snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
                texts.push_back(buf);
            }
            if (k < 2) {
                // Between this neighbour and the next, rounded either way.
                const long double mid = ((long double) near[k] + (long double) near[k + 1]) / 2;
                for (int digits : {17, 18, 21}) {
                    std::snprintf(buf, sizeof buf, "%.*Le", digits - 1, e % 2 ? -mid : mid);
                    texts.push_back(buf);
                }
            }
        }
    }
    expectTclsValues(texts);
    // One element alone, as a command reads a scalar word.
    for (const char *t : {"1.088903574147003e+40", "-1.088903574147003e+40", "1.780059086805761e-307"}) {
        Tcl_Obj *w = Tcl_NewStringObj(t, -1), *a = Tcl_NewStringObj(t, -1);
        Tcl_IncrRefCount(w);
        Tcl_IncrRefCount(a);
        double tcl;
        ASSERT_EQ(Tcl_GetDoubleFromObj(interp, w, &tcl), TCL_OK);
        ASSERT_EQ(Tcl_ConvertToType(interp, a, &NumArrayTclType), TCL_OK) << result();
        EXPECT_TRUE(sameBits(*elementsOf<double>(a, NumArray_Float64, 1), tcl)) << t;
        Tcl_DecrRefCount(a);
        Tcl_DecrRefCount(w);
    }
}
