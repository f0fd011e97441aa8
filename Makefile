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

.PHONY: deps deps-tool deps-test configure configure-run build build-run run test bench soak install format clean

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

bench: build
	$(BUILD)/bench/quillora_userbench --out $(BUILD)/bench/last-run.md
	$(BUILD)/bench/quillora_bench

soak: build
	$(BUILD)/bench/quillora_userbench --soak 10000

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
