/*
 * arrayvalue.cpp --
 *
 *	The array value type "NumArray": its four procedures, the text form of
 *	arrays (writer and reader), the double reader shared with the commands
 *	and the reference helpers of an array value's buffer.
 */

#include "core/elemtypes.h"
#include "core/ombrixInt.h"
#include "core/numtext.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <climits>
#include <new>
#include <vector>

using namespace ombrix;

Tcl_ObjType NumArrayTclType = {
    "NumArray",
    FreeNumArrayInternalRep,
    DupNumArrayInternalRep,
    UpdateStringOfNumArray,
    SetNumArrayFromAny
};

namespace {

const char ZERO_LENGTH_DIMENSION[] = "Zero length dimension";
const char NON_MATCHING_DIMENSIONS[] = "Non-matching dimensions in nested list";
const char EMPTY_DIMENSION_LIST[] = "Empty dimension list";
const char ZERO_DIMENSION[] = "Zero dimension";
const char NEGATIVE_DIMENSION[] = "Negative dimension";
const char TOO_DEEP[] = "too many nesting levels: at most 19 list levels";
const char READER_OUT_OF_MEMORY[] = "not enough memory to read an array";

/* At most this many list levels lead to a leaf. */
const int MAX_NESTING = 19;

/* --- Writer ---------------------------------------------------------------- */

/*
 * The text being written, in one block from Tcl_Alloc that becomes the
 * object's string.  No number text needs quoting in a list, so each goes in
 * as it is, after a space unless it opens a list.  A Tcl string holds at
 * most INT_MAX bytes: a longer text ends the process with Tcl's own message
 * for a value that is too large, as Tcl's strings and lists do.
 */
class TextWriter {
public:
    TextWriter(int type, size_t room)
	: type_(type), shortest_(type != NumArray_Int && shortestDoubles()) {
	cap_ = room < MIN_ROOM ? MIN_ROOM : room;
	text_ = Tcl_Alloc((unsigned int) cap_);
    }
    TextWriter(const TextWriter &) = delete;
    TextWriter &operator=(const TextWriter &) = delete;
    ~TextWriter() { if (text_) Tcl_Free(text_); }

    void append(const char *p) {
	reserve(ELEMENT_ROOM);
	char *start = text_ + len_;
	char *text = start + 1;
	char *end;
	switch (type_) {
	case NumArray_Int:
	    end = std::to_chars(text, text + 24, (long) *reinterpret_cast<const NaWideInt *>(p)).ptr;
	    break;
	case NumArray_Float64:
	    end = printDouble(*reinterpret_cast<const double *>(p), text, shortest_);
	    break;
	case NumArray_Complex128:
	    end = printComplex(*reinterpret_cast<const NumArray_Complex *>(p), text, shortest_);
	    break;
	default:
	    printf("Error: unknown data type %d", type_);
	    return;
	}
	if (needsSpace()) {
	    *start = ' ';
	    grown(end - start);
	} else {
	    std::memmove(start, text, end - text);
	    grown(end - text);
	}
    }

    void startSublist() {
	reserve(2);
	if (needsSpace()) text_[len_++] = ' ';
	text_[len_++] = '{';
	grown(0);
    }

    void endSublist() {
	reserve(1);
	text_[len_++] = '}';
	grown(0);
    }

    /* Hands the text over as obj's string. */
    void install(Tcl_Obj *obj) {
	text_ = Tcl_Realloc(text_, (unsigned int) len_ + 1);
	text_[len_] = '\0';
	obj->bytes = text_;
	obj->length = (int) len_;
	text_ = nullptr;
    }

private:
    /* Room for one element's text and its space: two doubles, a sign, an i. */
    static const size_t ELEMENT_ROOM = 2 * DOUBLE_TEXT_SPACE + 8;
    static const size_t MIN_ROOM = 256;

    bool needsSpace() const { return len_ > 0 && text_[len_ - 1] != '{'; }

    void reserve(size_t n) {
	if (len_ + n <= cap_) return;
	/* Up to INT_MAX bytes of text and the room to write one element past it. */
	const size_t most = (size_t) INT_MAX + ELEMENT_ROOM;
	size_t cap = cap_ < most / 2 ? 2 * cap_ : most;
	if (cap < len_ + n) cap = len_ + n;
	text_ = Tcl_Realloc(text_, (unsigned int) cap);
	cap_ = cap;
    }

