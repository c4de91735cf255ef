/*
 * complexvalue.cpp --
 *
 *	The Tcl value type "complex": one complex number, its text form (real
 *	part, signed imaginary part, trailing i) and its parser, which is also
 *	the element syntax of complex arrays.
 */

#include "core/ombrixInt.h"
#include "core/numtext.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

Tcl_ObjType ComplexTclType = {
    "complex",
    freeComplexInternalRep,
    dupComplexInternalRep,
    updateStringOfComplex,
    setComplexFromAny
};

namespace {

NumArray_Complex *complexRep(Tcl_Obj *obj) {
    return static_cast<NumArray_Complex *>(obj->internalRep.otherValuePtr);
}

void installComplex(Tcl_Obj *obj, NumArray_Complex value) {
    NumArray_Complex *block = naAllocArray<NumArray_Complex>(1);
    *block = value;
    obj->internalRep.otherValuePtr = block;
    obj->typePtr = &ComplexTclType;
}

bool isImaginaryUnit(char c) { return c == 'i' || c == 'I'; }

/*
 * One part of a complex text, as strtod reads it.  A NaN with a payload is
 * read as Tcl reads it instead: Tcl writes the payload in hexadecimal
 * (NaN(1234)), where strtod takes the digits for decimal, and a complex text
 * must read back to the bits it was written from, like a double's.
 */
double readPart(const char *s, char **end) {
    const double d = strtod(s, end);
    if (!std::isnan(d) || tclDoubleType == nullptr || std::memchr(s, '(', *end - s) == nullptr) return d;
    Tcl_Obj *part = Tcl_NewStringObj(s, (int) (*end - s));
    Tcl_IncrRefCount(part);
    double tcl = d;
    if (Tcl_ConvertToType(nullptr, part, tclDoubleType) == TCL_OK && part->typePtr == tclDoubleType) {
	tcl = part->internalRep.doubleValue;
    }
    Tcl_DecrRefCount(part);
    return tcl;
}

} // namespace

extern "C" int Complex_Init(Tcl_Interp *) {
    Tcl_RegisterObjType(&ComplexTclType);
    return 0;
}

extern "C" Tcl_Obj *NumArray_NewComplexObj(NumArray_Complex value) {
    Tcl_Obj *obj = Tcl_NewObj();
    Tcl_InvalidateStringRep(obj);
    installComplex(obj, value);
    return obj;
}

extern "C" int NumArray_GetComplexFromObj(Tcl_Interp *interp, Tcl_Obj *obj, NumArray_Complex *value) {
    /*
     * A Tcl number is read by value and left as it is: made a complex value,
     * a variable holding it would no longer be a number to Tcl.
     */
    if (ombrix::hasType(obj, tclDoubleType)) {
	*value = NumArray_Complex{obj->internalRep.doubleValue, 0.0};
	return 0;
    }
    if (ombrix::isTclInteger(obj)) {
	double d;
	if (Tcl_GetDoubleFromObj(interp, obj, &d) != TCL_OK) return 1;
	*value = NumArray_Complex{d, 0.0};
	return 0;
    }
    if (Tcl_ConvertToType(interp, obj, &ComplexTclType) != TCL_OK) return 1;
    *value = *complexRep(obj);
    return 0;
}

extern "C" void NumArray_PrintComplex(NumArray_Complex c, char *buf) {
    ombrix::printComplex(c, buf, ombrix::shortestDoubles());
}

extern "C" int NumArray_ParseComplex(Tcl_Interp *interp, const char *s, NumArray_Complex *value) {
    char *end;
    double a = readPart(s, &end);
    if (end != s) {
	if (*end == '\0') {
	    value->re = a;
	    value->im = 0.0;
	    return 0;
	}
	if (isImaginaryUnit(*end) && end[1] == '\0') {
	    value->re = 0.0;
	    value->im = a;
	    return 0;
	}
	if (*end == '+' || *end == '-') {
	    const char *second = end;
	    double b = readPart(second, &end);
	    if (end != second && isImaginaryUnit(*end) && end[1] == '\0') {
		value->re = a;
		value->im = b;
		return 0;
	    }
	}
    }
    if (interp) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected complex number but got \"%s\"", s));
    }
    return 1;
}

extern "C" int setComplexFromAny(Tcl_Interp *interp, Tcl_Obj *obj) {
    const Tcl_ObjType *intType = Tcl_GetObjType("int");
    const Tcl_ObjType *doubleType = Tcl_GetObjType("double");
    NumArray_Complex value = {0.0, 0.0};
    /*
     * Numbers Tcl already holds are taken by value: the whole integer (a
     * 32-bit read would wrap values above 2147483647) and the double as it
     * is (Tcl's double reader refuses NaN).
     */
    if (ombrix::hasType(obj, intType)) {
	Tcl_WideInt w;
	if (Tcl_GetWideIntFromObj(interp, obj, &w) != TCL_OK) return TCL_ERROR;
	value.re = (double) w;
    } else if (ombrix::hasType(obj, doubleType)) {
	value.re = obj->internalRep.doubleValue;
    } else if (NumArray_ParseComplex(interp, Tcl_GetString(obj), &value) != 0) {
	return TCL_ERROR;
    }
    /* A number without a text yet keeps its own, not the complex one. */
    Tcl_GetString(obj);
    if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
    installComplex(obj, value);
    return TCL_OK;
}

extern "C" void updateStringOfComplex(Tcl_Obj *obj) {
    char buf[64];
    NumArray_PrintComplex(*complexRep(obj), buf);
    size_t len = strlen(buf);
    obj->bytes = static_cast<char *>(Tcl_Alloc((unsigned int) len + 1));
    memcpy(obj->bytes, buf, len + 1);
    obj->length = (int) len;
}

extern "C" void dupComplexInternalRep(Tcl_Obj *src, Tcl_Obj *dup) {
    installComplex(dup, *complexRep(src));
}

extern "C" void freeComplexInternalRep(Tcl_Obj *obj) {
    naFree(obj->internalRep.otherValuePtr);
}
