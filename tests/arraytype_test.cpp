// Descriptors, buffers, array values and the complex text form, used the way
// a client extension uses them.
#include "ombrix_fixture.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Copies a raw dims or pitches array, so that one EXPECT_EQ compares its whole contents and prints
// both sides on a mismatch. The caller must pass the descriptor's own nDim as n.
std::vector<int> vec(const int *p, int n) { return std::vector<int>(p, p + n); }

// One descriptor to build and the layout it must get. Pitches and wantBufsize are in bytes. A
// shape without elements still expects a bufsize of 1, not 0.
struct InfoCase {
    bool colmaj;
    std::vector<int> dims;   // empty: no dims array
    int nDim;
    int type;
    std::vector<int> wantDims, wantPitches;
    int wantBufsize;
};

} // namespace

// Row-major pitches grow from the last axis: for {2, 1, 3} complex they are 16, then 16 * 3 = 48,
// then 48 * 1 = 48, and the buffer takes 48 * 2 = 96 bytes. Column-major starts at the first axis,
// so {2, 3} doubles give 8 and 16. A negative length counts as 0, as {-2, 3} shows.
TEST_F(OmbrixTest, DescriptorLayouts) {
    const InfoCase cases[] = {
        {false, {3, 0}, 2, NumArray_Float64, {3, 0}, {0, 8}, 1},
        {false, {}, 1, NumArray_Int, {0}, {4}, 1},
        {false, {-2, 3}, 2, NumArray_Float64, {0, 3}, {24, 8}, 1},
        {true, {2, 3}, 2, NumArray_Float64, {2, 3}, {8, 16}, 48},
        {false, {2, 3}, 2, NumArray_Float64, {2, 3}, {24, 8}, 48},
        {false, {2, 1, 3}, 3, NumArray_Complex128, {2, 1, 3}, {48, 48, 16}, 96},
    };
    for (const InfoCase &c : cases) {
        // An empty list stands for a null dims pointer, for which the descriptor must come out
        // with length 0 on its axis.
        const int *dims = c.dims.empty() ? nullptr : c.dims.data();
        NumArrayInfo *info = c.colmaj ? CreateNumArrayInfoColMaj(c.nDim, dims, c.type)
                                      : CreateNumArrayInfo(c.nDim, dims, c.type);
        EXPECT_EQ(vec(info->dims, info->nDim), c.wantDims);
        EXPECT_EQ(vec(info->pitches, info->nDim), c.wantPitches);
        EXPECT_EQ(info->bufsize, c.wantBufsize);
        // Only a row-major layout counts as canonical; the column-major case must have the flag
        // cleared even though its elements are just as densely packed.
        EXPECT_EQ(info->canonical, c.colmaj ? 0 : 1);
        EXPECT_EQ(info->offset, 0);
        // The duplicate needs arrays of its own: the view tests edit a duplicate's dims and
        // pitches in place, and both descriptors are deleted separately below.
        NumArrayInfo *dup = DupNumArrayInfo(info);
        EXPECT_NE(dup->dims, info->dims);
        EXPECT_EQ(vec(dup->pitches, dup->nDim), c.wantPitches);
        DeleteNumArrayInfo(dup);
        DeleteNumArrayInfo(info);
    }
}

// The codes run 0, 1, 2 for int, double and complex, and a wider type has the higher code.
// Upcasting yields the wider of two types, and -1 when a code is unknown or nothing wider exists.
TEST_F(OmbrixTest, TypeCodes) {
    EXPECT_EQ(NumArrayType_SizeOf(NumArray_Int), 4);
    EXPECT_EQ(NumArrayType_SizeOf(NumArray_Float64), 8);
    EXPECT_EQ(NumArrayType_SizeOf(NumArray_Complex128), 16);
    testing::internal::CaptureStdout();
    int s = NumArrayType_SizeOf(7);
    // The message ends without a newline, so it is flushed out of the stdio buffer before the
    // captured text is read.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: unknown data type 7");
    // An unknown code still yields a usable size of 1 after the message, rather than 0 or a
    // negative number.
    EXPECT_EQ(s, 1);
    EXPECT_EQ(NumArray_UpcastCommonType(0, 2), 2);
    EXPECT_EQ(NumArray_UpcastCommonType(1, -1), -1);
    EXPECT_EQ(NumArray_UpcastCommonType(3, 0), -1);
    EXPECT_EQ(NumArray_UpcastType(0), 1);
    EXPECT_EQ(NumArray_UpcastType(2), -1);
    EXPECT_STREQ(NumArray_typename[2], "complex");
    // A null entry ends the name table, one past the last valid code.
    EXPECT_EQ(NumArray_typename[3], nullptr);
}

