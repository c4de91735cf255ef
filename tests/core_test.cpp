// Iterators, index helpers, slicing, conversion, copying, copy on write and
// scalar values, used the way a client extension uses them.
#include "ombrix_fixture.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Copies the first n ints so that a whole dims or pitches array can be compared in one EXPECT_EQ,
// length included. With n = 0 the result is an empty vector.
std::vector<int> vec(const int *p, int n) { return std::vector<int>(p, p + n); }

// A buffer of n doubles 0.0, 1.0, ... (or ints 0, 1, ...) held once by the
// test, and a descriptor laid over it by hand.
struct Block {
    // The block holds one reference of its own for its whole life. Pass a Block by reference: a
    // copy would carry the same pointer and its destructor would drop that reference a second
    // time.
    NumArraySharedBuffer *buf;
    int type;
    Block(int type_, int n) : type(type_) {
        buf = NumArrayNewSharedBuffer(n * NumArrayType_SizeOf(type_));
        // Pairs with the decrement in the destructor. Values made by viewObj take further
        // references, so releasing such a value leaves the storage in place for the rest of the
        // test.
        NumArraySharedBufferIncrRefcount(buf);
        for (int i = 0; i < n; i++) {
            // Element k holds the number k, so a value read back tells which element was reached:
            // byte offset 24 in a double block must read 3.0. Complex element k is k - k i, which
            // lets a lost or swapped imaginary part show up. At k = 0 the imaginary part is -0.0,
            // which still compares equal to 0.
            if (type == NumArray_Int) ints()[i] = i;
            else if (type == NumArray_Float64) doubles()[i] = i;
            else complexes()[i] = NumArray_Complex{(double) i, -(double) i};
        }
    }
    ~Block() { NumArraySharedBufferDecrRefcount(buf); }
    char *data() const { return static_cast<char *>(buf->data); }
    NaWideInt *ints() const { return reinterpret_cast<NaWideInt *>(buf->data); }
    double *doubles() const { return reinterpret_cast<double *>(buf->data); }
    NumArray_Complex *complexes() const { return reinterpret_cast<NumArray_Complex *>(buf->data); }
};

// A descriptor with the given dims, pitches (bytes) and offset.
NumArrayInfo *layout(int type, std::vector<int> dims, std::vector<int> pitches, int offset = 0) {
    // The caller owns the result and either releases it with DeleteNumArrayInfo or gives it to a
    // value through viewObj. The pitches set up here are overwritten below, one for each entry
    // passed in.
    NumArrayInfo *info = CreateNumArrayInfo((int) dims.size(), dims.data(), type);
    for (size_t k = 0; k < pitches.size(); k++) info->pitches[k] = pitches[k];
    info->offset = offset;
    // A layout made by hand makes no claim to be dense, even where its pitches happen to be those
    // of a dense array. Tests that need the flag set it themselves afterwards.
    info->canonical = 0;
    return info;
}

// The byte offsets (from the buffer start) that an element walk visits.
std::vector<int> elementWalk(NumArrayIterator &it, const char *data) {
    std::vector<int> seen;
    // Without this check an array with no elements would report its start address as if it had
    // been visited.
    if (NumArrayIteratorFinished(&it)) return seen;
    // Advance moves first and then returns the new position, so the first element has to be taken
    // by dereferencing before the loop starts.
    seen.push_back((int) ((char *) NumArrayIteratorDeRefPtr(&it) - data));
    while (char *p = (char *) NumArrayIteratorAdvance(&it)) seen.push_back((int) (p - data));
    return seen;
}

// The byte offsets of the row starts that a row walk visits.
std::vector<int> rowWalk(NumArrayIterator &it, const char *data) {
    std::vector<int> rows;
    // Unlike elementWalk there is no check for a finished iterator, so an array without elements
    // still yields one row start. The tables therefore expect rows {0} for those cases, together
    // with a row length of 0.
    char *p = (char *) NumArrayIteratorDeRefPtr(&it);
    do {
        rows.push_back((int) (p - data));
    } while ((p = (char *) NumArrayIteratorAdvanceRow(&it)) != nullptr);
    return rows;
}

// The level table in use plus the terminator, as flat triples.
std::vector<int> levels(const NumArrayIterator &it) {
    std::vector<int> out;
    // The bound is inclusive because the entry at index nLevels is the terminator, which the
    // tables expect to be 1, 0, 1. A dense 2x3 double array gives 3, 8, 3, then 2, 24, 2, then the
    // terminator.
    for (int j = 0; j <= it.nLevels; j++) {
        out.push_back(it.levels[j].counter);
        out.push_back(it.levels[j].pitch);
        out.push_back(it.levels[j].dim);
    }
    return out;
}

// An array value over a block's buffer with its own descriptor (a view).
Tcl_Obj *viewObj(const Block &b, NumArrayInfo *info) {
    Tcl_Obj *obj = Tcl_NewObj();
    // The descriptor belongs to the value from here on, so callers must not delete it. The buffer
    // gains a reference that goes away with the value.
    NumArraySetInternalRep(obj, b.buf, info);
    // The value is returned with one reference already taken, and the caller gives it back with
    // Tcl_DecrRefCount.
    Tcl_IncrRefCount(obj);
    return obj;
}

// Reads storage order from the start of the buffer and ignores any descriptor. That is how the
// tests tell where elements really lie, which the text form of a value can't show.
std::vector<double> rawDoubles(NumArraySharedBuffer *buf, int n) {
    const double *p = static_cast<const double *>(buf->data);
    return std::vector<double>(p, p + n);
}

// Reads n complex elements as 2 * n doubles, real part before imaginary part, so that the expected
// values can be written as a flat list.
std::vector<double> rawComplex(NumArraySharedBuffer *buf, int n) {
    const double *p = static_cast<const double *>(buf->data);
    return std::vector<double>(p, p + 2 * n);
}

// Runs f with standard output redirected and returns what it printed. The flush comes while the
// capture is still on, so text waiting in the stdio buffer ends up in the result.
std::string captureStdout(const std::function<void()> &f) {
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

} // namespace

// --- Iterators --------------------------------------------------------------

struct WalkCase {
    const char *name;
    int type;
    std::vector<int> dims, pitches;
    int offset;
    std::vector<int> levels;      // in-use levels then the terminator
    // The row pitch is in bytes, while the typed pitch is the same step counted in elements. A
    // complex row with a pitch of 32 bytes has a typed pitch of 2, and a reversed double row has
    // -8 and -1.
    int rowLength, rowPitch, rowPitchTyped;
    std::vector<int> rows;        // byte offsets of the row starts
    std::vector<int> elements;    // byte offsets in element-walk order
};

