# The front door: make builds, make run starts the program, make test runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

# ON builds the tests and the benchmarks as well. The test targets set it; other targets keep
# what the build directory has (OFF when it has nothing yet), so make run after make test does
# not reconfigure. make TESTS=OFF turns them off again.
CONFIGURED_TESTS = $(shell sed -n 's/^TALVERON_TESTS:BOOL=//p' $(BUILD)/CMakeCache.txt 2>/dev/null)
TESTS ?= $(or $(CONFIGURED_TESTS),OFF)
CONFIGURE_FLAGS = -DTALVERON_TESTS=$(TESTS) -DTALVERON_BENCH=$(TESTS) $(CMAKE_FLAGS)

# TEST=regex runs only the tests whose names match (ctest -R).
TEST ?=
CTEST = ctest --test-dir $(BUILD) --output-on-failure $(if $(TEST),-R '$(TEST)')
SUBMAKE = $(MAKE) --no-print-directory

.PHONY: all program run tests test unit e2e asan fuzz bench install uninstall deb format tidy \
  clean FORCE

# Builds what is configured; installs nothing.
all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# Only the program, build/talveron.
program: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target talveron

# The flags of the last configure. The stamp is rewritten only when the flags differ from it, so
# a change of flags reconfigures and the same flags again do not. The flags reach the shell through
# the environment, so quotes inside them need no escaping.
$(BUILD)/.cmake-flags: export TALVERON_CMAKE_FLAGS = $(CONFIGURE_FLAGS)
$(BUILD)/.cmake-flags: FORCE
	@mkdir -p $(@D)
	@printf '%s\n' "$$TALVERON_CMAKE_FLAGS" | cmp -s - $@ || printf '%s\n' "$$TALVERON_CMAKE_FLAGS" >$@

# A configure starts from an empty cache, so the build is exactly what the flags say: a flag
# left out is back at its default, not kept from an earlier run. The objects stay; only what the
# new flags change is rebuilt. A configure never installs anything.
$(BUILD)/Makefile: CMakeLists.txt $(BUILD)/.cmake-flags
	rm -f $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) $(CONFIGURE_FLAGS)
	@touch $@

# What the program needs to build, then the program, then the program in this terminal.
run:
	@tools/install-deps
	@$(SUBMAKE) program
	$(BUILD)/talveron

# What the tests need, then the program, the tests and the benchmarks.
tests:
	@tools/install-deps test bench
	@$(SUBMAKE) all TESTS=ON

test: tests
	$(CTEST) -j $(JOBS)

# Only the unit and screen tests, or only the end-to-end tests.
unit: tests
	$(CTEST) -j $(JOBS) -LE e2e
e2e: tests
	$(CTEST) -L e2e

# The tests again under AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors.
asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DTALVERON_SANITIZE=ON -DTALVERON_WERROR=ON -DTALVERON_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

# Every libFuzzer target for a short, bounded time (FUZZ_SECONDS each).
FUZZ_SECONDS ?= 20
fuzz:
	@tools/install-deps fuzz
	CXX=clang++ cmake -S . -B build-fuzz -DTALVERON_FUZZ=ON -DTALVERON_WERROR=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"
	cmake --build build-fuzz -j $(JOBS)
	tools/run-fuzzers build-fuzz $(FUZZ_SECONDS)

# Speed and memory figures: Google Benchmark runs and the scripts that time the real binary.
bench: tests
	bench/run-all $(BUILD)

# The program, stripped, and its manual page under $(DESTDIR)$(PREFIX); uninstall removes exactly
# those.
install: program
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)' --strip
uninstall:
	rm -f '$(DESTDIR)$(PREFIX)/bin/talveron' '$(DESTDIR)$(PREFIX)/share/man/man1/talveron.1'

# The Debian package, built and tested from a copy of the tracked files: build-deb/talveron_*.deb.
deb:
	@tools/install-deps deb
	tools/build-deb build-deb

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
	rm -rf build build-asan build-fuzz build-deb build-bare-root
