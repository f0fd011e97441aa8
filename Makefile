BUILD ?= build
JOBS ?= $(shell nproc)
# `make install PREFIX=/usr DESTDIR=/tmp/stage`
PREFIX ?= /usr/local
DESTDIR ?=
# SKIP_DEPS=1: install no package, for systems set up by hand.
SKIP_DEPS ?=

MAKEFLAGS += --no-print-directory
# Progress lines only, not one line per compiled file.
CMAKE_QUIET := -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_INSTALL_MESSAGE=NEVER

deps = $(if $(SKIP_DEPS),@true,@tools/install-deps.sh $(1))

.PHONY: deps deps-tool deps-test configure configure-run build build-run run test test-sanitize fuzz \
	bench soak install format clean

deps:
	$(call deps,run)

deps-tool:
	$(call deps,run tool)

deps-test:
	$(call deps,run tool test)

# A fresh tree made for `make run` leaves the tests out (their libraries need
# not be installed); a tree configured before keeps its settings.
configure-run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_QUIET) \
		$(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF -DQUILLORA_BUILD_BENCH=OFF) \
		>/dev/null

configure: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_QUIET) \
		-DBUILD_TESTING=ON -DQUILLORA_BUILD_BENCH=ON >/dev/null

build-run: configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target quillora

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build-run
	@echo "Starting $(BUILD)/app/quillora"
	@$(BUILD)/app/quillora

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again on a build with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; the programs the tests start inherit the options.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV = env \
	ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp

test-sanitize: deps-test
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_QUIET) \
		-DQUILLORA_SANITIZE=ON -DBUILD_TESTING=ON -DQUILLORA_BUILD_BENCH=OFF >/dev/null
	@$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS under afl-fuzz, built with
# AddressSanitizer and UndefinedBehaviorSanitizer: by afl-clang-fast++ in
# persistent mode where the target's code holds no Shift_JIS text, which Clang
# cannot compile, and by afl-g++ (one process per input) where it does.
FUZZ_BUILD ?= build-fuzz
FUZZ_CLANG_BUILD ?= build-fuzz-clang
FUZZ_SECONDS ?= 60
FUZZ_ENV = AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1

fuzz:
	$(call deps,run tool test fuzz)
	@CC=afl-gcc CXX=afl-g++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		$(CMAKE_QUIET) -DBUILD_TESTING=ON -DQUILLORA_BUILD_BENCH=OFF >/dev/null
	@$(FUZZ_ENV) cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets >/dev/null
	@CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S . -B $(FUZZ_CLANG_BUILD) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_QUIET) -DBUILD_TESTING=ON \
		-DQUILLORA_BUILD_BENCH=OFF -DQUILLORA_FUZZ_PERSISTENT=ON >/dev/null
	@$(FUZZ_ENV) cmake --build $(FUZZ_CLANG_BUILD) -j $(JOBS) --target fuzz_targets >/dev/null
	@fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_BUILD)/fuzz/seeds $(FUZZ_BUILD)/fuzz \
		$(FUZZ_CLANG_BUILD)/fuzz/fuzz_read_num_field $(FUZZ_CLANG_BUILD)/fuzz/fuzz_cell \
		$(FUZZ_BUILD)/fuzz/fuzz_race_text $(FUZZ_BUILD)/fuzz/fuzz_grid \
		$(FUZZ_CLANG_BUILD)/fuzz/fuzz_intake $(FUZZ_CLANG_BUILD)/fuzz/fuzz_read_records \
		$(FUZZ_CLANG_BUILD)/fuzz/fuzz_uri_list

bench: build
	$(BUILD)/bench/quillora_userbench --out $(BUILD)/bench/last-run.md
	$(BUILD)/bench/quillora_clibench --out $(BUILD)/bench/cli-last-run.md
	$(BUILD)/bench/quillora_bench

soak: build
	$(BUILD)/bench/quillora_soak 10000

install: deps-tool configure-run
	@cmake --build $(BUILD) -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"
	@echo "Installed under $(DESTDIR)$(PREFIX)"

format:
	$(call deps,format)
	@command -v clang-format >/dev/null || \
		{ echo "make format needs clang-format (Debian: apt-get install clang-format)" >&2; exit 1; }
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