// Walks each layout by element, resets and walks again, then sets up a fresh iterator for the row
// walk. Both orders are compared as byte offsets from the buffer start, so the stored values play
// no part.
TEST_F(OmbrixTest, IteratorLevelsRowsAndElementOrder) {
    const int D = NumArray_Float64;
    // Levels are listed from the innermost axis outwards and axes of length 1 are left out: dims
    // {2, 1, 3} with pitches {24, 24, 8} give 3, 8, 3 and 2, 24, 2. An array with a single element
    // keeps one level 1, 0, 1, and an array without elements gets 0, 0, 0 whatever its other dims
    // are.
    const WalkCase cases[] = {
        {"dense 2x3", D, {2, 3}, {24, 8}, 0, {3, 8, 3, 2, 24, 2, 1, 0, 1}, 3, 8, 1,
         {0, 24}, {0, 8, 16, 24, 32, 40}},
        {"3x1", D, {3, 1}, {8, 8}, 0, {3, 8, 3, 1, 0, 1}, 3, 8, 1, {0}, {0, 8, 16}},
        {"1x4", D, {1, 4}, {32, 8}, 0, {4, 8, 4, 1, 0, 1}, 4, 8, 1, {0}, {0, 8, 16, 24}},
        {"{1}", D, {1}, {8}, 8, {1, 0, 1, 1, 0, 1}, 1, 0, 0, {8}, {8}},
        {"{1,1}", D, {1, 1}, {8, 8}, 0, {1, 0, 1, 1, 0, 1}, 1, 0, 0, {0}, {0}},
        {"{1,1,1}", D, {1, 1, 1}, {8, 8, 8}, 16, {1, 0, 1, 1, 0, 1}, 1, 0, 0, {16}, {16}},
        {"{0}", D, {0}, {8}, 0, {0, 0, 0, 1, 0, 1}, 0, 0, 0, {0}, {}},
        {"{2,0}", D, {2, 0}, {0, 8}, 0, {0, 0, 0, 1, 0, 1}, 0, 0, 0, {0}, {}},
        {"{0,3}", D, {0, 3}, {24, 8}, 0, {0, 0, 0, 1, 0, 1}, 0, 0, 0, {0}, {}},
        {"transposed 2x3", D, {3, 2}, {8, 24}, 0, {2, 24, 2, 3, 8, 3, 1, 0, 1}, 2, 24, 3,
         {0, 8, 16}, {0, 24, 8, 32, 16, 40}},
        {"reversed 5", D, {5}, {-8}, 32, {5, -8, 5, 1, 0, 1}, 5, -8, -1, {32},
         {32, 24, 16, 8, 0}},
        {"2x2x2", D, {2, 2, 2}, {32, 16, 8}, 0,
         {2, 8, 2, 2, 16, 2, 2, 32, 2, 1, 0, 1}, 2, 8, 1, {0, 16, 32, 48},
         {0, 8, 16, 24, 32, 40, 48, 56}},
        {"2x1x3 rows skip the 1", D, {2, 1, 3}, {24, 24, 8}, 0,
         {3, 8, 3, 2, 24, 2, 1, 0, 1}, 3, 8, 1, {0, 24}, {0, 8, 16, 24, 32, 40}},
        {"3x4 column slice with reversed rows", D, {3, 2}, {-32, 16}, 64,
         {2, 16, 2, 3, -32, 3, 1, 0, 1}, 2, 16, 2, {64, 32, 0}, {64, 80, 32, 48, 0, 16}},
        {"int 2x3", NumArray_Int, {2, 3}, {12, 4}, 0, {3, 4, 3, 2, 12, 2, 1, 0, 1}, 3, 4, 1,
         {0, 12}, {0, 4, 8, 12, 16, 20}},
        {"complex 3 with pitch 32", NumArray_Complex128, {3}, {32}, 0, {3, 32, 3, 1, 0, 1},
         3, 32, 2, {0}, {0, 32, 64}},
    };
    // One block serves all the element types because the walks just compute addresses in it. Its
    // 128 bytes cover the farthest case, the column slice, whose element at offset 80 ends at byte
    // 88.
    Block b(NumArray_Complex128, 8);
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.name);
        NumArrayInfo *info = layout(c.type, c.dims, c.pitches, c.offset);
        NumArrayIterator it;
        NumArrayIteratorInit(info, b.buf, &it);
        // The table is compared before the walk, because advancing counts the level counters down.
        EXPECT_EQ(levels(it), c.levels);
        EXPECT_EQ(NumArrayIteratorFinished(&it), c.elements.empty() ? 1 : 0);
        EXPECT_EQ(NumArrayIteratorRowLength(&it), c.rowLength);
        EXPECT_EQ(NumArrayIteratorRowPitch(&it), c.rowPitch);
        EXPECT_EQ(NumArrayIteratorRowPitchTyped(&it), c.rowPitchTyped);
        // The base pointer already includes the descriptor's offset, so a reversed array starts at
        // its last element in memory: 32 for the five doubles with pitch -8.
        EXPECT_EQ(it.base - b.data(), c.offset);
        EXPECT_EQ(elementWalk(it, b.data()), c.elements);
        EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
        EXPECT_EQ(NumArrayIteratorAdvance(&it), nullptr) << "advancing a finished walk";

        // Reset restarts the element walk, except without elements.
        void *r = NumArrayIteratorReset(&it);
        if (c.elements.empty()) {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
        } else {
            EXPECT_EQ((char *) r - b.data(), c.offset);
            // The second walk must repeat the first one exactly, which shows that Reset restores
            // the level counters as well as the current pointer.
            EXPECT_EQ(elementWalk(it, b.data()), c.elements);
        }
        NumArrayIteratorFree(&it);

        // The element walk has used up the iterator, so the row walk gets a new one over the same
        // descriptor. Each set-up is matched by its own Free.
        NumArrayIteratorInit(info, b.buf, &it);
        EXPECT_EQ(rowWalk(it, b.data()), c.rows);
        // Running out of rows must leave the same finished state as running out of elements, and a
        // further row advance must keep returning null.
        EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
        EXPECT_EQ(NumArrayIteratorAdvanceRow(&it), nullptr);
        // The terminator is never counted down.
        EXPECT_EQ(it.levels[it.nLevels].counter, 1);
        NumArrayIteratorFree(&it);
        DeleteNumArrayInfo(info);
    }
}

TEST_F(OmbrixTest, RowWalkCoversEveryElementOfStridedViews) {
    // Rows times row length reach every element exactly once, in row-major order.
    Block b(NumArray_Float64, 60);
    // The outer and inner axes run backwards, so the walk starts at byte 344, which is element 43.
    // Each row uses 4 of 5 doubles and each plane spans 20, so neither rows nor planes join up in
    // memory. The indices touched lie between 0 and 48, inside the block of 60.
    NumArrayInfo *info = layout(NumArray_Float64, {3, 2, 4}, {-160, 40, -8}, 2 * 160 + 3 * 8);
    NumArrayIterator it, el;
    NumArrayIteratorInit(info, b.buf, &it);
    // Each walk consumes its iterator, so the two orders are gathered from separate iterators over
    // the same view.
    NumArrayIteratorInit(info, b.buf, &el);
    std::vector<int> byRow;
    const int n = NumArrayIteratorRowLength(&it);
    // The typed pitch is needed here because the loop steps a double pointer. It is -1 for this
    // view, so the first row reads elements 43, 42, 41 and 40.
    const int p = NumArrayIteratorRowPitchTyped(&it);
    do {
        const double *row = (const double *) it.cur;
        for (int i = 0; i < n; i++) byRow.push_back((int) row[i * p]);
    } while (NumArrayIteratorAdvanceRow(&it));
    std::vector<int> byElement;
    // A byte offset divided by the 8 bytes of a double gives the element index, which is also the
    // value stored there. That makes this list comparable with byRow.
    for (int off : elementWalk(el, b.data())) byElement.push_back(off / 8);
    std::vector<int> want;
    // Spells out the index each (i, j, k) must reach. The first row is 43 to 40, the next one (j =
    // 1) is 48 to 45, and the last element, (2, 1, 3), is element 5.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 2; j++)
            for (int k = 0; k < 4; k++) want.push_back((2 - i) * 20 + j * 5 + (3 - k));
    EXPECT_EQ(byRow, want);
    EXPECT_EQ(byElement, want);
    NumArrayIteratorFree(&it);
    NumArrayIteratorFree(&el);
    DeleteNumArrayInfo(info);
}

TEST_F(OmbrixTest, ColumnMajorIteratorVisitsAxisZeroFastest) {
    Block b(NumArray_Float64, 6);
    NumArrayInfo *rowMajor = layout(NumArray_Float64, {2, 3}, {24, 8});
    NumArrayIterator it;
    // The levels are built with axis 0 innermost, so over this row-major layout a step goes down a
    // column by 24 bytes before moving 8 bytes to the next column.
    NumArrayIteratorInitColMaj(rowMajor, b.buf, &it);
    // (0,0), (1,0), (0,1), (1,1), (0,2), (1,2)
    EXPECT_EQ(elementWalk(it, b.data()), (std::vector<int>{0, 24, 8, 32, 16, 40}));
    NumArrayIteratorFree(&it);

    // Over column-major storage it walks memory in order.
    NumArrayInfo *colMajor = CreateNumArrayInfoColMaj(2, rowMajor->dims, NumArray_Float64);
    NumArrayIteratorInitColMaj(colMajor, b.buf, &it);
    EXPECT_EQ(elementWalk(it, b.data()), (std::vector<int>{0, 8, 16, 24, 32, 40}));
    NumArrayIteratorFree(&it);
    NumArrayIteratorInitColMaj(colMajor, b.buf, &it);
    // In this order a row of the walk is a column of the matrix: two doubles each, with three
    // starts 16 bytes apart.
    EXPECT_EQ(rowWalk(it, b.data()), (std::vector<int>{0, 16, 32}));
    NumArrayIteratorFree(&it);

    NumArrayInfo *empty = layout(NumArray_Float64, {2, 0}, {0, 8});
    // An array without elements must come out finished with row length 0 from this set-up too.
    NumArrayIteratorInitColMaj(empty, b.buf, &it);
    EXPECT_EQ(NumArrayIteratorFinished(&it), 1);
    EXPECT_EQ(NumArrayIteratorRowLength(&it), 0);
    NumArrayIteratorFree(&it);
    DeleteNumArrayInfo(empty);
    DeleteNumArrayInfo(colMajor);
    DeleteNumArrayInfo(rowMajor);
}