// A new buffer starts with a count of 0, so its maker must take a reference to hold it. Shared
// means more than one holder: a count of 1 is not shared, 2 is.
TEST_F(OmbrixTest, BufferReferenceCounts) {
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(16);
    EXPECT_EQ(buf->refcount, 0);
    NumArraySharedBufferIncrRefcount(buf);
    EXPECT_EQ(NumArrayIsShared(buf), 0);
    NumArraySharedBufferIncrRefcount(buf);
    EXPECT_EQ(NumArrayIsShared(buf), 1);
    NumArraySharedBufferDecrRefcount(buf);
    NumArraySharedBufferDecrRefcount(buf);   // freed here (checked by ASan)
    // One decrement also has to release a buffer whose count is still 0; the huge page test below
    // disposes of its buffers this way.
    NumArraySharedBufferDecrRefcount(NumArrayNewSharedBuffer(8));  // never held
}

namespace {

// The VmFlags line of the mapping of this process that holds address p
// ("" when none is found, e.g. without /proc).
std::string mappingFlags(const void *p) {
    std::ifstream smaps("/proc/self/smaps");
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long lo, hi;
        char dash;
        std::istringstream head(line);
        // Tells a mapping's header line from its field lines. A header such as "7f00-7f80 rw-p
        // 0000 00:00 0" has its first space before any colon, while in "VmFlags: rd wr" the colon
        // comes first. The two hexadecimal bounds are then read around the dash.
        if (line.find(':') > line.find(' ') && (head >> std::hex >> lo >> dash >> hi) && dash == '-') {
            // The upper bound is exclusive, so an address equal to it belongs to the next mapping.
            // The flag stays set over the field lines that follow, until another header replaces
            // it.
            inside = lo <= a && a < hi;
        } else if (inside && line.compare(0, 8, "VmFlags:") == 0) {
            return line;
        }
    }
    return "";
}

// The kernel puts the active mode in brackets, as in "always [madvise] never". If the file cannot
// be read, text stays empty and the result is false, which makes the test skip instead of fail.
bool hugePagesConfigurable() {
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(mode, text);
    return text.find("[madvise]") != std::string::npos || text.find("[always]") != std::string::npos;
}

} // namespace

// Element blocks of 4 MB and more are marked for huge pages.
TEST_F(OmbrixTest, LargeBuffersAskForHugePages) {
    if (!hugePagesConfigurable()) GTEST_SKIP() << "transparent huge pages are off here";
    // The second size sits exactly on the 4 MB threshold, so a comparison that left out the limit
    // itself would show up here.
    for (unsigned int size : {8u << 20, 4u << 20}) {
        NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(size);
        const char *mid = static_cast<const char *>(buf->data) + size / 2;
        // The flag "hg" in smaps marks a mapping that was advised to use huge pages. The leading
        // space keeps the match at the start of a flag.
        EXPECT_NE(mappingFlags(mid).find(" hg"), std::string::npos) << size << ": " << mappingFlags(mid);
        NumArraySharedBufferDecrRefcount(buf);
    }
    // 2^20 doubles take 8 MB, so adding 4 << 20 bytes to the data pointer below lands in the
    // middle of the block. This checks that the vector constructor gets its block the same way.
    Tcl_Obj *v = NumArrayNewVector(NumArray_Float64, 1 << 20);
    const char *mid = static_cast<const char *>(
        static_cast<NumArraySharedBuffer *>(v->internalRep.twoPtrValue.ptr1)->data) + (4 << 20);
    EXPECT_NE(mappingFlags(mid).find(" hg"), std::string::npos) << mappingFlags(mid);
    Tcl_DecrRefCount(v);
}

