# The front door: make builds, make run starts the program, make test runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

# TEST=regex runs only the tests whose names match (ctest -R).
TEST ?=
CTEST = ctest --test-dir $(BUILD) --output-on-failure $(if $(TEST),-R '$(TEST)')

.PHONY: all run test unit e2e asan fuzz bench deps format tidy clean FORCE

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# The flags of the last configure. The stamp is rewritten only when CMAKE_FLAGS differ from it, so
# a change of flags reconfigures and the same flags again do not. The flags reach the shell through
# the environment, so quotes inside them need no escaping.
$(BUILD)/.cmake-flags: export TALVERON_CMAKE_FLAGS := $(CMAKE_FLAGS)
$(BUILD)/.cmake-flags: FORCE
	@mkdir -p $(@D)
	@printf '%s\n' "$$TALVERON_CMAKE_FLAGS" | cmp -s - $@ || printf '%s\n' "$$TALVERON_CMAKE_FLAGS" >$@

# A configure starts from an empty cache, so the build is exactly what CMAKE_FLAGS say: a flag
# left out is back at its default, not kept from an earlier run. The objects stay; only what the
# new flags change is rebuilt.
$(BUILD)/Makefile: CMakeLists.txt $(BUILD)/.cmake-flags
	@tools/install-deps
	rm -f $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	@touch $@

run: all
	$(BUILD)/talveron

test: all
	$(CTEST) -j $(JOBS)

# Only the unit and screen tests, or only the end-to-end tests.
unit: all
	$(CTEST) -j $(JOBS) -LE e2e
e2e: all
	$(CTEST) -L e2e

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DTALVERON_SANITIZE=ON -DTALVERON_WERROR=ON -DTALVERON_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

# Every libFuzzer target for a short, bounded time (FUZZ_SECONDS each).
FUZZ_SECONDS ?= 20
fuzz:
	@tools/install-deps fuzz
	CXX=clang++ cmake -S . -B build-fuzz -DTALVERON_FUZZ=ON -DTALVERON_WERROR=ON -DTALVERON_BENCH=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
	cmake --build build-fuzz -j $(JOBS)
	tools/run-fuzzers build-fuzz $(FUZZ_SECONDS)

# Speed and memory figures: Google Benchmark runs and the scripts that time the real binary.
bench: all
	bench/run-all $(BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# clang-tidy (.clang-tidy) over the program's sources, not the tests, the benchmarks or the test
# support, with the compile commands of the build; any finding fails.
# The count of warnings suppressed in system headers that clang prints for every file is dropped.
tidy: SHELL := /bin/bash
tidy: .SHELLFLAGS := -o pipefail -c
tidy: $(BUILD)/Makefile
	@tools/install-deps lint
	git ls-files '*.cpp' ':!:*_test.cpp' ':!:tests/' ':!:bench/' | \
	  xargs -P $(JOBS) -n 4 clang-tidy -p $(BUILD) --quiet --warnings-as-errors='*' 2>&1 | \
	  { grep -v '^[0-9]* warnings\? generated\.$$' || true; }

clean:
	rm -rf build build-asan build-fuzz
