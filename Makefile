# Top-level entry points: `make` builds the optimised engine and tools, `make run` starts the
# engine, `make test` builds the sanitizer configuration and runs every test.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all release run test bench perft-bench clean

all: release

SOURCES := $(shell find src tools -name '*.cpp' -o -name '*.h') CMakeLists.txt Makefile

release: build/.trained

# Two stages: an instrumented build runs perft and a short bench to record where the time goes,
# then the engine is compiled again with that profile, and the result must reproduce the bench
# total and perft counts of tools/signature.txt.
build/.trained: $(SOURCES)
	rm -rf build/pgo-profile
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVALA_TESTS=OFF -DMORVALA_PGO=generate
	cmake --build build -j $(JOBS)
	build/morvala-perft startpos 5 > /dev/null
	build/morvala-perft "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 4 > /dev/null
	build/morvala-bench 5 > /dev/null
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVALA_TESTS=OFF -DMORVALA_PGO=use
	cmake --build build -j $(JOBS)
	tools/check_signature.sh build
	touch build/.trained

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