TEST_F(OmbrixTest, NewVectorHasNoStringAndOneReference) {
    Tcl_Obj *v = NumArrayNewVector(NumArray_Float64, 3);
    Tcl_IncrRefCount(v);
    // No text exists until it is asked for; text(v) further down makes it from the elements.
    EXPECT_EQ(v->bytes, nullptr);
    EXPECT_EQ(v->typePtr, OmbrixNumArrayObjType);
    NumArraySharedBuffer *buf = static_cast<NumArraySharedBuffer *>(v->internalRep.twoPtrValue.ptr1);
    NumArrayInfo *info = static_cast<NumArrayInfo *>(v->internalRep.twoPtrValue.ptr2);
    EXPECT_EQ(buf->refcount, 1);
    EXPECT_EQ(info->bufsize, 24);
    EXPECT_EQ(info->canonical, 1);
    // The elements must be written before the text is first requested. Tcl keeps a string once it
    // is made, and a write through this raw pointer would not discard it.
    double *d = static_cast<double *>(NumArrayGetPtrFromSharedBuffer(buf));
    d[0] = 1; d[1] = 0.5; d[2] = 1e100;
    EXPECT_EQ(text(v), "1.0 0.5 1e+100");
    Tcl_DecrRefCount(v);

    Tcl_Obj *m = NumArrayNewMatrixColMaj(NumArray_Int, 2, 3);
    Tcl_IncrRefCount(m);
    NumArrayInfo *mi = static_cast<NumArrayInfo *>(m->internalRep.twoPtrValue.ptr2);
    NaWideInt *p = static_cast<NaWideInt *>(
        static_cast<NumArraySharedBuffer *>(m->internalRep.twoPtrValue.ptr1)->data);
    for (int k = 0; k < 6; k++) p[k] = k;   // column-major: (i,j) at i + 2j
    // The matrix is stored by columns, so the writer has to follow the pitches: row 0 reads buffer
    // elements 0, 2 and 4.
    EXPECT_EQ(mi->canonical, 0);
    EXPECT_EQ(text(m), "{0 2 4} {1 3 5}");
    Tcl_DecrRefCount(m);
}

// Two shapes are compatible when the same lengths remain, in the same order, after axes of length
// 1 are dropped. {2, 1, 3} and {2, 3} match, while {2, 3} and {6} do not, although both have 6
// elements. A 0 is kept as a length, so {0} and {0, 0} differ.
TEST_F(OmbrixTest, CompatibleDimensions) {
    struct { std::vector<int> a, b; int want; } cases[] = {
        {{3}, {1, 3}, 1}, {{3}, {3, 1}, 1}, {{3}, {1, 3, 1}, 1}, {{2, 3}, {3, 2}, 0},
        {{1}, {1, 1}, 1}, {{0}, {0}, 1}, {{0}, {1, 0}, 1}, {{0}, {0, 0}, 0},
        {{2, 1, 3}, {2, 3}, 1}, {{2, 3}, {6}, 0}, {{2}, {2, 2}, 0},
    };
    for (auto &c : cases) {
        // The element types differ on purpose, since only the shapes may decide. The check is also
        // made with the arguments swapped, as the order must not matter.
        NumArrayInfo *a = CreateNumArrayInfo((int) c.a.size(), c.a.data(), NumArray_Int);
        NumArrayInfo *b = CreateNumArrayInfo((int) c.b.size(), c.b.data(), NumArray_Float64);
        EXPECT_EQ(NumArrayCompatibleDimensions(a, b), c.want);
        EXPECT_EQ(NumArrayCompatibleDimensions(b, a), c.want);
        DeleteNumArrayInfo(a);
        DeleteNumArrayInfo(b);
    }
}

