# Zelk: `make run` starts the editor, `make test` builds and runs every test.
# Both install missing Debian packages first (scripts/install-deps.sh).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = native_open archive clipboard profile image_decode obj_import mtl_import smd smd_sequence mdl_import ms3d assimp_import anim_file plugin_discovery

.PHONY: all deps build build-asan run test test-core test-asan test-gui-busy clean fuzz

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DZELK_GUI=OFF -DZELK_SANITIZE=ON -DZELK_BENCH=OFF

build-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target zelk_core_tests

run: build
	$(BUILD)/zelk $(FILE)

# Every test of the normal build (each GUI test process on an Xvfb display
# of its own, scripts/own-display.sh), then the headless core tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build build-asan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --timeout 300
	ASAN_OPTIONS=detect_leaks=1 ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) --timeout 600

# The GUI tests with their processor cores shared, as on a busy machine or
# a small CI runner: the tests (and the editors and X servers they start)
# run on BUSY_CORES (default 0,1) beside BUSY_LOOPS busy loops per core
# (default 4). Every GUI test must pass here too.
BUSY_CORES ?= 0,1
BUSY_LOOPS ?= 4
test-gui-busy: build
	BUSY_CORES=$(BUSY_CORES) BUSY_LOOPS=$(BUSY_LOOPS) scripts/busy-cores.sh \
	  ctest --test-dir $(BUILD) --output-on-failure -j 2 --timeout 900 -L gui

test-core: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L core

# libFuzzer programs (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in
# their own build folder, each run FUZZ_SECONDS from its seeds in tests/fuzz/seeds;
# findings land in $(FUZZ_BUILD)/findings/<target>/. Every target runs, even
# after one has found something; the run fails at the end when any did, and
# names them. Not part of `make test`, which replays the seeds with the normal
# compiler.
fuzz:
	@scripts/install-deps.sh clang libclang-rt-14-dev
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELK_GUI=OFF -DZELK_BENCH=OFF -DZELK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target zelk_fuzzers
	@found=""; \
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/findings/$$t; \
	  echo "== $$t"; \
	  $(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=30 -rss_limit_mb=4096 \
	    -artifact_prefix=$(FUZZ_BUILD)/findings/$$t/ $(FUZZ_BUILD)/corpus/$$t tests/fuzz/seeds/$$t \
	    || found="$$found $$t"; \
	done; \
	if [ -n "$$found" ]; then echo "fuzz: findings in:$$found (see $(FUZZ_BUILD)/findings/)"; exit 1; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
