# The front door: make builds, make run starts the program, make test runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test unit e2e asan fuzz bench deps format clean

all: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD)/Makefile: CMakeLists.txt
	@tools/install-deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

run: all
	$(BUILD)/talveron

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Only the unit and screen tests, or only the end-to-end tests.
unit: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e
e2e: all
	ctest --test-dir $(BUILD) --output-on-failure -L e2e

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

clean:
	rm -rf build build-asan build-fuzz