// A reversed, strided view prints in its own index order, not buffer order.
TEST_F(OmbrixTest, ViewsPrintInTheirOwnOrder) {
    Tcl_Obj *base = array("{1 2 3} {4 5 6}");
    NumArraySharedBuffer *buf = static_cast<NumArraySharedBuffer *>(base->internalRep.twoPtrValue.ptr1);
    const NumArrayInfo *bi = static_cast<NumArrayInfo *>(base->internalRep.twoPtrValue.ptr2);

    NumArrayInfo *t = DupNumArrayInfo(bi);            // transpose: 3 x 2
    // The base has pitches {12, 4}; swapping them with the dims transposes without moving data.
    // Index (2, 1) is at byte 2 * 4 + 1 * 12 = 20, the element 6. The canonical flag must be
    // cleared by hand, because the order no longer matches the buffer.
    t->dims[0] = 3; t->dims[1] = 2; t->pitches[0] = 4; t->pitches[1] = 12; t->canonical = 0;
    Tcl_Obj *tobj = Tcl_NewObj();
    Tcl_IncrRefCount(tobj);
    // The value takes over the descriptor, which is therefore not deleted here, and adds its own
    // reference to the buffer.
    NumArraySetInternalRep(tobj, buf, t);
    EXPECT_EQ(text(tobj), "{1 4} {2 5} {3 6}");
    EXPECT_EQ(buf->refcount, 2);

    NumArrayInfo *r = DupNumArrayInfo(bi);            // last row reversed: 1-D
    // The view starts at byte 20 and steps back by 4, so it reads bytes 20, 16 and 12: the
    // elements 6, 5 and 4. A negative pitch needs an offset that points at the first element of
    // the view, not at the lowest address.
    r->nDim = 1; r->dims[0] = 3; r->pitches[0] = -4; r->offset = 20; r->canonical = 0;
    Tcl_Obj *robj = Tcl_NewObj();
    Tcl_IncrRefCount(robj);
    NumArraySetInternalRep(robj, buf, r);
    EXPECT_EQ(text(robj), "6 5 4");

    // A duplicate has its own descriptor and shares the buffer.
    Tcl_Obj *dup = Tcl_DuplicateObj(robj);
    Tcl_IncrRefCount(dup);
    EXPECT_NE(dup->internalRep.twoPtrValue.ptr2, robj->internalRep.twoPtrValue.ptr2);
    // The holders are base, tobj, robj and dup. Releasing the last three must bring the count back
    // to 1.
    EXPECT_EQ(buf->refcount, 4);
    Tcl_DecrRefCount(dup);
    Tcl_DecrRefCount(robj);
    Tcl_DecrRefCount(tobj);
    EXPECT_EQ(buf->refcount, 1);
    Tcl_DecrRefCount(base);
}

// Covers the accepted forms: a lone real or imaginary part, i in either case, leading white space,
// and signs inside an exponent, which must not be taken for the start of the imaginary part:
// "1e3+1e-3i" is 1000 and 0.001.
TEST_F(OmbrixTest, ParseComplex) {
    struct { const char *s; double re, im; } good[] = {
        {"1+2i", 1, 2}, {"1-2i", 1, -2}, {"2i", 0, 2}, {"-2I", 0, -2}, {"3", 3, 0},
        {"1e3+1e-3i", 1000, 0.001}, {"+1.5e2-0.5i", 150, -0.5}, {" 1+2i", 1, 2},
    };
    for (auto &c : good) {
        NumArray_Complex z;
        ASSERT_EQ(NumArray_ParseComplex(nullptr, c.s, &z), 0) << c.s;
        EXPECT_EQ(z.re, c.re) << c.s;
        EXPECT_EQ(z.im, c.im) << c.s;
    }
    // An i needs digits before it, and nothing may follow it, not even a space. White space
    // between the parts is refused too.
    for (const char *s : {"i", "1+i", "1+2j", "1+2i3", "1+2i ", "1 +2i", "1+ 2i", ""}) {
        NumArray_Complex z;
        // With a null interpreter, failure is reported by the return value alone; the next call
        // checks the message as well.
        EXPECT_EQ(NumArray_ParseComplex(nullptr, s, &z), 1) << s;
        EXPECT_EQ(NumArray_ParseComplex(interp, s, &z), 1);
        EXPECT_EQ(result(), std::string("expected complex number but got \"") + s + "\"");
    }
}