    void grown(long n) {
	len_ += (size_t) n;
	if (len_ > (size_t) INT_MAX) Tcl_Panic("max size for a Tcl value (%d bytes) exceeded", INT_MAX);
    }

    int type_;
    bool shortest_;
    char *text_;
    size_t len_ = 0, cap_;
};

/*
 * Writes the elements in row-major order with one index and one address per
 * axis, opening a sublist for every inner axis whose index is 0 at the start
 * of a row and closing it when its index wraps.  Axis 0 is the DString
 * itself.  No recursion: an array may have very many axes of length 1.
 */
void writeElements(TextWriter &writer, const NumArrayInfo *info, const char *base) {
    const int n = info->nDim;
    std::vector<int> index(n, 0);
    std::vector<const char *> addr(n, base);
    for (;;) {
	if (n >= 2 && index[n - 1] == 0) {
	    writer.startSublist();
	    for (int k = n - 2; k >= 1 && index[k] == 0; k--) writer.startSublist();
	}
	writer.append(addr[n - 1]);
	int k = n - 1;
	for (;;) {
	    index[k]++;
	    addr[k] += info->pitches[k];
	    if (index[k] < info->dims[k]) break;
	    index[k] = 0;
	    if (k == 0) return;
	    writer.endSublist();
	    k--;
	}
	for (int j = k + 1; j < n; j++) addr[j] = addr[k];
    }
}

/* --- Reader ---------------------------------------------------------------- */

/*
 * An item that is itself an array value is read through a private duplicate:
 * the reading must not take away the array representation that a caller may
 * still hold (a command whose second argument is a list holding its first).
 */
class ItemCopies {
public:
    ItemCopies() = default;
    ItemCopies(const ItemCopies &) = delete;
    ItemCopies &operator=(const ItemCopies &) = delete;
    ~ItemCopies() { for (Tcl_Obj *o : copies_) Tcl_DecrRefCount(o); }
    Tcl_Obj *readable(Tcl_Obj *item) {
	if (item->typePtr != &NumArrayTclType) return item;
	Tcl_Obj *dup = Tcl_DuplicateObj(item);
	Tcl_IncrRefCount(dup);
	copies_.push_back(dup);
	return dup;
    }
private:
    std::vector<Tcl_Obj *> copies_;
};

/* The outcome of the probe: the recorded shape and the element type. */
struct Shape {
    std::vector<int> dims;
    int type = NumArray_Int;
};

bool readsAsInt(Tcl_Interp *interp, Tcl_Obj *obj) {
    long l;
    return elementLong(interp, obj, &l) == TCL_OK;
}

bool readsAsDouble(Tcl_Interp *interp, Tcl_Obj *obj) {
    double d;
    return elementDouble(interp, obj, &d) == TCL_OK;
}

bool readsAsComplex(Tcl_Interp *interp, Tcl_Obj *obj) {
    NumArray_Complex c;
    return NumArray_GetComplexFromObj(interp, obj, &c) == 0;
}

/*
 * Decides shape and element type by walking down the chain of first items.
 * Returns TCL_OK or TCL_ERROR with the interpreter result as the last
 * failed conversion left it.
 */
int probe(Tcl_Interp *interp, Tcl_Obj *top, Shape &shape) {
    ItemCopies keep;
    Tcl_Obj *cur = top;
    /* Whether a number conversion was tried and so left its message. */
    bool converted = false;
    for (int depth = 1;; depth++) {
	if (depth > MAX_NESTING + 1) {
	    if (!converted) setStatic(interp, TOO_DEEP);
	    return TCL_ERROR;
	}
	if (hasType(cur, tclDoubleType) || hasType(cur, tclIntType)) {
	    shape.type = hasType(cur, tclDoubleType) ? NumArray_Float64 : NumArray_Int;
	    if (depth == 1) shape.dims.push_back(1);
	    return TCL_OK;
	}
	int n;
	if (hasType(cur, tclListType)) {
	    if (Tcl_ListObjLength(interp, cur, &n) != TCL_OK) return TCL_ERROR;
	    if (n == 0) {
		setStatic(interp, ZERO_LENGTH_DIMENSION);
		return TCL_ERROR;
	    }
	} else {
	    int type = -1;
	    converted = true;
	    if (readsAsInt(interp, cur)) type = NumArray_Int;
	    else if (readsAsDouble(interp, cur)) type = NumArray_Float64;
	    else if (readsAsComplex(interp, cur)) type = NumArray_Complex128;
	    if (type >= 0) {
		shape.type = type;
		if (depth == 1) shape.dims.push_back(1);
		return TCL_OK;
	    }
	    /* Keep the complex parser's message if the list reading works. */
	    if (Tcl_ListObjLength(nullptr, cur, &n) != TCL_OK) {
		Tcl_ListObjLength(interp, cur, &n);
		return TCL_ERROR;
	    }
	    if (n == 0) {
		setStatic(interp, ZERO_LENGTH_DIMENSION);
		return TCL_ERROR;
	    }
	    if (n == 1) {
		Tcl_Obj *item;
		Tcl_ListObjIndex(nullptr, cur, 0, &item);
		int len, itemlen;
		Tcl_GetStringFromObj(cur, &len);
		Tcl_GetStringFromObj(item, &itemlen);
		/* An unbraced single word that is no number. */
		if (len == itemlen) return TCL_ERROR;
	    }
	}
	shape.dims.push_back(n);
	Tcl_ListObjIndex(nullptr, cur, 0, &cur);
	cur = keep.readable(cur);
    }
}

/* Converts one leaf to the element type and stores it at p. */
int readLeaf(Tcl_Interp *interp, Tcl_Obj *leaf, int type, char *p) {
    switch (type) {
    case NumArray_Int: {
	long l;
	if (elementLong(interp, leaf, &l) != TCL_OK) return TCL_ERROR;
	/* Tcl wraps integers up to 2^64-1 into a long: those stay bignums. */
	if (l < INT32_MIN || l > INT32_MAX || hasType(leaf, tclBignumType)) {
	    if (interp) {
		Tcl_SetObjResult(interp, Tcl_ObjPrintf(
		    "integer value too large to represent as 32-bit: \"%s\"", Tcl_GetString(leaf)));
	    }
	    return TCL_ERROR;
	}
	*reinterpret_cast<NaWideInt *>(p) = (NaWideInt) l;
	return TCL_OK;
    }
    case NumArray_Float64:
	return elementDouble(interp, leaf, reinterpret_cast<double *>(p));
    case NumArray_Complex128:
	return NumArray_GetComplexFromObj(interp, leaf, reinterpret_cast<NumArray_Complex *>(p))
	    ? TCL_ERROR : TCL_OK;
    }
    return TCL_ERROR;
}

/*
 * Fills the dense buffer from the nested list in row-major order.  Each list
 * stepped into must have the length recorded for its level.
 */
class Filler {
public:
    Filler(Tcl_Interp *interp, const Shape &shape, char *data, int elsize)
	: interp_(interp), shape_(shape), p_(data), elsize_(elsize) {}