TEST_F(OmbrixTest, IteratorDereferencesEachType) {
    // The text decides the element type: whole numbers give the integer type, a decimal point
    // gives double and an imaginary part gives complex. The three values are released at the end
    // of the test.
    Tcl_Obj *ints = array("-3 7");
    Tcl_Obj *dbls = array("2.5 -0.125");
    Tcl_Obj *cplx = array("1.5+2.5i");
    NumArrayIterator it;

    ASSERT_EQ(NumArrayIteratorInitObj(interp, ints, &it), 0);
    EXPECT_EQ(NumArrayIteratorDeRefInt(&it), -3);
    NumArrayIteratorAdvance(&it);
    // DeRefValue copies the element into a tagged value, so the type must be looked at before
    // choosing which member of the union to read.
    NumArrayValue v = NumArrayIteratorDeRefValue(&it);
    EXPECT_EQ(v.type, NumArray_Int);
    EXPECT_EQ(v.value.Int, 7);
    NumArrayIteratorFree(&it);

    // A null interpreter is allowed here; it just means there is nowhere to leave an error
    // message.
    ASSERT_EQ(NumArrayIteratorInitObj(nullptr, dbls, &it), 0);
    // Exact comparison is sound because 2.5 and -0.125, like the complex parts below, have exact
    // binary representations.
    EXPECT_EQ(NumArrayIteratorDeRefDouble(&it), 2.5);
    NumArrayIteratorAdvance(&it);
    v = NumArrayIteratorDeRefValue(&it);
    EXPECT_EQ(v.type, NumArray_Float64);
    EXPECT_EQ(v.value.Double, -0.125);
    NumArrayIteratorFree(&it);

    ASSERT_EQ(NumArrayIteratorInitObj(interp, cplx, &it), 0);
    NumArray_Complex c = NumArrayIteratorDeRefComplex(&it);
    EXPECT_EQ(c.re, 1.5);
    EXPECT_EQ(c.im, 2.5);
    v = NumArrayIteratorDeRefValue(&it);
    EXPECT_EQ(v.type, NumArray_Complex128);
    EXPECT_EQ(v.value.Complex.im, 2.5);

    // Puts in a type number that no element type uses, to reach the fallback. That path prints its
    // message to standard output without a line end and returns a value whose type is -1 instead
    // of reporting failure through a return code.
    it.type = 7;
    std::string out = captureStdout([&] { v = NumArrayIteratorDeRefValue(&it); });
    EXPECT_EQ(out, "Unknown data type in array 7");
    EXPECT_EQ(v.type, -1);
    NumArrayIteratorFree(&it);

    Tcl_DecrRefCount(ints);
    Tcl_DecrRefCount(dbls);
    Tcl_DecrRefCount(cplx);
}

TEST_F(OmbrixTest, ObjInitialisersPassOnTheConversionMessage) {
    // The expected message is taken from a direct Tcl conversion of the same text, so the test
    // checks that the message is passed on unchanged and does not depend on its wording.
    Tcl_Obj *probe = Tcl_NewStringObj("{1 2} 3", -1);
    Tcl_IncrRefCount(probe);
    ASSERT_EQ(Tcl_ConvertToType(interp, probe, &NumArrayTclType), TCL_ERROR);
    const std::string want = result();
    Tcl_DecrRefCount(probe);
    ASSERT_FALSE(want.empty());

    Tcl_Obj *bad = Tcl_NewStringObj("{1 2} 3", -1);
    Tcl_IncrRefCount(bad);
    NumArrayIterator it;
    // Clears the earlier message. Otherwise the text left by the probe would satisfy the
    // comparison even if the call reported nothing.
    Tcl_ResetResult(interp);
    EXPECT_EQ(NumArrayIteratorInitObj(interp, bad, &it), 1);
    EXPECT_EQ(result(), want);
    NumArrayIteratorFree(&it);  // a failed set-up is safe to release
    // The same failure must be signalled by the return code alone when there is no interpreter to
    // hold a message.
    EXPECT_EQ(NumArrayIteratorInitObj(nullptr, bad, &it), 1);
    NumArrayIteratorFree(&it);

    NumArrayIndex ind;
    Tcl_ResetResult(interp);
    // The index helper has to fail in the same way as the iterator, but has no matching release
    // call.
    EXPECT_EQ(NumArrayIndexInitObj(interp, bad, &ind), 1);
    EXPECT_EQ(result(), want);
    EXPECT_EQ(NumArrayIndexInitObj(nullptr, bad, &ind), 1);
    Tcl_DecrRefCount(bad);
}

TEST_F(OmbrixTest, IndexAddressesUpToThreeDimensions) {
    Block b(NumArray_Float64, 24);
    NumArrayInfo *m = layout(NumArray_Float64, {2, 3}, {24, 8});
    NumArrayIndex ind;
    NumArrayIndexInit(m, b.buf, &ind);
    // Element (1, 2) lies at 1 * 24 + 2 * 8 = 40 bytes from the start.
    EXPECT_EQ((char *) NumArrayIndex2DGetPtr(&ind, 1, 2) - b.data(), 40);
    // Pitches beyond the last axis are set to zero, so an index on a missing axis would add
    // nothing to the address. The same holds for the second axis of the vector below.
    EXPECT_EQ(ind.pitches[2], 0);

    NumArrayInfo *r = layout(NumArray_Float64, {5}, {-8}, 32);
    NumArrayIndexInit(r, b.buf, &ind);
    // The base is at byte 32 and the pitch is -8, so index 1 lands on byte 24, which holds 3.0.
    EXPECT_EQ(*(double *) NumArrayIndex1DGetPtr(&ind, 1), 3.0);
    EXPECT_EQ(ind.pitches[1], 0);

    NumArrayInfo *c = layout(NumArray_Float64, {2, 3, 4}, {96, 32, 8}, 0);
    NumArrayIndexInit(c, b.buf, &ind);
    // The offset is 1 * 96 + 2 * 32 + 3 * 8 = 184 bytes, or element 23, the last one in the block.
    EXPECT_EQ(*(double *) NumArrayIndex3DGetPtr(&ind, 1, 2, 3), 23.0);

    Tcl_Obj *obj = array("{1 2 3} {4 5 6}");
    ASSERT_EQ(NumArrayIndexInitObj(interp, obj, &ind), 0);
    // The index points into the value's buffer, so the value is released after the last access
    // through it.
    EXPECT_EQ(*(NaWideInt *) NumArrayIndex2DGetPtr(&ind, 1, 0), 4);
    Tcl_DecrRefCount(obj);
    DeleteNumArrayInfo(m);
    DeleteNumArrayInfo(r);
    DeleteNumArrayInfo(c);
}

// --- Slicing ----------------------------------------------------------------

struct SliceCase {
    const char *slice;
    const char *error;            // null: success
    // The defaults let a failing case be written as just the slice and its message.
    std::vector<int> dims = {}, pitches = {};
    int offset = 0;
    const char *text = "";        // the view's elements
};

namespace {

// Applies each slice to the same descriptor. A failing slice must leave the output pointer alone,
// with or without an interpreter; a successful one is checked by its layout and then by the text
// of a view built on it.
void checkSlices(Tcl_Interp *interp, const Block &b, NumArrayInfo *info,
                 std::initializer_list<SliceCase> cases) {
    for (const SliceCase &c : cases) {
        SCOPED_TRACE(c.slice);
        Tcl_Obj *sl = Tcl_NewStringObj(c.slice, -1);
        Tcl_IncrRefCount(sl);
        static NumArrayInfo dummy;
        // An address the slice function could not produce itself, so that any write to the output
        // pointer on failure is noticed. A null start value would not tell an untouched pointer
        // from one cleared on error.
        NumArrayInfo *sentinel = &dummy;
        NumArrayInfo *out = sentinel;
        Tcl_ResetResult(interp);
        int rc = NumArrayInfoSlice(interp, info, sl, &out);
        if (c.error) {
            EXPECT_EQ(rc, 1);
            EXPECT_STREQ(Tcl_GetStringResult(interp), c.error);
            EXPECT_EQ(out, sentinel);
            EXPECT_EQ(NumArrayInfoSlice(nullptr, info, sl, &out), 1);
            EXPECT_EQ(out, sentinel);
        } else {
            // Must be an assertion and not an expectation: after a failure out is still the
            // sentinel, and the checks below would describe and then hand over a descriptor that
            // is no slice. It leaves this helper but not the calling test.
            ASSERT_EQ(rc, 0) << Tcl_GetStringResult(interp);
            EXPECT_EQ(vec(out->dims, out->nDim), c.dims);
            EXPECT_EQ(vec(out->pitches, out->nDim), c.pitches);
            EXPECT_EQ(out->offset, c.offset);
            EXPECT_EQ(out->type, info->type);
            // A slice without elements comes back as a new dense descriptor with dims {0}, offset
            // 0, the canonical flag set and a buffer size of 1. Other slices are marked
            // non-canonical and carry over the buffer size of the original.
            bool empty = c.dims == std::vector<int>{0};
            EXPECT_EQ(out->canonical, empty ? 1 : 0);
            EXPECT_EQ(out->bufsize, empty ? 1 : info->bufsize);
            // Hands the new descriptor to a value, so releasing the value also disposes of it. The
            // text is produced by reading the block through the slice, which checks the offset and
            // pitches together.
            Tcl_Obj *v = viewObj(b, out);
            EXPECT_STREQ(Tcl_GetString(v), c.text);
            Tcl_DecrRefCount(v);
        }
        Tcl_DecrRefCount(sl);
    }
}

} // namespace