// Both parts print in Tcl's form for doubles, so whole numbers keep ".0". The imaginary part
// carries an explicit sign, including the minus of -0.0 and a plus before Inf.
TEST_F(OmbrixTest, PrintComplexAndValueType) {
    char buf[64];
    struct { NumArray_Complex z; const char *text; } cases[] = {
        {{1, 2}, "1.0+2.0i"}, {{0, -1}, "0.0-1.0i"}, {{-1.5, 0}, "-1.5+0.0i"},
        {{0, -0.0}, "0.0-0.0i"}, {{1e100, INFINITY}, "1e+100+Infi"},
    };
    for (auto &c : cases) {
        NumArray_PrintComplex(c.z, buf);
        EXPECT_STREQ(buf, c.text);
    }
    Tcl_Obj *obj = NumArray_NewComplexObj(NumArray_Complex{1, 2});
    Tcl_IncrRefCount(obj);
    EXPECT_EQ(obj->bytes, nullptr);
    EXPECT_EQ(text(obj), "1.0+2.0i");
    Tcl_Obj *dup = Tcl_DuplicateObj(obj);
    Tcl_IncrRefCount(dup);
    EXPECT_EQ(dup->typePtr, &ComplexTclType);
    // The duplicate must own a separate complex value; with a shared pointer, freeing both objects
    // would free it twice.
    EXPECT_NE(dup->internalRep.otherValuePtr, obj->internalRep.otherValuePtr);
    NumArray_Complex z;
    ASSERT_EQ(NumArray_GetComplexFromObj(interp, dup, &z), 0);
    EXPECT_EQ(z.re, 1.0);
    EXPECT_EQ(z.im, 2.0);
    Tcl_DecrRefCount(dup);
    Tcl_DecrRefCount(obj);

    // Values Tcl already holds as numbers are read by value and stay what
    // they were: no complex representation, no text made for them.
    Tcl_Obj *d = Tcl_NewDoubleObj(2.5);
    Tcl_IncrRefCount(d);
    const Tcl_ObjType *doubleType = d->typePtr;
    ASSERT_EQ(NumArray_GetComplexFromObj(interp, d, &z), 0);
    EXPECT_EQ(z.re, 2.5);
    EXPECT_EQ(z.im, 0.0);
    EXPECT_EQ(d->typePtr, doubleType);
    EXPECT_EQ(d->bytes, nullptr);
    Tcl_DecrRefCount(d);
    Tcl_Obj *w = Tcl_NewWideIntObj(7);
    Tcl_IncrRefCount(w);
    const Tcl_ObjType *intType = w->typePtr;
    ASSERT_EQ(NumArray_GetComplexFromObj(interp, w, &z), 0);
    EXPECT_EQ(z.re, 7.0);
    EXPECT_EQ(w->typePtr, intType);
    EXPECT_EQ(w->bytes, nullptr);

    // Made a complex value on request, a pure number keeps its own text.
    ASSERT_EQ(Tcl_ConvertToType(interp, w, &ComplexTclType), TCL_OK);
    EXPECT_EQ(w->typePtr, &ComplexTclType);
    // The object had no text before the conversion, so "7" has to be made from the integer before
    // that representation is replaced. Otherwise the value would print in complex form, as
    // "7.0+0.0i".
    EXPECT_EQ(text(w), "7");
    Tcl_DecrRefCount(w);
}

