# Top-level entry points: `make` builds the optimised engine and tools, `make run` starts the
# engine, `make test` builds the sanitizer configuration and runs every test, `make tsan` the
# thread tests under ThreadSanitizer.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# The processor the optimised build is for: this machine's own by default, `ARCH=x86-64` for a
# binary that runs on any x86-64 machine.
ARCH ?= native
# `make EXE=path` also puts a copy of the optimised engine at path (as engine-testing frameworks
# build engines).
EXE ?=

.PHONY: all release run test tsan bench perft-bench clean install uninstall FORCE

all: release

SOURCES := $(shell find src tools -name '*.cpp' -o -name '*.h' -o -name '*.nnue') CMakeLists.txt Makefile \
	cmake/embed_network.cmake

release: build/.trained
ifneq ($(EXE),)
	cp build/morvala $(EXE)
endif

# The ARCH of the last optimised build; a build for another one starts over.
build/.arch: FORCE
	@mkdir -p build
	@echo '$(ARCH)' | cmp -s - $@ || echo '$(ARCH)' > $@

# Two stages: an instrumented build runs perft and a short bench to record where the time goes,
# then the engine is compiled again with that profile, and the result must reproduce the bench
# total and perft counts of tools/signature.txt.
build/.trained: $(SOURCES) build/.arch
	rm -rf build/pgo-profile
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVALA_TESTS=OFF -DMORVALA_PGO=generate -DMORVALA_ARCH=$(ARCH)
	cmake --build build -j $(JOBS)
	build/morvala-perft startpos 5 > /dev/null
	build/morvala-perft "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 4 > /dev/null
	build/morvala-bench 6 > /dev/null
	build/morvala-bench --strong 10 > /dev/null
	build/morvala-bench --strong 10 --no-nnue > /dev/null
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMORVALA_TESTS=OFF -DMORVALA_PGO=use -DMORVALA_ARCH=$(ARCH)
	cmake --build build -j $(JOBS)
	tools/check_signature.sh build
	touch build/.trained

run: release
	./build/morvala

test:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMORVALA_SANITIZE=ON -DMORVALA_WERROR=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# The tests that run more than one thread, and a UCI search on four threads, built with
# ThreadSanitizer into build-tsan/; any report of the sanitizer fails it.
tsan:
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DMORVALA_TSAN=ON -DMORVALA_WERROR=OFF
	cmake --build build-tsan -j $(JOBS)
	tools/tsan_check.sh build-tsan $(JOBS)

bench: release
	./build/morvala-bench

perft-bench: release
	tools/perft_bench.sh

clean:
	rm -rf build build-sanitize build-tsan

# `make install` builds the optimised programs and copies them, the manual page, an example
# settings file and xboard's plugin files (the engine, and the engine in the strong style) below PREFIX (inside DESTDIR when given); `make
# uninstall` removes them again. With BUILD_DIR the programs of that build directory are
# installed as they are, without building.
PREFIX ?= /usr/local
BINDIR ?= $(PREFIX)/games
MANDIR ?= $(PREFIX)/share/man/man6
DOCDIR ?= $(PREFIX)/share/doc/morvala
PLUGINDIR ?= $(PREFIX)/share/games/plugins/xboard
BUILD_DIR ?= build
PROGRAMS := morvala morvala-perft morvala-bench
INSTALLED := $(addprefix $(BINDIR)/,$(PROGRAMS)) $(MANDIR)/morvala.6 $(DOCDIR)/morvala.ini \
	$(PLUGINDIR)/morvala.eng $(PLUGINDIR)/morvala-strong.eng

ifeq ($(BUILD_DIR),build)
install: release
endif
install:
	install -d "$(DESTDIR)$(BINDIR)" "$(DESTDIR)$(MANDIR)" "$(DESTDIR)$(DOCDIR)" "$(DESTDIR)$(PLUGINDIR)"
	install -m 755 $(addprefix $(BUILD_DIR)/,$(PROGRAMS)) "$(DESTDIR)$(BINDIR)"
	install -m 644 doc/morvala.6 "$(DESTDIR)$(MANDIR)"
	install -m 644 doc/morvala.ini "$(DESTDIR)$(DOCDIR)"
	@# the plugin file's first line is the header xboard matches word for word (its format and
	@# version 0.0), as in the plugin files of the engines Debian ships; only the command is filled in
	sed 's|@BINDIR@|$(BINDIR)|' doc/morvala.eng.in > "$(DESTDIR)$(PLUGINDIR)/morvala.eng"
	@# the second entry starts the same engine in the strong style: its command gains the switch
	sed 's|@BINDIR@|$(BINDIR)|; 2s|$$| --style strong|' doc/morvala.eng.in > "$(DESTDIR)$(PLUGINDIR)/morvala-strong.eng"
	chmod 644 "$(DESTDIR)$(PLUGINDIR)/morvala.eng" "$(DESTDIR)$(PLUGINDIR)/morvala-strong.eng"

uninstall:
	for f in $(INSTALLED); do rm -f "$(DESTDIR)$$f"; done
	-rmdir "$(DESTDIR)$(DOCDIR)" 2>/dev/null