    int fill(Tcl_Obj *obj, size_t level) {
	if (level == shape_.dims.size()) {
	    if (readLeaf(interp_, obj, shape_.type, p_) != TCL_OK) return TCL_ERROR;
	    p_ += elsize_;
	    return TCL_OK;
	}
	int n;
	Tcl_Obj **items;
	if (Tcl_ListObjGetElements(interp_, obj, &n, &items) != TCL_OK) return TCL_ERROR;
	if (n != shape_.dims[level]) {
	    setStatic(interp_, NON_MATCHING_DIMENSIONS);
	    return TCL_ERROR;
	}
	for (int i = 0; i < n; i++) {
	    ItemCopies keep;
	    if (fill(keep.readable(items[i]), level + 1) != TCL_OK) return TCL_ERROR;
	}
	return TCL_OK;
    }

private:
    Tcl_Interp *interp_;
    const Shape &shape_;
    char *p_;
    int elsize_;
};

/*
 * True when every list of the nested value has the length recorded for its
 * level, judged without reading a leaf.  A short text can claim a shape of
 * gigabytes through its first items alone; this walk, one visit per inner
 * list, keeps the reader from allocating for a shape the value lacks.
 */
bool hasShape(Tcl_Obj *obj, const Shape &shape, size_t level) {
    int n;
    Tcl_Obj **items;
    if (Tcl_ListObjGetElements(nullptr, obj, &n, &items) != TCL_OK || n != shape.dims[level]) {
	return false;
    }
    if (level + 1 == shape.dims.size()) return true;
    for (int i = 0; i < n; i++) {
	ItemCopies keep;
	if (!hasShape(keep.readable(items[i]), shape, level + 1)) return false;
    }
    return true;
}

/* Builds and fills an array of the recorded shape; widens the type on failure. */
int buildArray(Tcl_Interp *interp, Tcl_Obj *obj, Shape &shape,
	       NumArrayInfo **infoOut, NumArraySharedBuffer **bufOut) {
    if (shape.dims.empty()) {
	setStatic(interp, EMPTY_DIMENSION_LIST);
	return TCL_ERROR;
    }
    for (size_t k = 0; k < shape.dims.size(); k++) {
	if (shape.dims[k] == 0 && k > 0) {
	    setStatic(interp, ZERO_DIMENSION);
	    return TCL_ERROR;
	}
	if (shape.dims[k] < 0) {
	    setStatic(interp, NEGATIVE_DIMENSION);
	    return TCL_ERROR;
	}
    }
    const int nDim = (int) shape.dims.size();
    for (bool first = true;; first = false) {
	if (checkArraySize(interp, nDim, shape.dims.data(), shape.type)) return TCL_ERROR;
	if (first && shape.dims[0] != 0 && !hasShape(obj, shape, 0)) {
	    /*
	     * Every type's fill would fail; the last, complex, leaves the
	     * message.  Its dry run writes all elements to one scratch place.
	     */
	    const int type = shape.type;
	    shape.type = NumArray_Complex128;
	    NumArray_Complex scratch;
	    if (Filler(interp, shape, reinterpret_cast<char *>(&scratch), 0).fill(obj, 0) != TCL_OK) {
		return TCL_ERROR;
	    }
	    shape.type = type;
	}
	InfoGuard info(CreateNumArrayInfo(nDim, shape.dims.data(), shape.type));
	NumArraySharedBuffer *buf = attemptSharedBuffer(interp, info->bufsize);
	if (buf == nullptr) return TCL_ERROR;
	int code = TCL_OK;
	if (shape.dims[0] != 0) {
	    Filler filler(interp, shape, static_cast<char *>(buf->data),
			  NumArrayType_SizeOf(shape.type));
	    code = filler.fill(obj, 0);
	}
	if (code == TCL_OK) {
	    *infoOut = info.release();
	    *bufOut = buf;
	    return TCL_OK;
	}
	NumArraySharedBufferDecrRefcount(buf);
	shape.type = NumArray_UpcastType(shape.type);
	if (shape.type < 0) return TCL_ERROR;
    }
}

/* --- Plain words ------------------------------------------------------------ */

bool isListSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

/* Calls f(begin, end) on each word between blanks until it returns false. */
template <class F> bool forEachWord(const char *p, const char *end, F &&f) {
    for (;;) {
	while (p < end && isListSpace(*p)) p++;
	if (p == end) return true;
	const char *word = p;
	while (p < end && !isListSpace(*p)) p++;
	if (!f(word, p)) return false;
    }
}

/*
 * A value that is only a string of plain decimal words between blanks (no
 * braces, quotes or backslashes) is a vector whose elements are the words.
 */
struct Words {
    const char *begin, *end;
    int count = 0;
    const char *first = nullptr, *firstEnd = nullptr;
    Decimal firstClass = Decimal::Other;

