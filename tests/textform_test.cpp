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

// Every finite power of two of both signs, both zeros, a million random bit
// patterns (all exponents; the non-finite ones drawn again), subnormals, and
// values of few significant bits, whose digits can tie.
std::vector<double> manyDoubles() {
    std::vector<double> v;
    for (int e = -1074; e <= 1023; e++) {
        v.push_back(std::ldexp(1.0, e));
        v.push_back(-std::ldexp(1.0, e));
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

// The values with Tcl's own text of each and whether that text reads back.
struct Sample {
    std::vector<double> v;
    std::vector<std::string> tcl;
    std::vector<char> tclExact;

    Sample() : v(manyDoubles()), tcl(v.size()), tclExact(v.size()) {
        parallelFor(v.size(), [this](size_t i) {
            tcl[i] = tclText(v[i]);
            tclExact[i] = readsBackAs(tcl[i], v[i]);
        });
    }
};

class TextForm : public OmbrixTest {
protected:
    static const Sample &sample() {
        static const Sample s;
        return s;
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
        wrong[i] = !readsBackAs(texts[i], v[i]) || (s.tclExact[i] && texts[i] != s.tcl[i]);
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
        for (size_t i = 0; i < texts.size(); i++) {
            EXPECT_TRUE(sameBits(got[i], want[i])) << texts[i] << std::hexfloat << ": read " << got[i]
                                                   << ", Tcl " << want[i];
        }
        Tcl_DecrRefCount(obj);
    }
}
