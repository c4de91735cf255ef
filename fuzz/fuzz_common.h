// Shared set-up of the fuzz targets: one interpreter per process with the
// package initialised straight from the linked-in sources, and a leak watch
// that sees what LeakSanitizer cannot.
#ifndef OMBRIX_FUZZ_COMMON_H
#define OMBRIX_FUZZ_COMMON_H

#include <tcl.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <dlfcn.h>
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int Ombrix_Init(Tcl_Interp *interp);

inline Tcl_Interp *fuzzInterp() {
    static Tcl_Interp *interp = [] {
        Tcl_FindExecutable(nullptr);
        Tcl_Interp *i = Tcl_CreateInterp();
        if (Ombrix_Init(i) != TCL_OK) abort();
        return i;
    }();
    return interp;
}

inline Tcl_Encoding utf8Encoding() {
    static Tcl_Encoding encoding = [] {
        fuzzInterp();
        return Tcl_GetEncoding(nullptr, "utf-8");
    }();
    return encoding;
}

// A fresh string object holding the input as Tcl text: the bytes read as
// UTF-8 the way Tcl reads outside text (a byte that starts no valid sequence
// stands for itself, NUL becomes Tcl's two-byte form), so that every string
// a script can hold is reachable.  Tcl requires well-formed strings: raw
// bytes are outside its contract, and Tcl 8.6.13's own number and list
// parsers overrun a heap block on some of them (a backslash before a cut-off
// four-byte sequence), with no package code involved.
inline Tcl_Obj *inputObj(const uint8_t *data, size_t size) {
    Tcl_DString text;
    Tcl_ExternalToUtfDString(utf8Encoding(), reinterpret_cast<const char *>(data), (int) size, &text);
    Tcl_Obj *obj = Tcl_NewStringObj(Tcl_DStringValue(&text), Tcl_DStringLength(&text));
    Tcl_DStringFree(&text);
    return obj;
}

// Evaluates a script; errors are expected and ignored, crashes are the finding.
inline void evalQuiet(Tcl_Interp *interp, const std::string &script) {
    Tcl_EvalEx(interp, script.c_str(), (int) script.size(), TCL_EVAL_GLOBAL);
    Tcl_ResetResult(interp);
}

/*
 * Leak watch.  Tcl keeps its objects in pools of its own, so an array value
 * whose Tcl_Obj is never released keeps its descriptor and buffer reachable
 * and LeakSanitizer stays silent.  The package allocates with malloc in this
 * build, Tcl small blocks from its pools; so every block malloc'ed during one
 * input and still live when the input's values are all released is a leak
 * candidate.  Tcl's pools grow by malloc too, but only when they run dry: a
 * candidate counts only when a second run of the same input leaves blocks
 * behind again.  Found leaks are described with their allocation stacks and
 * end the run.
 */
namespace leakwatch {

const size_t SLOTS = 1 << 13;
struct Slot {
    const volatile void *ptr;
    unsigned gen;
};
inline Slot table[SLOTS];
inline unsigned generation = 0;
inline bool active = false;
inline pthread_t owner;     // only the interpreter's thread is watched
inline bool overflow = false;
inline long live = 0;

inline const volatile void *tombstone() { return reinterpret_cast<const volatile void *>(1); }

inline size_t hashOf(const volatile void *p) {
    return (size_t) ((reinterpret_cast<uintptr_t>(p) >> 4) * 0x9E3779B97F4A7C15ull >> 51);
}

inline void onMalloc(const volatile void *p, size_t) {
    if (!active || p == nullptr || !pthread_equal(pthread_self(), owner)) return;
    for (size_t i = hashOf(p), n = 0; n < SLOTS; i = (i + 1) & (SLOTS - 1), n++) {
        Slot &s = table[i];
        if (s.gen != generation || s.ptr == tombstone()) {
            s.ptr = p;
            s.gen = generation;
            live++;
            return;
        }
    }
    overflow = true;
}

inline void onFree(const volatile void *p) {
    if (!active || p == nullptr || !pthread_equal(pthread_self(), owner)) return;
    for (size_t i = hashOf(p), n = 0; n < SLOTS; i = (i + 1) & (SLOTS - 1), n++) {
        Slot &s = table[i];
        if (s.gen != generation) return;   // not allocated while watching
        if (s.ptr == p) {
            s.ptr = tombstone();
            live--;
            return;
        }
    }
}

inline void begin() {
    static bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    (void) installed;
    owner = pthread_self();
    generation++;
    overflow = false;
    live = 0;
    active = true;
}

// A block that Tcl itself malloc'ed (its pools, large strings) is Tcl's
// business: state such as errorInfo is replaced by every input.
inline bool tclOwned(const volatile void *p) {
    void *trace[2];
    int thread;
    if (__asan_get_alloc_stack(const_cast<void *>(p), trace, 2, &thread) < 2) return false;
    Dl_info info;
    return dladdr(trace[1], &info) != 0 && info.dli_fname && strstr(info.dli_fname, "libtcl");
}

// Counts the blocks allocated since begin() that are still live, Tcl's
// own left out; with report set, describes each.
inline long liveBlocks(bool report) {
    long n = 0;
    for (Slot &s : table) {
        if (s.gen != generation || s.ptr == tombstone() || tclOwned(s.ptr)) continue;
        n++;
        if (report) __asan_describe_address(const_cast<void *>(s.ptr));
    }
    return n;
}

// True when blocks allocated since begin() are still live.
inline bool end() {
    active = false;
    return !overflow && live > 0 && liveBlocks(false) > 0;
}

inline void report() {
    fprintf(stderr, "==leakwatch== block(s) allocated during the input are still live:\n");
    liveBlocks(true);
    abort();
}

// Runs body twice if needed; aborts when both runs leave blocks behind.
template <class F> void check(F &&body) {
    begin();
    body();
    if (!end()) return;
    begin();
    body();
    if (end()) report();
}

} // namespace leakwatch

#endif
