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

# The installer asks the package database only when the lists or the
# installed packages changed since it last found nothing missing (a stamp in
# the build tree), so that a rebuild after an edit starts compiling at once.
deps = $(if $(SKIP_DEPS),@true,@QUILLORA_DEPS_STAMP=$(BUILD)/.deps/$(subst $() ,-,$(strip $(1))) \
	tools/install-deps.sh $(1))

.PHONY: deps deps-tool deps-test deps-deb configure configure-run build build-run run tool test \
	test-package test-sanitize fuzz bench soak pictures install install-built uninstall deb format clean

deps:
	$(call deps,run)

deps-tool:
	$(call deps,run tool)

deps-test:
	$(call deps,run tool test)

deps-deb:
	$(call deps,run tool deb)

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

# The command-line companion and the sample generator, without the tests.
tool: deps-tool configure-run
	@cmake --build $(BUILD) -j $(JOBS) --target quillora-odds quillora-oddsgen \
		quillora_odds_completions
	@echo "Built $(BUILD)/cli/quillora-odds and $(BUILD)/tools/quillora-oddsgen"

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package made, installed with apt-get, run and purged again:
# it changes the system, so `make test` skips it.
test-package: build
	@cd $(BUILD) && QUILLORA_TEST_PACKAGE=1 ctest --output-on-failure -R '^install_deb$$'

# The whole suite again on a build with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; the programs the tests start inherit the options.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV = env \
	ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0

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
		$$(cat $(FUZZ_BUILD)/fuzz/fuzz_targets.txt $(FUZZ_CLANG_BUILD)/fuzz/fuzz_targets.txt)

bench: build
	$(BUILD)/bench/quillora_userbench --out $(BUILD)/bench/last-run.md
	$(BUILD)/bench/quillora_clibench --out $(BUILD)/bench/cli-last-run.md
	$(BUILD)/bench/quillora_servebench --out $(BUILD)/bench/serve-last-run.md
	$(BUILD)/bench/quillora_bench

soak: build
	$(BUILD)/bench/quillora_soak 10000

# Takes the README's pictures again from the real program into doc/images.
pictures: build
	QUILLORA_REFRESH_PICTURES=1 $(BUILD)/tests/e2e/quillora_readme_tests --gtest_filter='ReadmePicture*.*'
	cd $(BUILD) && QUILLORA_REFRESH_PICTURES=1 ctest -R '^serve_browser$$' --output-on-failure

# Stripped binaries.
install: deps-tool configure-run
	@cmake --build $(BUILD) -j $(JOBS)
	@$(MAKE) install-built

# The install alone, of what $(BUILD) holds. The list of what it put in
# place stays with the install, for `make uninstall` with the same PREFIX and
# DESTDIR.
MANIFEST = $(DESTDIR)$(PREFIX)/share/quillora/install_manifest.txt
install-built:
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip
	@install -D -m 644 $(BUILD)/install_manifest.txt "$(MANIFEST)"
	@echo "Installed under $(DESTDIR)$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" cmake -P cmake/Uninstall.cmake "$(MANIFEST)"

# A Debian package of the viewer and the tool: $(BUILD)/quillora_VERSION_ARCH.deb.
deb: deps-deb configure-run
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@ls $(BUILD)/quillora_*.deb

format:
	$(call deps,format)
	@command -v clang-format >/dev/null || \
		{ echo "make format needs clang-format (Debian: apt-get install clang-format)" >&2; exit 1; }
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
