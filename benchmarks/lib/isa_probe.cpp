// Names the instruction set the package's kernels use under this
// environment (OMBRIX_ISA included), or, with the argument "offered", every
// set this processor runs, lowest first.  It decides with the package's own
// code, so its answer is the package's; benchmarks/run.sh loops over the
// sets with it.
#include <cstdio>
#include <cstring>

#include "core/isa.h"

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "offered") == 0) {
        for (int k = 0; k <= ombrix::isaBest(); k++) {
            std::printf("%s%s", k > 0 ? " " : "", ombrix::isaName((ombrix::Isa) k));
        }
        std::printf("\n");
        return 0;
    }
    std::printf("%s\n", ombrix::isaName(ombrix::isaActive()));
    return 0;
}