TEST_F(OmbrixTest, SliceOfFiveVector) {
    Block b(NumArray_Float64, 5);
    // The temporary vector lives until the end of the full expression, so its data pointer is
    // valid for the duration of the call.
    NumArrayInfo *info = CreateNumArrayInfo(1, std::vector<int>{5}.data(), NumArray_Float64);
    // Both ends are included and negative ends count from the back. A negative step starts from
    // the stop index: {1 4 -2} begins at element 4 (byte 32), has (4 - 1) / 2 + 1 = 2 elements and
    // reads 4.0 2.0. Bounds are checked before anything else, so {9 9 0} complains about the
    // start; a stop below the start is then empty before the zero step is looked at, so {3 1 0}
    // succeeds.
    checkSlices(interp, b, info, {
        {"{0 4 2}", nullptr, {3}, {16}, 0, "0.0 2.0 4.0"},
        {"{1 4 2}", nullptr, {2}, {16}, 8, "1.0 3.0"},
        {"{0 4 -2}", nullptr, {3}, {-16}, 32, "4.0 2.0 0.0"},
        {"{1 4 -2}", nullptr, {2}, {-16}, 32, "4.0 2.0"},
        {"{0 -1 -1}", nullptr, {5}, {-8}, 32, "4.0 3.0 2.0 1.0 0.0"},
        {"{-1 -1 1}", nullptr, {1}, {8}, 32, "4.0"},
        {"{1 3 5}", nullptr, {1}, {40}, 8, "1.0"},
        {"{-4 -2 1}", nullptr, {3}, {8}, 8, "1.0 2.0 3.0"},
        {"{3 1 1}", nullptr, {0}, {8}, 0, ""},
        {"{3 1 0}", nullptr, {0}, {8}, 0, ""},
        {"{0 5 1}", "Stop index out of bounds"},
        {"{-6 0 1}", "Start index out of bounds"},
        {"{5 0 1}", "Start index out of bounds"},
        {"{0 -6 1}", "Stop index out of bounds"},
        {"{9 9 0}", "Start index out of bounds"},
        {"{0 4 0}", "Zero increment in slice"},
        {"{0 4}", "Slice list must contain 3 indices (start, stop, increment)"},
        {"{0 1 2 3}", "Slice list must contain 3 indices (start, stop, increment)"},
        {"{a 4 1}", "expected integer but got \"a\""},
        {"{0 x 1}", "expected integer but got \"x\""},
        {"{0 4 y}", "expected integer but got \"y\""},
        {"{0 {4} \"}", "unmatched open quote in list"},
        {"{", "unmatched open brace in list"},
        {"{0 4 1} {0 4 1}", "Dimension mismatch"},
        {"", "Dimension mismatch"},
    });
    // The input descriptor is never changed.
    EXPECT_EQ(info->nDim, 1);
    // Several calls above failed and others built new descriptors, so these checks cover both
    // outcomes.
    EXPECT_EQ(info->dims[0], 5);
    EXPECT_EQ(info->pitches[0], 8);
    EXPECT_EQ(info->offset, 0);
    EXPECT_EQ(info->canonical, 1);
    DeleteNumArrayInfo(info);
}

TEST_F(OmbrixTest, SliceOfThreeByFourArray) {
    Block b(NumArray_Float64, 12);
    NumArrayInfo *info = CreateNumArrayInfo(2, std::vector<int>{3, 4}.data(), NumArray_Float64);
    // Element (r, c) holds 4r + c. Axes cut down to one element disappear: {0 2 1} {1 1 1} leaves
    // dims {3} with pitch 32 and offset 8. For {0 -1 -2} {0 3 3} the rows are 2 and 0 and the
    // columns 0 and 3, so offset 64 and pitches -64 and 24 read 8, 11, 0, 3. Once an axis is empty
    // the later triples are not checked, so {2 0 1} {9 9 9} succeeds.
    checkSlices(interp, b, info, {
        {"{0 2 1} {1 1 1}", nullptr, {3}, {32}, 8, "1.0 5.0 9.0"},
        {"{1 1 1} {2 2 1}", nullptr, {1}, {8}, 48, "6.0"},
        {"{1 1 1} {0 3 1}", nullptr, {4}, {8}, 32, "4.0 5.0 6.0 7.0"},
        {"{0 -1 -2} {3 0 1}", nullptr, {0}, {8}, 0, ""},
        {"{0 -1 -2} {0 3 3}", nullptr, {2, 2}, {-64, 24}, 64, "{8.0 11.0} {0.0 3.0}"},
        {"{2 0 1} {9 9 9}", nullptr, {0}, {8}, 0, ""},
        {"{2 0 1} {0 1}", nullptr, {0}, {8}, 0, ""},
        {"{0 2 1} {3 1 1}", nullptr, {0}, {8}, 0, ""},
        {"{0 2 1}", "Dimension mismatch"},
        {"{0 2 1} {0 3 1} {0 0 1}", "Dimension mismatch"},
        // per axis: triple size, integers, start, stop, then the step
        {"{0 2 0} {0 3}", "Zero increment in slice"},
        {"{0 2 1} {0 3}", "Slice list must contain 3 indices (start, stop, increment)"},
        {"{0 3 0} {0 3 1}", "Stop index out of bounds"},
        {"{0 2 1} {4 3 0}", "Start index out of bounds"},
        {"{0 2 1} {0 4 0}", "Stop index out of bounds"},
        {"{0 2 1} {0 3 0}", "Zero increment in slice"},
        {"{0 2 1} {q 3 0}", "expected integer but got \"q\""},
    });
    DeleteNumArrayInfo(info);
}

TEST_F(OmbrixTest, SliceOneAxisRestrictsInPlace) {
    const int dims[] = {3, 4};
    NumArrayInfo *info = CreateNumArrayInfo(2, dims, NumArray_Float64);

    // The axis message ends with a full stop here, while the one from NumArrayInfoSlice does not,
    // so the two can't share an expected string.
    struct Bad { int axis, start, stop, step; const char *error; };
    const Bad bad[] = {
        {2, 0, 0, 1, "Dimension mismatch."},
        {-1, 0, 0, 1, "Dimension mismatch."},
        {0, 3, 0, 1, "Start index out of bounds"},
        {1, 0, 4, 1, "Stop index out of bounds"},
        {1, 0, 3, 0, "Zero increment in slice"},
    };
    for (const Bad &c : bad) {
        SCOPED_TRACE(c.error);
        Tcl_ResetResult(interp);
        EXPECT_EQ(NumArrayInfoSlice1Axis(interp, info, c.axis, c.start, c.stop, c.step), 1);
        EXPECT_STREQ(Tcl_GetStringResult(interp), c.error);
        // Repeats the failure without an interpreter. The checks below follow both calls, because
        // this function edits the descriptor itself and must finish its checks before it changes
        // anything.
        EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, info, c.axis, c.start, c.stop, c.step), 1);
        EXPECT_EQ(vec(info->dims, info->nDim), (std::vector<int>{3, 4}));
        EXPECT_EQ(vec(info->pitches, info->nDim), (std::vector<int>{32, 8}));
        EXPECT_EQ(info->offset, 0);
    }

    // The call changes its argument in place, so each successful case works on a duplicate and
    // info keeps the full 3x4 layout.
    NumArrayInfo *rows = DupNumArrayInfo(info);
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, rows, 0, 0, 1, 1), 0);
    EXPECT_EQ(vec(rows->dims, rows->nDim), (std::vector<int>{2, 4}));
    EXPECT_EQ(rows->offset, 0);
    EXPECT_EQ(rows->canonical, 1);

    // Lengths of 1 stay; negative ends count from the end; a negative step reverses.
    NumArrayInfo *cols = DupNumArrayInfo(info);
    // Both ends are -1, meaning column 3, so the offset becomes 3 * 8 = 24. The axis stays with
    // length 1, where NumArrayInfoSlice would have dropped it.
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, cols, 1, -1, -1, 1), 0);
    EXPECT_EQ(vec(cols->dims, cols->nDim), (std::vector<int>{3, 1}));
    EXPECT_EQ(cols->offset, 24);
    NumArrayInfo *rev = DupNumArrayInfo(info);
    // With step -2 the walk starts at the stop index, column 3, and takes columns 3 and 1. That
    // gives offset 24, length 2 and pitch -16.
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, rev, 1, 0, 3, -2), 0);
    EXPECT_EQ(vec(rev->dims, rev->nDim), (std::vector<int>{3, 2}));
    EXPECT_EQ(vec(rev->pitches, rev->nDim), (std::vector<int>{32, -16}));
    EXPECT_EQ(rev->offset, 24);

    // stop below start is empty, even with a zero step
    NumArrayInfo *empty = DupNumArrayInfo(info);
    EXPECT_EQ(NumArrayInfoSlice1Axis(nullptr, empty, 1, 2, 1, 0), 0);
    // An empty result does not keep the other axis: the descriptor shrinks from two dimensions to
    // a single one of length 0.
    EXPECT_EQ(empty->nDim, 1);
    EXPECT_EQ(empty->dims[0], 0);

    for (NumArrayInfo *i : {info, rows, cols, rev, empty}) DeleteNumArrayInfo(i);
}