    bool scan(const Tcl_Obj *obj) {
	if (!readPlainDecimals || !isText(obj)) return false;
	begin = obj->bytes;
	end = begin + obj->length;
	const bool plain = forEachWord(begin, end, [this](const char *s, const char *e) {
	    const Decimal d = classifyDecimal(s, e);
	    if (d == Decimal::Other) return false;
	    if (count++ == 0) {
		first = s;
		firstEnd = e;
		firstClass = d;
	    }
	    return true;
	});
	return plain && count > 0;
    }
};

/* How an int fill of the words ended. */
struct IntFill {
    const char *stop = nullptr, *stopEnd = nullptr;   // the first word that is no 32-bit int
    bool beyondLong = false;                          // that word is an integer beyond a long
};

/* The words are known to be Integer or Real. */
IntFill fillInts(const Words &w, NaWideInt *out) {
    IntFill r;
    forEachWord(w.begin, w.end, [&](const char *s, const char *e) {
	long l;
	if (decimalLong(s, e, &l) && l >= INT32_MIN && l <= INT32_MAX) {
	    *out++ = (NaWideInt) l;
	    return true;
	}
	r.stop = s;
	r.stopEnd = e;
	r.beyondLong = classifyDecimal(s, e) == Decimal::Integer && !decimalLong(s, e, &l);
	return false;
    });
    return r;
}

/* False at a word whose value Tcl's parser must decide. */
bool fillDoubles(const Words &w, double *out) {
    return forEachWord(w.begin, w.end, [&](const char *s, const char *e) {
	long l;
	if (classifyDecimal(s, e) == Decimal::Real) return decimalReal(s, e, out++);
	if (!decimalLong(s, e, &l)) return false;
	*out++ = (double) l;
	return true;
    });
}

/* Leaves in interp what the int conversion of this word leaves when it fails. */
void failAsInt(Tcl_Interp *interp, const char *s, const char *e) {
    if (interp == nullptr) return;
    Tcl_Obj *word = Tcl_NewStringObj(s, (int) (e - s));
    Tcl_IncrRefCount(word);
    NaWideInt scratch;
    readLeaf(interp, word, NumArray_Int, reinterpret_cast<char *>(&scratch));
    Tcl_DecrRefCount(word);
}

/*
 * Reads a value of plain decimal words straight from its text: made into a
 * list first, it would get one string value per word, each thrown away once
 * read.  The outcome is the general reader's to the bit: the first word
 * decides int when it reads as a long, an int fill that stops at a word
 * makes the vector double, and the interpreter result is what the failed
 * conversions leave there.  False, with nothing changed, for every other
 * value and wherever the words alone do not decide (an integer beyond a
 * long, a real beyond the doubles, a buffer that cannot be had): the
 * general reader takes those.
 */
bool readPlainWords(Tcl_Interp *interp, Tcl_Obj *obj, NumArrayInfo **infoOut,
		    NumArraySharedBuffer **bufOut) {
    Words w;
    if (!w.scan(obj)) return false;
    long l;
    if (w.firstClass == Decimal::Integer && !decimalLong(w.first, w.firstEnd, &l)) return false;
    int type = w.firstClass == Decimal::Integer ? NumArray_Int : NumArray_Float64;
    IntFill ints;
    for (;;) {
	if (checkArraySize(nullptr, 1, &w.count, type)) return false;
	InfoGuard info(CreateNumArrayInfo(1, &w.count, type));
	NumArraySharedBuffer *buf = attemptSharedBuffer(nullptr, info->bufsize);
	if (buf == nullptr) return false;
	bool filled;
	if (type == NumArray_Int) {
	    ints = fillInts(w, static_cast<NaWideInt *>(buf->data));
	    filled = ints.stop == nullptr;
	} else {
	    filled = fillDoubles(w, static_cast<double *>(buf->data));
	}
	if (filled) {
	    /* The messages of the conversions that failed on the way. */
	    if (w.firstClass == Decimal::Real) failAsInt(interp, w.first, w.firstEnd);
	    if (ints.stop != nullptr) failAsInt(interp, ints.stop, ints.stopEnd);
	    *infoOut = info.release();
	    *bufOut = buf;
	    return true;
	}
	NumArraySharedBufferDecrRefcount(buf);
	if (type != NumArray_Int || ints.beyondLong) return false;
	type = NumArray_Float64;
    }
}

void installArray(Tcl_Obj *obj, NumArraySharedBuffer *buf, NumArrayInfo *info) {
    /* The string stays: the value goes on showing the text it was written with. */
    if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
    obj->typePtr = nullptr;
    obj->internalRep.twoPtrValue.ptr1 = buf;
    NumArraySharedBufferIncrRefcount(buf);
    obj->internalRep.twoPtrValue.ptr2 = info;
    obj->typePtr = &NumArrayTclType;
}

} // namespace

