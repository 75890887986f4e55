# The two commands of the README (run, test) and the benchmarks.
BUILD ?= build
JOBS ?= $(shell nproc)
# Two tests more than processors: the window tests and the room's timer tests spend most of
# their time waiting for the program or a clock, and on two cores two such tests would leave
# both processors idle for minutes.
TEST_JOBS ?= $(shell echo $$(( $$(nproc) + 2 )))
CMAKE_FLAGS ?=

.PHONY: deps configure build test run bench clean fuzz compile-alone

deps:
	@scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

run: build
	@if [ -x $(BUILD)/desktop/brimlet ]; then \
		exec $(BUILD)/desktop/brimlet; \
	else \
		echo "Brimlet has no program yet: only the libraries are built (see README.md)."; \
	fi

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD)-bench -j $(JOBS) --target run_benchmarks

# Every header and source compiled on its own, without the precompiled header or its batch
# (about an hour of processor time for all of them, so not part of `make test`):
# `make compile-alone BASE=main` checks only what changed since main.
compile-alone: configure
	scripts/compile_alone.py --build $(BUILD) -j $(JOBS) $(if $(BASE),--changed $(BASE))

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(FUZZ_BUILD)

# Fuzz programs for the readers of outside input (clang with libFuzzer; not part of `make test`).
FUZZ_BUILD ?= build-fuzz
FUZZ_CXX ?= clang++-19
fuzz:
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
