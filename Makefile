# Convenience front end over CMake.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 4)
TCLSH      ?= tclsh
WERROR     ?= OFF
CMAKE_FLAGS = -DOMBRIX_WERROR=$(WERROR) --log-level=NOTICE

.PHONY: all build test test-asan demo bench install clean

all: build

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DOMBRIX_SANITIZE=ON $(CMAKE_FLAGS)
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	OMBRIX_BUILD_DIR=$(abspath $(BUILD)) $(TCLSH) examples/tour.tcl

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	OMBRIX_BUILD_DIR=$(abspath $(BUILD)) sh benchmarks/run.sh

# PREFIX (default: CMake's install prefix, /usr/local) takes the package to
# PREFIX/lib/tcltk/ombrix0.1.7 and the header to PREFIX/include.
PREFIX ?=
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Each fuzz target for FUZZ_SECONDS, from its seed corpus; any crash, hang or
# sanitizer report fails.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz-build fuzz-smoke
fuzz-build:
	@cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-smoke: fuzz-build
	sh fuzz/smoke.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)