// Reads integers, doubles and numeric text alike. 99999999999 does not fit in 32 bits and must
// arrive as a double without being cut.
TEST_F(OmbrixTest, DoubleReader) {
    double d;
    Tcl_Obj *objs[] = {Tcl_NewIntObj(3), Tcl_NewDoubleObj(0.25), Tcl_NewStringObj("1e2", -1),
                       Tcl_NewStringObj("99999999999", -1)};
    const double want[] = {3, 0.25, 100, 99999999999.0};
    for (int k = 0; k < 4; k++) {
        Tcl_IncrRefCount(objs[k]);
        ASSERT_EQ(myTcl_GetDoubleFromObj(interp, objs[k], &d), 0);
        EXPECT_EQ(d, want[k]);
        Tcl_DecrRefCount(objs[k]);
    }
    // Complex text is an error for this reader, although NumArray_ParseComplex accepts the same
    // string.
    Tcl_Obj *bad = Tcl_NewStringObj("1+2i", -1);
    Tcl_IncrRefCount(bad);
    EXPECT_EQ(myTcl_GetDoubleFromObj(interp, bad, &d), 1);
    EXPECT_EQ(result(), "expected floating-point number but got \"1+2i\"");
    Tcl_DecrRefCount(bad);
}

TEST_F(OmbrixTest, ReaderOnFreshUnreferencedObject) {
    // Converting an object nobody holds yet must neither free nor leak it.
    Tcl_Obj *obj = Tcl_NewStringObj("{1 2} {3 4}", -1);
    // The object's count is 0 here. If the conversion took a temporary reference and dropped it
    // again, the count would return to 0 and Tcl would free the object under its caller.
    ASSERT_EQ(Tcl_ConvertToType(interp, obj, &NumArrayTclType), TCL_OK);
    Tcl_IncrRefCount(obj);
    EXPECT_EQ(static_cast<NumArrayInfo *>(obj->internalRep.twoPtrValue.ptr2)->nDim, 2);
    Tcl_DecrRefCount(obj);
}

TEST_F(OmbrixTest, InitStubsIgnoresItsArguments) {
    // A null interpreter and a version that cannot match must still give the package's own version
    // string.
    EXPECT_STREQ(Ombrix_InitStubs(nullptr, "99", 1), OMBRIX_VERSION);
    EXPECT_EQ(OmbrixNumArrayObjType, Tcl_GetObjType("NumArray"));
    EXPECT_EQ(OmbrixNumArrayObjType, &NumArrayTclType);
}

// Commands refuse more than 19 dimensions, but a client may build a
// descriptor of any rank: printing very many axes of length 1 needs no deep
// recursion.
TEST_F(OmbrixTest, WriterHandlesVeryManyAxes) {
    const int n = 60000;
    std::vector<int> dims(n, 1);
    NumArrayInfo *info = CreateNumArrayInfo(n, dims.data(), NumArray_Int);
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    *static_cast<NaWideInt *>(buf->data) = 5;
    Tcl_Obj *obj = Tcl_NewObj();
    Tcl_IncrRefCount(obj);
    NumArraySetInternalRep(obj, buf, info);
    // The innermost axis is a plain list without braces, so n axes give n - 1 pairs: two axes of
    // length 1 would print as "{5}".
    EXPECT_EQ(text(obj), std::string(n - 1, '{') + "5" + std::string(n - 1, '}'));
    Tcl_DecrRefCount(obj);
}

