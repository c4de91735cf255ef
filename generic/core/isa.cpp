/*
 * isa.cpp --
 *
 *	The processor probe and the OMBRIX_ISA override behind isa.h.
 */

#include "core/isa.h"

#include <cstdlib>
#include <cstring>

namespace ombrix {

namespace {

Isa probe() {
#ifdef OMBRIX_ISA_X86
    __builtin_cpu_init();
    // A processor with avx512f but without one of the other three falls through to the AVX2 test,
    // because the AVX-512 copies are compiled with all four enabled.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
	    && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw")) {
	return IsaAvx512;
    }
    if (__builtin_cpu_supports("avx2")) return IsaAvx2;
#endif
    return IsaBaseline;
}

} // namespace

const char *isaName(Isa isa) {
    // Indexed by the enum's values, so the order must follow Isa.
    static const char *const names[IsaCount] = {"baseline", "avx2", "avx512"};
    return isa >= 0 && isa < IsaCount ? names[isa] : "?";
}

Isa isaBest() {
    static const Isa best = probe();
    return best;
}

Isa isaChoose(const char *request, Isa best) {
    if (request == nullptr) return best;
    for (int k = 0; k < IsaCount; k++) {
	// Capped at best: "avx512" where best is IsaAvx2 gives k = 2, not below 1, so IsaAvx2 is
	// returned.
	if (std::strcmp(request, isaName((Isa) k)) == 0) return k < best ? (Isa) k : best;
    }
    return best;
}

Isa isaResolve() {
    return isaChoose(std::getenv("OMBRIX_ISA"), isaBest());
}

} // namespace ombrix