TEST_F(OmbrixTest, StripSingletonDimensionsKeepsOrderAndLastPitch) {
    // If all axes have length 1 one of them has to stay, and it takes the last pitch, even a
    // negative one: {8, 8, -24} leaves {-24}. An axis of length 0 is not a singleton and is kept.
    struct Case { std::vector<int> dims, pitches, wantDims, wantPitches; };
    const Case cases[] = {
        {{1, 3, 1}, {96, 32, 8}, {3}, {32}},
        {{2, 1, 3}, {24, 24, 8}, {2, 3}, {24, 8}},
        {{1, 1}, {16, 8}, {1}, {8}},
        {{1, 1, 1}, {8, 8, -24}, {1}, {-24}},
        {{4}, {8}, {4}, {8}},
        {{0, 1}, {8, 8}, {0}, {8}},
    };
    for (const Case &c : cases) {
        NumArrayInfo *info = layout(NumArray_Float64, c.dims, c.pitches, 40);
        // Undoes the flag that layout clears, so that the check below can tell that stripping
        // leaves it alone, as it does the offset.
        info->canonical = 1;
        NumArrayStripSingletonDimensions(info);
        EXPECT_EQ(vec(info->dims, info->nDim), c.wantDims);
        EXPECT_EQ(vec(info->pitches, info->nDim), c.wantPitches);
        EXPECT_EQ(info->offset, 40);
        EXPECT_EQ(info->canonical, 1);
        DeleteNumArrayInfo(info);
    }
}

// --- Access and conversion --------------------------------------------------

TEST_F(OmbrixTest, AccessorsConvertOrFailWithTheConversionMessage) {
    Tcl_Obj *obj = Tcl_NewStringObj("4 5 6", -1);
    Tcl_IncrRefCount(obj);
    NumArrayInfo *info = NumArrayGetInfoFromObj(interp, obj);
    ASSERT_NE(info, nullptr);
    // The first access converts the string object in place, so the later accessors find the
    // internal form and don't need to parse again.
    EXPECT_EQ(obj->typePtr, OmbrixNumArrayObjType);
    NumArraySharedBuffer *buf = NumArrayGetSharedBufferFromObj(nullptr, obj);
    ASSERT_NE(buf, nullptr);
    // The converted value is the one holder of its buffer; fetching the pointer adds no reference.
    EXPECT_EQ(buf->refcount, 1);
    EXPECT_EQ(*(NaWideInt *) NumArrayGetPtrFromObj(interp, obj), 4);
    Tcl_DecrRefCount(obj);

    // A view's first element lies at its offset.
    Block b(NumArray_Float64, 5);
    Tcl_Obj *v = viewObj(b, layout(NumArray_Float64, {2}, {-8}, 24));
    EXPECT_EQ(*(double *) NumArrayGetPtrFromObj(interp, v), 3.0);
    Tcl_DecrRefCount(v);

    Tcl_Obj *bad = Tcl_NewStringObj("{1 2} 3", -1);
    Tcl_IncrRefCount(bad);
    Tcl_ResetResult(interp);
    EXPECT_EQ(NumArrayGetInfoFromObj(interp, bad), nullptr);
    // Kept as the reference text, so that the scalar accessor further down can be shown to fail
    // with the same conversion message.
    std::string msg = result();
    EXPECT_FALSE(msg.empty());
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(interp, bad), nullptr);
    EXPECT_EQ(NumArrayGetPtrFromObj(nullptr, bad), nullptr);
    NumArrayValue val;
    Tcl_ResetResult(interp);
    EXPECT_EQ(NumArrayGetScalarValueFromObj(interp, bad, &val), 1);
    EXPECT_EQ(result(), msg);
    Tcl_Obj *out = nullptr;
    EXPECT_EQ(NumArrayConvertToType(interp, bad, NumArray_Complex128, &out), 1);
    // A failed conversion must not write the output pointer, so the null it was given is still
    // there.
    EXPECT_EQ(out, nullptr);
    Tcl_DecrRefCount(bad);
}