// An array value whose descriptor carries a type code the package does not
// know (a client may build one) is refused by every command that takes an
// array, in every array position, with one message and without a crash.
TEST_F(OmbrixTest, CommandsRefuseUnknownTypeCodes) {
    int dims[1] = {3};
    NumArrayInfo *info = CreateNumArrayInfo(1, dims, 7);
    // 64 bytes hold three elements even at the largest size, 16 bytes. They are zeroed so that a
    // command which did read them would find defined contents.
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(64);
    std::memset(buf->data, 0, 64);
    Tcl_Obj *bad = Tcl_NewObj();
    NumArraySetInternalRep(bad, buf, info);
    // The variable now holds the only reference, and the scripts reach the value as $bad.
    // Unsetting it at the end releases the value.
    ASSERT_NE(Tcl_SetVar2Ex(interp, "bad", nullptr, bad, TCL_LEAVE_ERR_MSG), nullptr);

    const std::vector<std::string> one = {
        "info", "dimensions", "shape", "create", "double", "complex", "abs", "sign", "real", "imag",
        "arg", "conj", "neg", "not", "sin", "cos", "tan", "exp", "log", "log10", "sqrt", "sinh",
        "cosh", "tanh", "asin", "acos", "atan", "asinh", "acosh", "atanh", "qreco", "eigv", "eig",
        "svd1", "svd", "schur", "sum", "axismin", "axismax", "mean", "std", "std1", "all", "any",
        "fft", "ifft", "adjoint", "transpose", "diag"};
    // Backslashes are escaped twice, once for C++ and once for Tcl: the script contains two, and
    // Tcl passes one to the command.
    const std::vector<std::string> two = {
        "+", ".+", "-", ".-", ".*", "./", ".\\\\", ".^", "binarymin", "binarymax", "%", ">", "<",
        ">=", "<=", "==", "!=", "&&", "||", "*", "\\\\", "/", "^", "**", "linreg"};
    const std::vector<std::string> assign = {
        "=", "+=", ".+=", "-=", ".-=", ".*=", "./=", ".\\\\=", ".^=", "fastadd", "fastcopy"};
    std::vector<std::string> scripts;
    for (const std::string &c : one) scripts.push_back("numarray " + c + " $bad");
    for (const std::string &c : two) {
        scripts.push_back("numarray " + c + " $bad {1 2 3}");
        scripts.push_back("numarray " + c + " {1 2 3} $bad");
    }
    for (const std::string &c : assign) {
        // These subcommands take a variable's name and may change what it holds, so v is set
        // afresh in every script and nothing carries over from the one before.
        scripts.push_back("set v $bad; numarray " + c + " v {1 2 3}");
        scripts.push_back("set v {1 2 3}; numarray " + c + " v $bad");
    }
    for (const char *s : {"numarray get $bad 0", "numarray reshape $bad 3", "numarray slice $bad {{0 0 1}}",
                          "numarray concat $bad {1 2 3} 0", "numarray concat {1 2 3} $bad 0",
                          "set v $bad; numarray set v 0 1",
                          "numarray bcexecute [binary format c4 {3 0 1 2}] {} $bad {1 2 3}",
                          "numarray bcexecute [binary format c4 {3 0 1 2}] {} {1 2 3} $bad"}) {
        scripts.push_back(s);
    }

    std::set<std::string> covered = {"constfill", "eye"};   // they take no array
    for (const std::string &s : scripts) {
        EXPECT_EQ(Tcl_Eval(interp, s.c_str()), TCL_ERROR) << s;
        EXPECT_EQ(result(), "Unknown data type in array") << s;
        // Skips the 9 characters of "numarray " and takes the next word as the subcommand.
        // Searching for the prefix also handles scripts that begin with "set v".
        std::istringstream words(s.substr(s.find("numarray ") + 9));
        std::string sub;
        words >> sub;
        // Turns the doubled backslash of the script text back into the single one of the
        // ensemble's own key.
        covered.insert(sub == "\\\\" ? "\\" : sub == ".\\\\" ? ".\\" : sub == ".\\\\=" ? ".\\=" : sub);
    }
    // Every subcommand of the ensemble is among them.
    ASSERT_EQ(Tcl_Eval(interp, "dict keys [namespace ensemble configure numarray -map]"), TCL_OK);
    // The keys belong to the interpreter's result, so no script may be evaluated while items is in
    // use.
    Tcl_Obj *keys = Tcl_GetObjResult(interp);
    int n;
    Tcl_Obj **items;
    ASSERT_EQ(Tcl_ListObjGetElements(interp, keys, &n, &items), TCL_OK);
    // The lists add up to 49 + 25 + 11, with 6 more from the separate scripts and 2 that take no
    // array. A new subcommand has to be added to one of these places and to this count.
    EXPECT_EQ(n, 93);
    for (int k = 0; k < n; k++) EXPECT_TRUE(covered.count(Tcl_GetString(items[k]))) << Tcl_GetString(items[k]);
    Tcl_UnsetVar(interp, "bad", 0);
    Tcl_UnsetVar(interp, "v", 0);
}