namespace {

int readArray(Tcl_Interp *interp, Tcl_Obj *obj) {
    NumArrayInfo *info;
    NumArraySharedBuffer *buf;
    if (readPlainWords(interp, obj, &info, &buf)) {
	installArray(obj, buf, info);
	return TCL_OK;
    }
    Shape shape;
    if (obj->typePtr == &NumArrayTclType) {
	/* A direct call on an array value: rebuild from its own text. */
	const NumArrayInfo *info = objInfo(obj);
	shape.dims.assign(info->dims, info->dims + info->nDim);
	shape.type = info->type;
    } else {
	int n;
	if (Tcl_ListObjLength(interp, obj, &n) != TCL_OK) return TCL_ERROR;
	if (n == 0) {
	    shape.dims.push_back(0);
	    shape.type = NumArray_Int;
	} else {
	    /* Probe a private duplicate so that obj's own representation stays. */
	    ObjRef dup(Tcl_IsShared(obj) ? Tcl_DuplicateObj(obj) : nullptr);
	    if (probe(interp, dup.get() ? dup.get() : obj, shape) != TCL_OK) return TCL_ERROR;
	}
    }

    if (buildArray(interp, obj, shape, &info, &buf) != TCL_OK) return TCL_ERROR;
    installArray(obj, buf, info);
    return TCL_OK;
}

} // namespace