TEST_F(OmbrixTest, ConvertToTypeWidensIntoDenseRowMajor) {
    Tcl_Obj *ints = array("1 2");
    Tcl_Obj *out = nullptr;
    ASSERT_EQ(NumArrayConvertToType(interp, ints, NumArray_Float64, &out), 0);
    ASSERT_NE(out, nullptr);
    // The new value is returned without a reference. A caller that keeps it must take one; the
    // pair of calls further down takes and drops one just to free it.
    EXPECT_EQ(out->refCount, 0);
    // There is no string form yet. Asking for the text below generates it from the elements.
    EXPECT_EQ(out->bytes, nullptr);
    NumArrayInfo *oi = NumArrayGetInfoFromObj(interp, out);
    EXPECT_EQ(oi->type, NumArray_Float64);
    EXPECT_EQ(oi->canonical, 1);
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(interp, out)->refcount, 1);
    EXPECT_EQ(rawDoubles(NumArrayGetSharedBufferFromObj(interp, out), 2),
              (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(text(out), "1.0 2.0");
    // Conversion builds a second value and leaves the source with its own type.
    EXPECT_EQ(NumArrayGetInfoFromObj(interp, ints)->type, NumArray_Int);
    Tcl_IncrRefCount(out);
    Tcl_DecrRefCount(out);

    // Same type: success, nothing written.
    Tcl_Obj *sentinel = Tcl_NewObj();
    // Shows that a request for the type the array already has succeeds without setting out. A
    // caller must then go on using the source value and can't rely on out after a return of 0.
    out = sentinel;
    EXPECT_EQ(NumArrayConvertToType(interp, ints, NumArray_Int, &out), 0);
    EXPECT_EQ(out, sentinel);

    Tcl_Obj *dbls = array("1.5 2.5");
    Tcl_ResetResult(interp);
    EXPECT_EQ(NumArrayConvertToType(interp, dbls, NumArray_Int, &out), 1);
    EXPECT_EQ(result(), "Cannot downcast numeric array to requested type");
    EXPECT_EQ(out, sentinel);
    Tcl_ResetResult(interp);
    // An unknown target type is reported twice, through the interpreter result and on standard
    // output, hence the capture around the call.
    std::string printed = captureStdout([&] {
        EXPECT_EQ(NumArrayConvertToType(interp, dbls, 3, &out), 1);
    });
    EXPECT_EQ(result(), "Unknown data type conversion");
    // A return of 0 from rfind with start 0 means that the text begins with this message; whatever
    // is printed after it is left open.
    EXPECT_EQ(printed.rfind("Error: unknown data type 3", 0), 0u) << printed;
    EXPECT_EQ(out, sentinel);
    // The sentinel was created without a reference, so one is taken and dropped to free it.
    Tcl_IncrRefCount(sentinel);
    Tcl_DecrRefCount(sentinel);

    // A reversed view becomes a dense complex array in the view's order.
    Block b(NumArray_Float64, 4);
    // Starts at byte 24 and steps back by 8, so the view reads 3, 2, 1, 0. The converted buffer
    // must hold them in that order, each followed by a zero imaginary part.
    Tcl_Obj *rev = viewObj(b, layout(NumArray_Float64, {4}, {-8}, 24));
    ASSERT_EQ(NumArrayConvertToType(nullptr, rev, NumArray_Complex128, &out), 0);
    Tcl_IncrRefCount(out);
    EXPECT_EQ(rawComplex(NumArrayGetSharedBufferFromObj(interp, out), 4),
              (std::vector<double>{3, 0, 2, 0, 1, 0, 0, 0}));
    Tcl_DecrRefCount(out);

    // A transposed int view becomes dense double in transposed order.
    Block bi(NumArray_Int, 6);
    // The block is 0 to 5 as a 2x3 array of 4-byte ints, seen with its axes swapped: row r of the
    // view is r and r + 3. The result is stored as 0, 3, 1, 4, 2, 5 with the dense double pitches
    // 16 and 8.
    Tcl_Obj *tr = viewObj(bi, layout(NumArray_Int, {3, 2}, {4, 12}));
    ASSERT_EQ(NumArrayConvertToType(interp, tr, NumArray_Float64, &out), 0);
    Tcl_IncrRefCount(out);
    NumArrayInfo *ti = NumArrayGetInfoFromObj(interp, out);
    EXPECT_EQ(vec(ti->dims, ti->nDim), (std::vector<int>{3, 2}));
    EXPECT_EQ(vec(ti->pitches, ti->nDim), (std::vector<int>{16, 8}));
    EXPECT_EQ(rawDoubles(NumArrayGetSharedBufferFromObj(interp, out), 6),
              (std::vector<double>{0, 3, 1, 4, 2, 5}));
    Tcl_DecrRefCount(out);

    // Int straight to complex; an array without elements converts too.
    Tcl_Obj *empty = array("");
    ASSERT_EQ(NumArrayConvertToType(interp, empty, NumArray_Complex128, &out), 0);
    Tcl_IncrRefCount(out);
    NumArrayInfo *ei = NumArrayGetInfoFromObj(interp, out);
    EXPECT_EQ(ei->type, NumArray_Complex128);
    EXPECT_EQ(ei->dims[0], 0);
    EXPECT_EQ(text(out), "");
    Tcl_DecrRefCount(out);

    for (Tcl_Obj *o : {ints, dbls, rev, tr, empty}) Tcl_DecrRefCount(o);
}

// --- Copy -------------------------------------------------------------------

struct CopyCase {
    const char *name;
    int srcType;
    std::vector<int> srcDims, srcPitches;
    int srcOffset;
    int dstType;
    std::vector<int> dstDims, dstPitches;
    int dstOffset;
    int dstElems;                 // size of the destination block in elements
    std::vector<double> want;     // the destination block afterwards (re, im for complex)
};

TEST_F(OmbrixTest, CopyBetweenLayoutsAndTypes) {
    const int I = NumArray_Int, D = NumArray_Float64, C = NumArray_Complex128;
    const double X = -1.0;  // untouched destination element
    // Source blocks hold 0, 1, 2, ... (complex: k - k i); destinations start at -1.
    const CopyCase cases[] = {
        {"dense same type", D, {2, 3}, {24, 8}, 0, D, {2, 3}, {24, 8}, 0, 6, {0, 1, 2, 3, 4, 5}},
        {"int widened to double", I, {2, 3}, {12, 4}, 0, D, {2, 3}, {24, 8}, 0, 6,
         {0, 1, 2, 3, 4, 5}},
        {"int widened to complex", I, {3}, {4}, 0, C, {3}, {16}, 0, 3, {0, 0, 1, 0, 2, 0}},
        {"double widened to complex, strided", D, {3}, {16}, 8, C, {3}, {-16}, 32, 3,
         {5, 0, 3, 0, 1, 0}},
        {"complex to complex", C, {2}, {32}, 16, C, {2}, {16}, 0, 2, {1, -1, 3, -3}},
        {"3x1 into 1x3", D, {3, 1}, {8, 8}, 0, D, {1, 3}, {24, 8}, 0, 3, {0, 1, 2}},
        {"row-major into a transposed view", D, {3, 2}, {16, 8}, 0, D, {3, 2}, {8, 24}, 0, 6,
         {0, 2, 4, 1, 3, 5}},
        {"row-major into column-major", D, {2, 3}, {24, 8}, 0, D, {2, 3}, {8, 16}, 0, 6,
         {0, 3, 1, 4, 2, 5}},
        {"reversed into dense", D, {4}, {-8}, 24, D, {4}, {8}, 0, 4, {3, 2, 1, 0}},
        {"reversed into reversed", D, {4}, {-8}, 24, D, {4}, {-8}, 24, 4, {0, 1, 2, 3}},
        {"dense at an offset into a view", D, {3}, {8}, 16, D, {3}, {16}, 8, 7,
         {X, 2, X, 3, X, 4, X}},
        {"column of a 3x4 with 1s on both sides", D, {3, 1}, {32, 8}, 8, D, {1, 3}, {24, 8}, 0,
         3, {1, 5, 9}},
        {"scalar", D, {1}, {8}, 40, D, {1, 1}, {8, 8}, 0, 1, {5}},
        {"2x2x2 into a reversed-middle view", I, {2, 2, 2}, {16, 8, 4}, 0, D, {2, 2, 2},
         {32, -16, 8}, 16, 8, {2, 3, 0, 1, 6, 7, 4, 5}},
        {"without elements", D, {0}, {8}, 0, D, {0}, {8}, 0, 2, {X, X}},
        {"without elements, 2x0", I, {2, 0}, {0, 4}, 0, C, {0, 2}, {0, 16}, 0, 1, {X, X}},
    };
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Block src(c.srcType, 12);
        Block dst(c.dstType, c.dstElems);
        // A complex destination is compared as twice as many doubles, so both parts of each
        // element are covered.
        int nd = c.dstType == C ? 2 * c.dstElems : c.dstElems;
        // Presets the whole destination to -1, a value the source blocks do not hold as a real
        // part, so gaps in a strided destination show that they were skipped.
        if (c.dstType == I) for (int i = 0; i < c.dstElems; i++) dst.ints()[i] = -1;
        else for (int i = 0; i < nd; i++) dst.doubles()[i] = -1.0;
        NumArrayInfo *si = layout(c.srcType, c.srcDims, c.srcPitches, c.srcOffset);
        NumArrayInfo *di = layout(c.dstType, c.dstDims, c.dstPitches, c.dstOffset);
        EXPECT_EQ(NumArrayCopy(si, src.buf, di, dst.buf), 0);
        std::vector<double> got;
        for (int i = 0; i < nd; i++) {
            // Integer elements are widened to double so that one expected list type fits all the
            // destinations.
            got.push_back(c.dstType == I ? dst.ints()[i] : dst.doubles()[i]);
        }
        EXPECT_EQ(got, c.want);
        DeleteNumArrayInfo(si);
        DeleteNumArrayInfo(di);
    }
}

TEST_F(OmbrixTest, CopyRefusesNarrowerDestinationsWithoutWriting) {
    const int I = NumArray_Int, D = NumArray_Float64, C = NumArray_Complex128;
    struct Pair { int src, dst; };
    // The first three pairs would lose information, and the others have a type number that is no
    // element type on one side. Either side being unknown is enough for a refusal.
    const Pair refused[] = {{C, D}, {C, I}, {D, I}, {3, C}, {D, 3}, {-1, I}};
    for (const Pair &p : refused) {
        SCOPED_TRACE(std::to_string(p.src) + " -> " + std::to_string(p.dst));
        // Both blocks are sized for complex, the widest element, so that the storage is large
        // enough whichever type the descriptor claims.
        Block dst(C, 3);
        for (int i = 0; i < 6; i++) dst.doubles()[i] = 7.0;
        Block src(C, 3);
        NumArrayInfo *si = CreateNumArrayInfo(1, std::vector<int>{3}.data(), D);
        NumArrayInfo *di = CreateNumArrayInfo(1, std::vector<int>{3}.data(), D);
        // The descriptor is built as double and relabelled afterwards, so that the unknown type
        // numbers reach NumArrayCopy without going through CreateNumArrayInfo.
        si->type = p.src;
        di->type = p.dst;
        Tcl_ResetResult(interp);
        EXPECT_EQ(NumArrayCopy(si, src.buf, di, dst.buf), 1);
        EXPECT_EQ(rawDoubles(dst.buf, 6), std::vector<double>(6, 7.0));
        // NumArrayCopy gets no interpreter and so leaves no message; turning the refusal into text
        // is the job of NumArrayObjCopy.
        EXPECT_EQ(result(), "");
        DeleteNumArrayInfo(si);
        DeleteNumArrayInfo(di);
    }
}