// The constructors do not report failure: a size that a descriptor's 32-bit
// sizes or Tcl's allocator cannot hold ends the process with a message that
// names it, never with a block smaller than the shape.
TEST(OmbrixDeathTest, ConstructorsRefuseSizesTheyCannotHold) {
    // In this style the child process runs the test program anew up to the death statement,
    // instead of continuing from a fork of the current state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The byte counts are chosen to wrap in 32 bits: 2^29 * 8 and 65536 * 16384 * 4 are both 2^32,
    // which would become 0. Two int arrays of 2^29 entries also need 2^32 bytes; the pattern
    // leaves the last digits open for what the descriptor adds. The messages are matched as
    // regular expressions.
    struct Case {
        const char *what;
        std::function<void()> make;
        const char *message;
    } cases[] = {
        {"vector of 2^29 doubles", [] { NumArrayNewVector(NumArray_Float64, 1 << 29); },
         "array of 4294967296 bytes: its size in bytes exceeds 2147483647"},
        {"65536 x 16384 ints", [] { NumArrayNewMatrix(NumArray_Int, 65536, 16384); },
         "array of 4294967296 bytes: its size in bytes exceeds 2147483647"},
        {"column-major 65536 x 65536 complex", [] { NumArrayNewMatrixColMaj(NumArray_Complex128, 65536, 65536); },
         "array of 68719476736 bytes: its size in bytes exceeds 2147483647"},
        {"2^29 dimensions", [] { CreateNumArrayInfo(1 << 29, nullptr, NumArray_Int); },
         "unable to alloc 42949673[0-9][0-9] bytes"},
        {"no dimension", [] { CreateNumArrayInfo(0, nullptr, NumArray_Int); },
         "array descriptor of 0 dimensions: at least 1 is needed"},
    };
    for (const Case &c : cases) {
        // The child loads the library itself. If that fails it aborts without the expected
        // message, so a failed load cannot pass for a refusal.
        EXPECT_DEATH(
            {
                Tcl_FindExecutable(nullptr);
                Tcl_Interp *i = Tcl_CreateInterp();
                if (Tcl_Eval(i, (std::string("load ") + OMBRIX_LIBRARY + " Ombrix").c_str()) != TCL_OK) std::abort();
                c.make();
            },
            c.message)
            << c.what;
    }
    // The largest legal ones are made.
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *i = Tcl_CreateInterp();
    ASSERT_EQ(Tcl_Eval(i, (std::string("load ") + OMBRIX_LIBRARY + " Ombrix").c_str()), TCL_OK);
    // The other two axes alone would span 2^36 bytes, but the 0 makes the array empty, so it must
    // be accepted with the bufsize of 1.
    int dims[3] = {0, 65536, 65536};
    NumArrayInfo *empty = CreateNumArrayInfo(3, dims, NumArray_Complex128);
    EXPECT_EQ(empty->bufsize, 1);
    DeleteNumArrayInfo(empty);
    // 16384 * 16383 * 8 is 2147352576, just under the limit of 2147483647. One more column would
    // give exactly 2^31, one byte too many.
    int big[2] = {16384, 16383};
    NumArrayInfo *legal = CreateNumArrayInfo(2, big, NumArray_Float64);
    EXPECT_EQ(legal->bufsize, 16384 * 16383 * 8);
    DeleteNumArrayInfo(legal);
    Tcl_DeleteInterp(i);
}