extern "C" int SetNumArrayFromAny(Tcl_Interp *interp, Tcl_Obj *obj) {
    /* Tcl calls the reader: nothing thrown may reach it. */
    try {
	return readArray(interp, obj);
    } catch (const std::bad_alloc &) {
	setStatic(interp, READER_OUT_OF_MEMORY);
	return TCL_ERROR;
    }
}

extern "C" void UpdateStringOfNumArray(Tcl_Obj *obj) {
    const NumArrayInfo *info = objInfo(obj);
    bool empty = false;
    for (int k = 0; k < info->nDim; k++) empty |= info->dims[k] == 0;
    if (empty) {
	obj->bytes = static_cast<char *>(Tcl_Alloc(1));
	obj->bytes[0] = '\0';
	obj->length = 0;
	return;
    }
    /* Room for typical texts at once, so that the text is seldom moved. */
    const long long perElement[] = {12, 24, 50};
    const long long room = elementCount(info) * perElement[isElemType(info->type) ? info->type : 0];
    TextWriter writer(info->type, (size_t) (room < (1 << 28) ? room : 1 << 28));
    const char *base = static_cast<const char *>(objBuffer(obj)->data) + info->offset;
    try {
	writeElements(writer, info, base);
    } catch (const std::bad_alloc &) {
	/* The index counters of very many axes: the writer cannot fail. */
	Tcl_Panic("unable to alloc the index counters of %d axes", info->nDim);
    }
    writer.install(obj);
}

extern "C" void DupNumArrayInternalRep(Tcl_Obj *src, Tcl_Obj *dup) {
    dup->internalRep.twoPtrValue.ptr2 = DupNumArrayInfo(objInfo(src));
    dup->internalRep.twoPtrValue.ptr1 = objBuffer(src);
    NumArraySharedBufferIncrRefcount(objBuffer(src));
    dup->typePtr = &NumArrayTclType;
}

extern "C" void FreeNumArrayInternalRep(Tcl_Obj *obj) {
    DeleteNumArrayInfo(objInfo(obj));
    NumArrayDecrRefcount(obj);
}

extern "C" void NumArrayIncrRefcount(Tcl_Obj *obj) {
    if (obj->typePtr == &NumArrayTclType) NumArraySharedBufferIncrRefcount(objBuffer(obj));
}

extern "C" void NumArrayDecrRefcount(Tcl_Obj *obj) {
    if (obj->typePtr == &NumArrayTclType) NumArraySharedBufferDecrRefcount(objBuffer(obj));
}

extern "C" int myTcl_GetDoubleFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *out) {
    if (hasType(obj, tclDoubleType)) {
	*out = obj->internalRep.doubleValue;
	return 0;
    }
    /*
     * An integer is read as it is: a conversion would parse its text again
     * (a bignum of many digits costs a lot) and give a pure one a text.
     */
    if (tclDoubleType == nullptr || isTclInteger(obj)) {
	return Tcl_GetDoubleFromObj(interp, obj, out) == TCL_OK ? 0 : 1;
    }
    if (Tcl_ConvertToType(interp, obj, tclDoubleType) != TCL_OK) return 1;
    if (hasType(obj, tclIntType)) {
	*out = (double) obj->internalRep.longValue;
    } else if (hasType(obj, tclWideIntType)) {
	*out = (double) obj->internalRep.wideValue;
    } else if (hasType(obj, tclDoubleType)) {
	*out = obj->internalRep.doubleValue;
    } else if (Tcl_GetDoubleFromObj(interp, obj, out) != TCL_OK) {
	return 1;
    }
    return 0;
}
