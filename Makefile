# Top-level entry points: `make` builds the optimised engine and tools, `make run` starts the
# engine, `make test` builds the sanitizer configuration and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all release run test bench perft-bench clean

all: release

release:
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVALA_TESTS=OFF
	cmake --build build -j $(JOBS)

run: release
	./build/morvala

test:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVALA_SANITIZE=ON -DMORVALA_WERROR=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

bench: release
	./build/morvala-bench

perft-bench: release
	tools/perft_bench.sh

clean:
	rm -rf build build-sanitize
