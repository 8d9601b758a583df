# Entry points: `make run` builds and opens the game, `make test` builds and runs every test headless.
JOBS ?= $(shell nproc)
BUILD ?= build/release
TEST_BUILD ?= build/test
ASAN_BUILD ?= build/asan
BENCH_BUILD ?= build/bench
CLANG_BUILD ?= build/clang

.PHONY: deps run build test test-asan check-clang bench clean

deps:
	./scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/bin && ./veldrim

# Warnings are errors in every test build (AUTO: in CI and with the compilers the tree is
# tried with, g++ 12, 14 and 16, clang 14, 19 and 21); another compiler's are shown, and the tests
# still give their verdict. `make test WERROR=ON` or `WERROR=OFF` decides by hand.
WERROR ?= AUTO

# The main test build uses the hardening flags some distributions build packages with, and
# holds the tree, its tests included, to no warning under them.
HARDENED_FLAGS = -D_FORTIFY_SOURCE=3 -D_GLIBCXX_ASSERTIONS

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$(HARDENED_FLAGS)" -DVANTREL_WERROR=$(WERROR)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan
	$(MAKE) check-clang

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_BENCH=OFF -DVANTREL_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ctest --output-on-failure -j $(JOBS)

# The whole tree, tests included, must also build warning-free with clang.
check-clang: deps
	CC=clang CXX=clang++ cmake -S . -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O0" -DVANTREL_BENCH=OFF -DVANTREL_WERROR=$(WERROR)
	cmake --build $(CLANG_BUILD) -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target vantrel_bench
	$(BENCH_BUILD)/bin/vantrel_bench

clean:
	rm -rf build