TEST_F(OmbrixTest, CopyDoesNotTrustTheCanonicalFlagOfRestrictedViews) {
    // A one-axis restriction of a fresh canonical descriptor keeps the flag
    // although the columns it selects are not dense.
    Block src(NumArray_Float64, 6);
    Block dst(NumArray_Float64, 12);
    for (int i = 0; i < 12; i++) dst.doubles()[i] = -1.0;
    NumArrayInfo *part = CreateNumArrayInfo(2, std::vector<int>{3, 4}.data(), NumArray_Float64);
    ASSERT_EQ(NumArrayInfoSlice1Axis(nullptr, part, 1, 1, 2, 1), 0);
    // A precondition of the test: with the flag cleared the copy below would not exercise the case
    // in question.
    ASSERT_EQ(part->canonical, 1);
    NumArrayInfo *si = CreateNumArrayInfo(2, std::vector<int>{3, 2}.data(), NumArray_Float64);
    EXPECT_EQ(NumArrayCopy(si, src.buf, part, dst.buf), 0);
    // Columns 1 and 2 of each 4-element row are written, that is elements 1, 2, 5, 6, 9 and 10.
    // Treating the destination as one dense run would have put 0 to 5 into elements 0 to 5
    // instead.
    EXPECT_EQ(rawDoubles(dst.buf, 12),
              (std::vector<double>{-1, 0, 1, -1, -1, 2, 3, -1, -1, 4, 5, -1}));
    DeleteNumArrayInfo(si);
    DeleteNumArrayInfo(part);
}

TEST_F(OmbrixTest, ObjCopyWidensAndReportsRefusedPairs) {
    Tcl_Obj *src = array("{1 2 3} {4 5 6}");
    Tcl_Obj *dst = NumArrayNewMatrix(NumArray_Complex128, 2, 3);
    Tcl_IncrRefCount(dst);
    ASSERT_EQ(NumArrayObjCopy(interp, src, dst), 0);
    EXPECT_EQ(rawComplex(NumArrayGetSharedBufferFromObj(interp, dst), 6),
              (std::vector<double>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}));

    Tcl_Obj *cm = NumArrayNewMatrixColMaj(NumArray_Float64, 2, 3);
    Tcl_IncrRefCount(cm);
    ASSERT_EQ(NumArrayObjCopy(nullptr, src, cm), 0);
    // The storage goes down the columns, 1 4 2 5 3 6, while the text below still reads row by row.
    // The copy follows the logical index and not the memory order.
    EXPECT_EQ(rawDoubles(NumArrayGetSharedBufferFromObj(interp, cm), 6),
              (std::vector<double>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(text(cm), "{1.0 2.0 3.0} {4.0 5.0 6.0}");

    Tcl_Obj *narrow = NumArrayNewMatrix(NumArray_Int, 2, 3);
    Tcl_IncrRefCount(narrow);
    Tcl_ResetResult(interp);
    // dst now holds complex elements, so copying it into an integer matrix is the narrowing case,
    // and here the refusal becomes a message.
    EXPECT_EQ(NumArrayObjCopy(interp, dst, narrow), 1);
    EXPECT_EQ(result(), "Can't copy data");
    EXPECT_EQ(NumArrayObjCopy(nullptr, dst, narrow), 1);

    Tcl_Obj *bad = Tcl_NewStringObj("{1 2} 3", -1);
    Tcl_IncrRefCount(bad);
    Tcl_ResetResult(interp);
    EXPECT_EQ(NumArrayObjCopy(interp, bad, dst), 1);
    EXPECT_EQ(result(), "Non-matching dimensions in nested list");
    Tcl_ResetResult(interp);
    // The malformed value is tried as source and as destination, since both arguments have to be
    // converted before copying.
    EXPECT_EQ(NumArrayObjCopy(interp, src, bad), 1);
    EXPECT_EQ(result(), "Non-matching dimensions in nested list");

    for (Tcl_Obj *o : {src, dst, cm, narrow, bad}) Tcl_DecrRefCount(o);
}

// --- Copy on write ----------------------------------------------------------

TEST_F(OmbrixTest, EnsureWriteableLeavesOtherHoldersUnchanged) {
    Tcl_Obj *a = array("1.0 2.0 3.0 4.0 5.0");
    Tcl_GetString(a);
    // Keeps the address of the generated text, so that the test can see below that replacing the
    // buffer did not free or rebuild it.
    const char *bytes = a->bytes;
    NumArraySharedBuffer *old = NumArrayGetSharedBufferFromObj(interp, a);
    NumArrayInfo *view = nullptr;
    Tcl_Obj *sl = Tcl_NewStringObj("{0 4 2}", -1);
    Tcl_IncrRefCount(sl);
    ASSERT_EQ(NumArrayInfoSlice(interp, NumArrayGetInfoFromObj(interp, a), sl, &view), 0);
    Tcl_Obj *v = Tcl_NewObj();
    Tcl_IncrRefCount(v);
    // The value takes over the descriptor and adds the second reference to the buffer, which is
    // what makes the next call copy.
    NumArraySetInternalRep(v, old, view);
    EXPECT_EQ(old->refcount, 2);

    // The buffer has two holders, so a gets a private copy and gives up its share of the old one.
    // The view stays as the one holder of the original data.
    NumArrayEnsureWriteable(a);
    NumArraySharedBuffer *mine = NumArrayGetSharedBufferFromObj(interp, a);
    EXPECT_NE(mine, old);
    EXPECT_EQ(mine->refcount, 1);
    EXPECT_EQ(old->refcount, 1);
    EXPECT_EQ(a->bytes, bytes) << "the text stays valid";
    EXPECT_EQ(NumArrayGetInfoFromObj(interp, a)->canonical, 1);

    // The data pointer has to be fetched after EnsureWriteable, because that call may replace the
    // buffer and an earlier pointer would still address the shared data.
    double *p = (double *) NumArrayGetPtrFromObj(interp, a);
    // Elements 0 and 4 are both seen by the view, so its unchanged text shows that the write went
    // to another buffer.
    p[0] = 99.0;
    p[4] = 98.0;
    EXPECT_STREQ(Tcl_GetString(v), "1.0 3.0 5.0");

    // A private buffer is kept.
    NumArrayEnsureWriteable(a);
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(interp, a), mine);

    // The view becomes private and dense as well, keeping its elements.
    NumArrayEnsureContiguous(v);
    NumArrayInfo *vi = NumArrayGetInfoFromObj(interp, v);
    EXPECT_EQ(vi->canonical, 1);
    // The slice had a pitch of 16; the dense copy packs its three doubles 8 bytes apart.
    EXPECT_EQ(vec(vi->pitches, vi->nDim), (std::vector<int>{8}));
    EXPECT_EQ(rawDoubles(NumArrayGetSharedBufferFromObj(interp, v), 3),
              (std::vector<double>{1, 3, 5}));

    // Any other value is left alone.
    Tcl_Obj *plain = Tcl_NewStringObj("1 2", -1);
    Tcl_IncrRefCount(plain);
    NumArrayEnsureWriteable(plain);
    NumArrayEnsureContiguous(plain);
    NumArrayUnshareBuffer(plain);
    // The text "1 2" would parse as an array, so the null type shows that none of the three calls
    // converts its argument.
    EXPECT_EQ(plain->typePtr, nullptr);
    Tcl_DecrRefCount(plain);

    for (Tcl_Obj *o : {a, v, sl}) Tcl_DecrRefCount(o);
}

TEST_F(OmbrixTest, EnsureContiguousCopiesOnlyNonCanonicalArrays) {
    Tcl_Obj *a = array("{1 2 3} {4 5 6}");
    NumArraySharedBuffer *buf = NumArrayGetSharedBufferFromObj(interp, a);
    Tcl_Obj *dup = Tcl_DuplicateObj(a);
    Tcl_IncrRefCount(dup);
    // Duplicating a value shares the buffer and adds a reference instead of copying the elements.
    EXPECT_EQ(buf->refcount, 2);
    NumArrayEnsureContiguous(dup);  // canonical though shared: kept
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(interp, dup), buf);

    // A transposed view becomes canonical in transposed order.
    NumArrayInfo *t = DupNumArrayInfo(NumArrayGetInfoFromObj(interp, a));
    // Swapping dims and pitches transposes without moving data: 2x3 with pitches 12 and 4 becomes
    // 3x2 with pitches 4 and 12. The flag is cleared by hand afterwards because the rows are no
    // longer packed.
    std::swap(t->dims[0], t->dims[1]);
    std::swap(t->pitches[0], t->pitches[1]);
    t->canonical = 0;
    Tcl_Obj *tv = Tcl_NewObj();
    Tcl_IncrRefCount(tv);
    NumArraySetInternalRep(tv, buf, t);
    EXPECT_EQ(buf->refcount, 3);
    NumArrayEnsureContiguous(tv);
    NumArrayInfo *ti = NumArrayGetInfoFromObj(interp, tv);
    EXPECT_EQ(ti->canonical, 1);
    EXPECT_EQ(vec(ti->dims, 2), (std::vector<int>{3, 2}));
    EXPECT_EQ(vec(ti->pitches, 2), (std::vector<int>{8, 4}));
    const NaWideInt *p = (const NaWideInt *) NumArrayGetPtrFromObj(interp, tv);
    EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{1, 4, 2, 5, 3, 6}));
    // Becoming dense moved tv to its own buffer, so the count falls from 3 back to the two holders
    // a and dup.
    EXPECT_EQ(buf->refcount, 2);
    EXPECT_EQ(text(tv), "{1 4} {2 5} {3 6}");

    // An unshared view is made dense as well; UnshareBuffer always copies.
    NumArraySharedBuffer *before = NumArrayGetSharedBufferFromObj(interp, tv);
    NumArrayUnshareBuffer(tv);
    // The old pointer is just compared as an address and must not be read, since tv may have been
    // the last holder of that buffer.
    EXPECT_NE(NumArrayGetSharedBufferFromObj(interp, tv), before);
    EXPECT_EQ(text(tv), "{1 4} {2 5} {3 6}");

    for (Tcl_Obj *o : {a, dup, tv}) Tcl_DecrRefCount(o);
}

// --- Values -----------------------------------------------------------------

TEST_F(OmbrixTest, SetValueFillsTheViewOnly) {
    const int I = NumArray_Int, D = NumArray_Float64, C = NumArray_Complex128;
    struct Case {
        const char *name;
        int arrayType;
        NumArrayValue value;
        int rc;
        std::vector<double> want;  // the 5-element block (re, im for complex)
    };
    // One value for each element type, plus one tagged -1, the same tag that dereferencing an
    // unknown type returns.
    NumArrayValue vi{}, vd{}, vc{}, vbad{};
    vi.type = I; vi.value.Int = 2;
    vd.type = D; vd.value.Double = -0.5;
    vc.type = C; vc.value.Complex = NumArray_Complex{1.5, -2.5};
    vbad.type = -1;
    // A value may be widened to the array's type but not narrowed. A refused call returns 1 and
    // the expected lists then show the block as it was filled. Elements 1 and 3 keep their values
    // in all cases, because the view passes over them.
    const Case cases[] = {
        {"int into double", D, vi, 0, {2, 1, 2, 3, 2}},
        {"double into double", D, vd, 0, {-0.5, 1, -0.5, 3, -0.5}},
        {"complex into double", D, vc, 1, {0, 1, 2, 3, 4}},
        {"int into int", I, vi, 0, {2, 1, 2, 3, 2}},
        {"double into int", I, vd, 1, {0, 1, 2, 3, 4}},
        {"no type into int", I, vbad, 1, {0, 1, 2, 3, 4}},
        {"int into complex", C, vi, 0, {2, 0, 1, -1, 2, 0, 3, -3, 2, 0}},
        {"double into complex", C, vd, 0, {-0.5, 0, 1, -1, -0.5, 0, 3, -3, -0.5, 0}},
        {"complex into complex", C, vc, 0, {1.5, -2.5, 1, -1, 1.5, -2.5, 3, -3, 1.5, -2.5}},
        {"no type into complex", C, vbad, 1, {0, 0, 1, -1, 2, -2, 3, -3, 4, -4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Block b(c.arrayType, 5);
        const int s = NumArrayType_SizeOf(c.arrayType);
        // The pitch is twice the element size, so the three elements of the view are 0, 2 and 4 of
        // the block.
        NumArrayInfo *every2nd = layout(c.arrayType, {3}, {2 * s});
        EXPECT_EQ(NumArraySetValue(every2nd, b.buf, c.value), c.rc);
        std::vector<double> got;
        for (int i = 0; i < 5; i++) {
            if (c.arrayType == I) got.push_back(b.ints()[i]);
            else if (c.arrayType == D) got.push_back(b.doubles()[i]);
            else { got.push_back(b.complexes()[i].re); got.push_back(b.complexes()[i].im); }
        }
        EXPECT_EQ(got, c.want);
        DeleteNumArrayInfo(every2nd);
    }

    // A reversed 2-D view and an array without elements.
    Block b(D, 12);
    // Starts at element 10 and steps back by 4 for a row and by 1 for a column, which reaches 10,
    // 9, 6, 5, 2 and 1 and leaves the other six alone.
    NumArrayInfo *cols = layout(D, {3, 2}, {-32, -8}, 80);
    EXPECT_EQ(NumArraySetValue(cols, b.buf, vd), 0);
    EXPECT_EQ(rawDoubles(b.buf, 12),
              (std::vector<double>{0, -0.5, -0.5, 3, 4, -0.5, -0.5, 7, 8, -0.5, -0.5, 11}));
    NumArrayInfo *empty = layout(D, {0, 3}, {24, 8});
    // Filling an array without elements counts as success and writes nothing, even though its
    // pitches are not zero.
    EXPECT_EQ(NumArraySetValue(empty, b.buf, vi), 0);
    EXPECT_EQ(rawDoubles(b.buf, 12),
              (std::vector<double>{0, -0.5, -0.5, 3, 4, -0.5, -0.5, 7, 8, -0.5, -0.5, 11}));
    DeleteNumArrayInfo(cols);
    DeleteNumArrayInfo(empty);
}

TEST_F(OmbrixTest, ScalarIsOneDimensionOfLengthOne) {
    NumArrayValue v;
    Tcl_Obj *five = array("5");
    ASSERT_EQ(NumArrayGetScalarValueFromObj(interp, five, &v), 0);
    EXPECT_EQ(v.type, NumArray_Int);
    EXPECT_EQ(v.value.Int, 5);
    Tcl_Obj *d = array("-2.25");
    ASSERT_EQ(NumArrayGetScalarValueFromObj(nullptr, d, &v), 0);
    EXPECT_EQ(v.type, NumArray_Float64);
    EXPECT_EQ(v.value.Double, -2.25);
    Tcl_Obj *c = array("1.0-2.0i");
    ASSERT_EQ(NumArrayGetScalarValueFromObj(interp, c, &v), 0);
    EXPECT_EQ(v.type, NumArray_Complex128);
    EXPECT_EQ(v.value.Complex.re, 1.0);
    EXPECT_EQ(v.value.Complex.im, -2.0);

    // The element of a scalar view lies at its offset.
    Block b(NumArray_Float64, 12);
    Tcl_Obj *sv = viewObj(b, layout(NumArray_Float64, {1}, {8}, 48));
    ASSERT_EQ(NumArrayGetScalarValueFromObj(interp, sv, &v), 0);
    // Byte offset 48 is element 6, so reading the start of the buffer by mistake would give 0.0
    // instead.
    EXPECT_EQ(v.value.Double, 6.0);

    // No other shape with one element is a scalar.
    Tcl_Obj *m11 = NumArrayNewMatrix(NumArray_Int, 1, 1);
    Tcl_Obj *m111 = viewObj(b, layout(NumArray_Float64, {1, 1, 1}, {8, 8, 8}));
    Tcl_Obj *pair = array("1 2");
    Tcl_Obj *none = array("");
    Tcl_IncrRefCount(m11);
    // The shapes 1x1 and 1x1x1 hold one element but have more than one dimension, while the other
    // two have one dimension of length 2 and 0. Each is refused with a message and, without an
    // interpreter, by the return code alone.
    for (Tcl_Obj *o : {m11, m111, pair, none}) {
        Tcl_ResetResult(interp);
        EXPECT_EQ(NumArrayGetScalarValueFromObj(interp, o, &v), 1);
        EXPECT_EQ(result(), "Expected scalar value");
        EXPECT_EQ(NumArrayGetScalarValueFromObj(nullptr, o, &v), 1);
    }

    NumArrayInfo *odd = layout(NumArray_Float64, {1}, {8});
    // The shape is that of a valid scalar, so the call gets past the shape check and fails on the
    // type, with a different message.
    odd->type = 7;
    Tcl_Obj *bad = viewObj(b, odd);
    Tcl_ResetResult(interp);
    EXPECT_EQ(NumArrayGetScalarValueFromObj(interp, bad, &v), 1);
    EXPECT_EQ(result(), "Unknown data type in array");

    // Releases each value while the block is still alive; the block then drops its own reference
    // when the test ends.
    for (Tcl_Obj *o : {five, d, c, sv, m11, m111, pair, none, bad}) Tcl_DecrRefCount(o);
}
